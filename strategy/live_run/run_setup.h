// The setup of a live run: its settings, the table limits, the screen, the
// money inputs rounded to cents, the starting stakes and flags, the wait
// while the table is in its light state, and the live graph.
#ifndef DROVIK_LIVE_RUN_RUN_SETUP_H_
#define DROVIK_LIVE_RUN_RUN_SETUP_H_

#include "host/live_host.h"
#include "live_run/spin_state.h"
#include "orbisk/value.h"
#include "settings/hand_over.h"

namespace drovik {

// The eleven arguments of Drovik_Strategy, as the host passed them.
struct RunArguments {
  Value casino, table, currency, base_unit, initial_balance, goal, max_loss, number, to_addr,
      version, live_stats;
};

// Sets the run up. When `number` equals 0 the settings come from the host's
// settings file (which waits until it holds some; `after_empty_read` is the
// hand-over's test hook); otherwise `number` is taken as ready resolved
// settings [style, first_dozen_bet, second_dozen_bet, winning_numbers].
// Before the settings file or the host is touched, throws a type error
// naming a money argument that is not a number, and the invalid-value error
// of require_stakes_that_move for a base unit whose stakes round to 0.00.
// After the table limits and the screen size were asked for, throws a type
// error naming `number` when it is neither 0 nor a list, and an index error
// when the settings have fewer than four entries or the number list fewer
// than two; an index error when the table limits are fewer than six; a type
// error when the screen size is not a pair of numbers. Host failures pass
// through.
SpinState set_up_run(LiveHost& host, const RunArguments& args,
                     const EmptyReadHook& after_empty_read = nullptr);

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_RUN_SETUP_H_
