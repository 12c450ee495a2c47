// What the runs of an exact computation come to, gathered as probability
// reaches the ends of the chain: how they end, their final balances, and the
// spins and stakes on the way. Both ways of computing the chain report here,
// so that they give the same figures in the same form.
#ifndef DROVIK_SIMULATION_EXACT_TALLY_H_
#define DROVIK_SIMULATION_EXACT_TALLY_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "simulation/exact_percentage.h"
#include "simulation/spin_step.h"

namespace drovik {

// A sum of many terms, exact to the last digit of its double: each addition
// keeps what rounding would drop (Neumaier's form of Kahan's summation), so
// that millions of small masses added to a total near 1 are not lost.
class CompensatedSum {
 public:
  void add(double x) {
    const double t = sum_ + x;
    // Two-sum: the exact rounding error of sum_ + x, whichever is larger.
    const double bp = t - sum_;
    lost_ += (sum_ - (t - bp)) + (x - bp);
    sum_ = t;
  }
  double value() const { return sum_ + lost_; }

 private:
  double sum_ = 0, lost_ = 0;
};

// The unit roundoff of a double: a sum, product or quotient of doubles lies
// within this much of its exact value, relatively.
inline constexpr double kUnitRoundoff = 0x1p-53;

// The outcomes 0..36 grouped by their class at one level: one outcome of
// each class and the class's size. Outcomes of one class lead to equal
// states, so a chain plays one of each.
struct OutcomeClasses {
  static constexpr int kMax = 4;
  std::int64_t outcome[kMax] = {};
  std::uint8_t size[kMax] = {};
  int count = 0;
};
OutcomeClasses outcome_classes(const Level& v);

// A count as a player reads it: 16,900,189,515.
std::string grouped_count(std::uint64_t n);

// Refuses an exact computation that would need about `needed` states, more
// than `limit`: an invalid-value error that says how many and points to the
// sampled percentage.
[[noreturn]] void refuse_exact_states(double needed, std::uint64_t limit);

// How the run in state t ends; REQUIRES: !continues(t, p, limits).
RunEnd run_end(const SimulationState& t, const SimulationParams& p);

class ExactTally {
 public:
  // `probability` of the runs end in `way` with `final_balance`.
  void end(RunEnd way, double final_balance, double probability);
  // The same in two parts, for a chain that gathers its final balances
  // itself: how many end each way, and where.
  void add_way(RunEnd way, double probability) { way_[static_cast<int>(way)].add(probability); }
  void add_final(double final_balance, double probability);
  // `visits` expected spins that stake `staked` in all.
  void spin(double visits, double staked) {
    spins_.add(visits);
    staked_.add(staked);
  }
  // The figures, with `open` the probability still under way or left
  // behind (half of it counts as "yes") and `rounding` a bound on what the
  // rounding of the chain's arithmetic moved the totals by: the error bound
  // is half of open and all of rounding.
  ExactResult finish(const SimulationParams& p, double open, double rounding, std::uint64_t states,
                     std::uint64_t resets);

 private:
  CompensatedSum way_[3];
  CompensatedSum spins_, staked_;
  CompensatedSum balance_sum_, ended_;  // of the exact final balances, for the mean
  // (final balance to the cent, probability), in any order
  std::vector<std::pair<double, double>> ends_;
};

// Sorts `ends` by balance, adds up equal balances and, when more than
// kMaxFinalBalances remain, puts them into that many equal bins (each the
// mean balance of its runs and their probability).
std::vector<std::pair<double, double>> final_balance_entries(std::vector<std::pair<double, double>> ends);

}  // namespace drovik

#endif  // DROVIK_SIMULATION_EXACT_TALLY_H_
