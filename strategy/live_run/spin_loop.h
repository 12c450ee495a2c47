// The spin loop of a live run: betting passes, results, and the moves of the
// progression after each won or lost spin.
#ifndef DROVIK_LIVE_RUN_SPIN_LOOP_H_
#define DROVIK_LIVE_RUN_SPIN_LOOP_H_

#include "host/live_host.h"
#include "live_run/spin_state.h"
#include "orbisk/value.h"

namespace drovik {

// True while the next stake fits above the loss floor, the goal is still
// ahead and both stakes are within the table's limits.
bool loop_continues(const SpinState& state);

// Whether `result` wins the spin for the progression: it is among the
// numbers of the level (the first 2 * (losses + 1) of winning_numbers).
// Nothing else of the result but what the layout returns for it moves the
// run (settle_spin), so results alike in both lead to the same state.
bool spin_wins(const SpinState& state, const Value& result);

// The betting half of a pass: a point of the balance curve, the layout put
// down (place_layout) and the booking of its stake.
void place_bets(LiveHost& host, SpinState& state);

// Books a won or lost spin with winning number `result` and moves the
// progression, the stakes, the next numbers and the flags. Throws a type
// error when a lost spin's dozen test meets a dozen other than 1, 2 or 3.
void settle_spin(RandomSource& host, SpinState& state, const Value& result);

// One pass: when the betting window is open, a point of the balance curve,
// the layout and the booking of the stake; then, when betting has closed and
// the next window is open, the result and its settling.
void play_pass(LiveHost& host, SpinState& state);

// Passes until loop_continues fails. Host failures pass through.
void play_spins(LiveHost& host, SpinState& state);

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_SPIN_LOOP_H_
