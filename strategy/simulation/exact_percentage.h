// The exact success probability of a run on a fair wheel (every outcome
// 0..36 with probability 1/37), with how runs end, their mean profit,
// stake and spins and the distribution of their final balance, all from one
// absorbing Markov chain whose every transition is one outcome played by
// the rules of spin_step.h.
//
// Two chains work it out. Wherever the run starts on a whole number of
// cents, the merged chain of exact_merged.h: states (balance, class of
// alike offsets from the reference), a few dozen classes for the thousands
// of offsets of a round. Elsewhere (a start off the cents), and as the
// plain check of the merged chain, the chain over all states below.
//
// The chain over all states. A reset puts the run in a state (b, b, 0);
// between two resets the losses only climb (a miss) or stay (a hit that
// does not reset), so the states that share a reference balance form one
// "round". For every reset state reachable from the start, the round that
// begins there is worked out once by passing probability forward through
// it, in order of losses and balance, into where it ends: the goal, the
// loss or table limits, or the reset states it leads to. The probabilities
// of the reset states are then settled by passing the start's probability
// along those rounds until less than 1e-15 of it is still under way. The
// answer carries that remainder as its error bound.
//
// Cost of the chain over all states: about 0.3 microseconds and 25 bytes
// per state, mostly the ways out of every round (12 bytes each): 2 million
// states take 0.6 s and 48 MB. The limit kMaxExactStates keeps it under
// about a gigabyte; above it the computation fails with an invalid-value
// error that says how many states it would need, at once when the first
// round and the span of balances already show that it would need far more.
#ifndef DROVIK_SIMULATION_EXACT_PERCENTAGE_H_
#define DROVIK_SIMULATION_EXACT_PERCENTAGE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/table_limits.h"
#include "orbisk/value.h"
#include "simulation/spin_step.h"

namespace drovik {

// The most states the exact computation works out.
inline constexpr std::uint64_t kMaxExactStates = 25000000;

// How a run ends, after the first loop condition that fails, in the order
// the simulator tests them: the goal is reached; else the next stake no
// longer fits above the loss limit; else a stake is above a table limit. A
// run that breaks the loss limit and a table limit at once counts as loss.
enum class RunEnd : std::uint8_t { kGoal, kLossLimit, kTableLimit };

// The most entries of ExactResult::final_balance.
inline constexpr std::size_t kMaxFinalBalances = 2000;

struct ExactResult {
  double percentage = 0;     // 100 x the probability of "yes"
  double error_bound = 0;    // |percentage - the exact value| is at most this (in percent)
  // The states of the chain in which the run spins: for the chain over all
  // states the reachable ones, for the merged chain every (balance, class)
  // where a class plays.
  std::uint64_t states = 0;
  std::uint64_t resets = 0;  // of them, the start and the states right after a reset
  // Percent of runs that end each way (RunEnd); they add up to 100 but for
  // the probability still under way (within error_bound).
  double goal = 0, loss_limit = 0, table_limit = 0;
  double expected_profit = 0;  // mean of the final balance - initial_balance
  double expected_staked = 0;  // mean of the total amount staked in a run
  double expected_spins = 0;
  // The distribution of the final balance, in increasing balance: each
  // final balance with its probability, or, when there are more than
  // kMaxFinalBalances of them, equal bins, each as the mean final balance of
  // its runs and their probability.
  std::vector<std::pair<double, double>> final_balance;
};

// How far a long computation has come. The chain over all states:
// states and resets grow as they are found, rounds_done counts the reset
// states whose round is worked out, passes is 0 while rounds are worked
// out. The merged chain: states and resets are its size (states and
// balances), rounds_done counts the balances passed over so far, in all
// passes, and passes the pass under way. settled is the probability that
// has reached an end of the run so far (from 0 to 1; the first pass of the
// merged chain takes it to nearly 1).
struct ExactProgress {
  std::uint64_t states = 0;
  std::uint64_t resets = 0;
  std::uint64_t rounds_done = 0;
  std::uint64_t passes = 0;
  double settled = 0;
};
using ExactProgressFn = std::function<void(const ExactProgress&)>;

// Which chain works the probability out: the merged one (exact_merged.h)
// wherever it gives the run's rules, which is wherever the run starts on a
// whole number of cents; else the chain over all states (balance,
// reference, losses), which is also the plain check of the merged one.
enum class ExactMethod : std::uint8_t { kBest, kAllStates, kMerged };

// The exact success percentage of runs with params `p` at the given table
// limits. Calls `progress`, when given, now and then. Throws an
// invalid-value error when the run would need more than max_states states
// (0: kMaxExactStates for the chain over all states, kMaxMergedStates for
// the merged one), or when kMerged is asked where it does not apply, and
// the error of check_stakes.
ExactResult exact_success(const SimulationParams& p, const RunLimits& limits,
                          const ExactProgressFn& progress = {}, std::uint64_t max_states = 0,
                          ExactMethod method = ExactMethod::kBest);

// As Drovik_Exact_Percentage, with the state count: takes the money
// arguments (type errors name them) and asks the host once for the limits of
// the simulated table, as a run does.
ExactResult exact_percentage(TableLimitsSource& host, const orbisk::Value& base_unit,
                             const orbisk::Value& initial_balance, const orbisk::Value& goal,
                             const orbisk::Value& max_loss, const ExactProgressFn& progress = {});

// The figures of r as Drovik_Exact_Analysis returns them: percentage,
// error_bound, states, resets, goal, loss_limit, table_limit (percent),
// expected_profit, expected_staked, expected_spins and final_balance (a
// list of [balance, probability] pairs).
orbisk::Value exact_analysis_value(const ExactResult& r);

// Drovik_Exact_Percentage(base_unit, initial_balance, goal, max_loss): the
// exact percentage, a real from 0 to 100.
orbisk::Value drovik_exact_percentage(TableLimitsSource& host, const orbisk::Value& base_unit,
                                      const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                      const orbisk::Value& max_loss);

}  // namespace drovik

#endif  // DROVIK_SIMULATION_EXACT_PERCENTAGE_H_
