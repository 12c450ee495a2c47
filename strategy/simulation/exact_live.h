// The exact odds of the live run (live_run/) on a fair wheel: the strategy
// as it plays at a table, with its recovery after a win below the high
// mark, its repeat and double controls and its books following the chips,
// as opposed to the model that the simulator and exact_percentage.h play.
//
// On a fair wheel the live run is a Markov chain. Its state is what the
// next spins read of SpinState: the balance, the high mark, `losses`, the
// four flags, the stakes, the numbers to cover and the layout that the
// repeat control would place again. Every transition is worked out by the
// live run's own code (set_up_run, place_bets, settle_spin, loop_continues,
// run_outcome) driven through a host that records nothing and answers each
// chip request with one chip of the exact amount, as a table whose chips
// make every amount of cents does (orbisk-sim's does).
//
// Every amount of the run is a whole number of cents, and nothing but the
// end tests reads the balance itself: a spin adds the same change to the
// balance and the high mark whatever the balance is. So the state splits
// into the balance and a "class": its "kind" (the rest) at an offset of the
// high mark from the balance. A kind is placed once, at one anchor balance,
// and its outcomes grouped by what they do (won or not, and what the layout
// returns for them): one settle_spin per group, not 37. A lost spin does not
// read the high mark, so it is settled once per kind; a won one once per
// class. Where a kind plays is one interval of balances (the loss-floor test
// rises with the balance, the goal test falls), found by bisection on
// loop_continues and run_outcome.
//
// Classes whose futures are alike at every balance (the same tests and
// stake, and for every group the same change to again alike classes) are
// merged by partition refinement into blocks; the chain's states are
// (balance, block). It is solved by passing probability forward in the
// order of balance + the block's largest offset (for a single class, its
// high mark, which never falls), passing each such key over again while
// more than 1e-16 of what came to it returns, until less than 1e-15 is
// still under way. What is left, and the rounding of the sums, make the
// error bound as in the model's chains (exact_tally.h).
//
// The style is KEX (dozens 1 and 3 and the fixed list), the one the host's
// sampled live odds play: the random and custom styles draw their numbers
// from the host (and the custom one again at every new high mark).
#ifndef DROVIK_SIMULATION_EXACT_LIVE_H_
#define DROVIK_SIMULATION_EXACT_LIVE_H_

#include <cstdint>

#include "host/table_limits.h"
#include "orbisk/value.h"
#include "simulation/exact_percentage.h"

namespace drovik {

// The most cells (class x high mark) the live chain works with: 8 bytes
// each, so that a computation stays under about a gigabyte.
inline constexpr std::uint64_t kMaxLiveCells = 110000000;

// The most classes (kinds of state at an offset of the high mark) the live
// chain explores before it refuses: about 15 s of exploring.
inline constexpr std::uint64_t kMaxLiveClasses = 1000000;

// The cells the live chain is estimated to need, from the inputs alone: it
// grows as the cube of the balances from the loss floor to the goal counted
// in base units, as measured from (0.1, 1000, 100, 1000) with 312,837 cells
// to (0.2, 10000, 1000, 10000) with 45 million. A computation is refused at
// once where this is over twice the limit.
double live_cells_estimate(double base_unit, double goal, double max_loss);

// The exact figures of a KEX live run with these money arguments (as
// Drovik_Strategy takes them) at a table with `limits` (elements 0 and 5
// are read, as a run reads them). Throws the live run's own errors for its
// arguments, an invalid-value error for a base unit whose stakes are not
// above 0.00, and an invalid-value error when the chain would need more than
// max_cells cells, before the cells are allocated.
ExactResult exact_live_success(const orbisk::Value& base_unit, const orbisk::Value& initial_balance,
                               const orbisk::Value& goal, const orbisk::Value& max_loss, const TableLimits& limits,
                               const ExactProgressFn& progress = {}, std::uint64_t max_cells = kMaxLiveCells);

// Drovik_Exact_Live_Analysis's figures: the same at the limits of the
// simulated table, asked of the host once, as the model's exact figures ask
// them.
ExactResult exact_live_percentage(TableLimitsSource& host, const orbisk::Value& base_unit,
                                  const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                  const orbisk::Value& max_loss, const ExactProgressFn& progress = {});

}  // namespace drovik

#endif  // DROVIK_SIMULATION_EXACT_LIVE_H_
