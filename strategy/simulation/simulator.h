// Simulated runs of the strategy: one run, the success percentage over
// 10,000 runs, and the best of the host's base units.
//
// A run asks the host once for the limits of the fixed table "Stake_us" /
// "StakeUs Roulette" and once per spin for an outcome. Host failures pass
// through unchanged.
//
// To change a rule: edit its constant or function in rules.h, and nothing
// else. play_spin() there is the rule of record; the levels (spin_step.h)
// are made with its stake rules, and the cents tables (cents_run.h) by
// playing play_spin() on probe states, so both follow. The tables can only
// say what an outcome does at a level: the change of the balance, whether
// it pays, whether it resets always, at or above the reference, or never,
// and the next level. A rule that needs more (a reset that looks at the
// balance another way, a stake that depends on more than the losses) needs
// a new column in CentsRow. tests/strategy/simulation_test.cpp proves that the fast
// path still agrees: StepMatchesRules plays spin by spin and whole runs,
// on balances at the loss limit and at the edges of the cents domain,
// against the rules as written there (its Oracle, which a rule change must
// follow too), and the worked examples check the rules themselves.
#ifndef DROVIK_SIMULATION_SIMULATOR_H_
#define DROVIK_SIMULATION_SIMULATOR_H_

#include <cstdint>

#include "host/simulated_table.h"
#include "orbisk/value.h"
#include "simulation/spin_step.h"

namespace drovik {

// The number of runs behind a success percentage.
inline constexpr int kRepetitions = 10000;

// A run can come to a balance that its stakes cannot change: stakes below
// half of the last digit of a balance far beyond 2^36 are lost in its
// rounding.
// Spin after spin then leaves the balance and the reference as they were
// (the run is "frozen"), and only a climb through enough losses in a row,
// to a level that ends the run (a table or loss limit) or whose stakes do
// change the balance, gets it out. The chance of that climb falls about
// threefold with every level (13 to 35 outcomes of 37 are losses), so some
// frozen runs end after a few spins and some never in practice.
//
// After kIdleSpinsBeforeOutlook frozen spins in a row, the run works out
// what a fair wheel would make of it (frozen_outlook): the mean number of
// spins until it reaches such a level. It is refused when that mean exceeds
// kMaxMeanSpins, the spins a run is given (a few seconds: a frozen spin
// takes about 30 ns here), and otherwise plays on. A wheel that keeps giving
// outcomes that cannot get it out (always 0, say) is caught by the count: a
// run is refused once it has stayed frozen for kIdleMargin * (worst mean +
// 1) spins. A fair wheel keeps it so with a chance below 2^-64: within twice
// the worst mean it reaches such a level with a chance of one half at least,
// and then ends or moves within one spin with a chance of 1/37 at least.
inline constexpr std::int64_t kIdleSpinsBeforeOutlook = 1000;
inline constexpr double kMaxMeanSpins = 1e8;
inline constexpr double kIdleMargin = 8192;

// What a fair wheel makes of a frozen run, from the chain of its levels:
// from each level a spin resets to level 0, stays or climbs one level, all
// without changing the balance or the reference, up to the first level at
// which the run ends or a spin may change them.
struct FrozenOutlook {
  std::int64_t exit_level = 0;  // the first such level from the run's own level on
  double mean_spins = 0;        // spins until such a level, on average, from the run's state
  // The same from the level of the stretch that takes longest, or more.
  double worst_mean_spins = 0;
};

// The outlook of a run in state s, on a fair wheel. REQUIRES:
// continues(s, p, limits).
FrozenOutlook frozen_outlook(const SimulationState& s, const SimulationParams& p, const RunLimits& limits);

// The frozen spins in a row after which a run with this outlook is refused.
std::int64_t idle_spin_limit(const FrozenOutlook& outlook);

// Takes a money argument as a double. Throws a type error naming `name` for
// anything but a number (true/false count as 1/0).
double money_arg(const orbisk::Value& v, const char* name);

// Asks the host for the limits of the simulated table, for runs of `p`.
// `known` are the limits of the last run, or null: when the host answers the
// same again they are taken over as they are.
RunLimits simulation_table_limits(TableLimitsSource& host, const SimulationParams& p, const RunLimits* known = nullptr);

// Fails with an invalid-value error when a run that is about to start could
// never end: stakes of 0.00 (or less), which no outcome can change.
void check_stakes(const SimulationParams& p);

// Plays one whole run and returns true when it reached its goal. No heap
// allocation. Throws the host's failures unchanged, an index error when
// max_bets gives fewer than six limits, and the errors of check_stakes and
// of a frozen run that cannot end (kMaxMeanSpins, idle_spin_limit).
bool play_run(SimulatedTable& host, const SimulationParams& p);

// The same, for one of many runs: `limits` holds the last run's limits
// (playable < 0 before the first) and gets this run's.
bool play_run(SimulatedTable& host, const SimulationParams& p, RunLimits& limits);

// The percentage of kRepetitions runs that reach the goal, a whole multiple
// of 0.01. Writes nothing.
double success_percentage(SimulatedTable& host, const SimulationParams& p);

// Drovik_Simulator(base_unit, initial_balance, goal, max_loss): "yes" when
// the run ended at or above initial_balance + goal, else "no".
orbisk::Value drovik_simulator(SimulatedTable& host, const orbisk::Value& base_unit,
                               const orbisk::Value& initial_balance, const orbisk::Value& goal,
                               const orbisk::Value& max_loss);

// Drovik_Percentage(base_unit, initial_balance, goal, max_loss, quiet): the
// real percentage of 10,000 runs that answer "yes". Unless quiet tests true,
// first writes the line "Please wait while calculating the probability ...".
orbisk::Value drovik_percentage(SimulatedTable& host, const orbisk::Value& base_unit,
                                const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                const orbisk::Value& max_loss, const orbisk::Value& quiet);

// Drovik_Optimal_Base_Unit(casino, table, currency, initial_balance, goal,
// max_loss): [candidate exactly as get_base_units gave it, its percentage].
// Writes "Please wait while calculating the optimal base unit ..." first. A
// candidate above the goal, the balance or the loss limit scores 0.0 without
// runs; among equal scores the first candidate wins. Throws an invalid-value
// error when the host offers no candidate.
orbisk::Value drovik_optimal_base_unit(OptimalSearchHost& host, const orbisk::Value& casino,
                                       const orbisk::Value& table, const orbisk::Value& currency,
                                       const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                       const orbisk::Value& max_loss);

}  // namespace drovik

#endif  // DROVIK_SIMULATION_SIMULATOR_H_
