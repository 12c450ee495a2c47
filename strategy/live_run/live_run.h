// The live run: one real run of the strategy on a casino table, every click
// on the table and every reading of it made through the host.
#ifndef DROVIK_LIVE_RUN_LIVE_RUN_H_
#define DROVIK_LIVE_RUN_LIVE_RUN_H_

#include "host/live_host.h"
#include "live_run/run_setup.h"
#include "orbisk/value.h"
#include "settings/hand_over.h"

namespace drovik {

// Drovik_Strategy(casino, table, currency, base_unit, initial_balance, goal,
// max_loss, number, to_addr, version, liveStats): sets the run up, plays
// spins until the goal is reached, the next stake no longer fits above the
// loss limit or a stake would exceed the table's limits, then reports the
// run to the host. `number` is 0 to take the settings from the host's
// settings file (waiting until it holds some), or the resolved settings
// [style, first_dozen_bet, second_dozen_bet, winning_numbers]. Returns only
// when the run and its reports are done (with liveStats, when the graph
// window gives the thread back). Nothing is caught: errors of the settings,
// of the arguments and of the host end the run.
void drovik_strategy(LiveHost& host, const orbisk::Value& casino, const orbisk::Value& table,
                     const orbisk::Value& currency, const orbisk::Value& base_unit,
                     const orbisk::Value& initial_balance, const orbisk::Value& goal,
                     const orbisk::Value& max_loss, const orbisk::Value& number,
                     const orbisk::Value& to_addr, const orbisk::Value& version,
                     const orbisk::Value& liveStats);  // NOLINT: the host's parameter name

// The same run with its arguments in one record; `after_empty_read` is the
// settings hand-over's test hook.
void play_live_run(LiveHost& host, const RunArguments& args,
                   const EmptyReadHook& after_empty_read = nullptr);

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_LIVE_RUN_H_
