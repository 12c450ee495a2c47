// Why a live run stopped, as the host can tell from what it saw: the run's
// inputs, the table's spins, the balance curve and the saved run record.
//
// The strategy stops when the goal is reached, when the next stake no longer
// fits above the loss limit, or when a stake of the next spin would exceed a
// table limit; its outcome ("Won", "Lost", "Tied", "Table Limit") names the
// balance it stopped at, not the test that stopped it. The host works out
// the next spin's stakes by following the run's progression through the
// spins on the table (with the plug-in's nearest_level for its recovery
// steps), and names a figure only when it explains the outcome that the run
// saved:
//   the next stake (144) no longer fits above the loss limit: 101 - 144 = -43
//   is below 0 (100 minus the loss limit of 100)
#ifndef ORBISK_SIM_REPORTS_STOP_REASON_H_
#define ORBISK_SIM_REPORTS_STOP_REASON_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "table/table.h"

namespace orbisk_sim {

// The stakes of the spin that the run did not play.
struct NextStakes {
  double total = 0;   // the whole stake: what its layout would have put down
  double dozen = 0;   // the level's stake on each dozen
  double number = 0;  // the level's stake on each straight-up number
};

// The plug-in's progression arithmetic, as the host calls it.
struct Progression {
  std::function<int(double diff)> nearest_level;  // the level that wins back `diff`
};

// The next spin's stakes after the spins the table saw, `curve` being the
// run's balances (the starting balance, the balance after each spin) and
// `numbers` its list of straight-up numbers in the order it takes them. The
// run's progression is followed spin by spin: a spin is won when its result
// is among the numbers of its level; a lost spin climbs a level, doubles the
// stakes and has the last layout repeated, the level's new numbers added and
// doubled; a won one goes back to level 1 when it reached the high mark (the
// best balance so far), and otherwise takes the recovery level of the
// distance to it while the last layout is repeated as it stands, until a new
// high mark brings the level-1 layout built from the base unit. The total is
// what that layout stakes. Nothing when the curve does not match the spins,
// or when the numbers are not known (a run whose numbers the host does not
// know, or a custom run after it drew new ones at a high mark).
std::optional<NextStakes> next_stakes(const std::vector<SpinRecord>& spins, const std::vector<double>& curve,
                                      double base_unit, const std::optional<std::vector<int>>& numbers,
                                      bool redraws_numbers, const Progression& progression);

// What the host knows of a run that has ended.
struct RunEnd {
  std::string outcome;  // as saved
  double initial_balance = 0, goal = 0, final_balance = 0;
  std::optional<double> max_loss;                // when the host started the run
  std::optional<double> max_straight_up, max_dozen;  // the table's limits
  std::optional<NextStakes> next;
};

// Why the run stopped, in a sentence without its capital and full stop
// ("it reached the goal: ..."); "" for an outcome it does not know.
std::string stop_reason(const RunEnd& run);

// 12, 0.5, -43.1: money rounded to cents, for people to read.
std::string amount_text(double amount);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_STOP_REASON_H_
