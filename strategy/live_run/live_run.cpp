#include "live_run/live_run.h"

#include "live_run/run_end.h"
#include "live_run/spin_loop.h"

namespace drovik {

void play_live_run(LiveHost& host, const RunArguments& args, const EmptyReadHook& after_empty_read) {
  SpinState state = set_up_run(host, args, after_empty_read);
  play_spins(host, state);
  end_run(host, state);
}

void drovik_strategy(LiveHost& host, const orbisk::Value& casino, const orbisk::Value& table,
                     const orbisk::Value& currency, const orbisk::Value& base_unit,
                     const orbisk::Value& initial_balance, const orbisk::Value& goal,
                     const orbisk::Value& max_loss, const orbisk::Value& number,
                     const orbisk::Value& to_addr, const orbisk::Value& version,
                     const orbisk::Value& liveStats) {  // NOLINT
  play_live_run(host, {casino, table, currency, base_unit, initial_balance, goal, max_loss, number,
                       to_addr, version, liveStats});
}

}  // namespace drovik
