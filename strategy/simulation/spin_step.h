// A run's inputs worked out once (SimulationParams: the stakes of every level,
// the least balance that plays at each, the cents tables), its table
// limits, and its spin: the rules of rules.h, shared by the simulator and
// the exact success probability so that the two can never disagree.
#ifndef DROVIK_SIMULATION_SPIN_STEP_H_
#define DROVIK_SIMULATION_SPIN_STEP_H_

#include <array>
#include <cstdint>

#include "simulation/cents_run.h"
#include "simulation/rules.h"

namespace drovik {

// The stakes of one level (`losses` consecutive misses).
struct Level : Stakes {
  int covered = 0;         // covered_count(losses)
  bool in_cents = false;   // its stakes and returns lie below kCentsBound
};

// What a spin makes of its outcome at one level: bit 1 a hit, bit 0 a dozen.
// The one covered number outside the dozens is 0.
enum OutcomeClass : std::uint8_t { kNothing = 0, kDozenOnly = 1, kZeroHit = 2, kNumberHit = 3 };

// The class of an outcome at a level; one outside 0..36 lies in no dozen and
// is covered by no bet. A spin takes nothing else from its outcome, so
// outcomes of one class lead to the same state.
inline OutcomeClass outcome_class(std::int64_t outcome, const Level& v) {
  const bool hit = 0 <= outcome && outcome <= 36 && kListPosition[static_cast<std::size_t>(outcome)] < v.covered;
  return static_cast<OutcomeClass>((hit ? 2 : 0) | (in_bet_dozens(outcome) ? 1 : 0));
}

// The state before the first spin, with its balance in cents when that is
// a whole number of them inside the cents domain.
struct SimulationStart : SimulationState {
  std::int64_t cents = 0;
};

// The inputs of a run and what follows from them alone.
struct SimulationParams {
  SimulationParams() = default;
  SimulationParams(const SimulationParams&) = delete;  // the cents rows point into it
  SimulationParams& operator=(const SimulationParams&) = delete;

  double base_unit = 0, initial_balance = 0, goal = 0, max_loss = 0;
  double floor = 0;   // initial_balance - max_loss
  double target = 0;  // goal_balance
  SimulationStart start;     // the state before the first spin
  int level_count = 0;
  int cents_levels = 0;  // levels 0 .. cents_levels-1 are in_cents (stakes only grow)
  int table_levels = 0;  // levels with cents rows: min(cents_levels, kTableLevels)
  bool start_in_cents = false;  // cents_run_can_start(start)
  CentsRun start_run;           // cents_run_of(start), when start_in_cents
  std::array<Level, kMaxLevels> levels;
  HotLevels hot;
};

// The table limits of a run, and how many levels they leave playable.
struct RunLimits {
  double straight_up = 0;  // element 0 of max_bets
  double dozen = 0;        // element 5 of max_bets
  // Levels 0 .. playable-1 have both stakes within the limits: the stakes
  // never fall from one level to the next, so those levels are a prefix.
  int playable = 0;
  // The end of the cents rows that the run may play.
  const CentsRow* rows_end = nullptr;
  // The run starts as a CentsRun and surely plays its first spin.
  bool cents_start = false;
};

// Works out the levels of a run. Levels are built up to the first one whose
// total stake is not finite, or whose dozen stake is not positive (no run
// gets beyond such a level, or it does not start). Cheap: no heap.
void make_sim_params(double base_unit, double initial_balance, double goal, double max_loss,
                     SimulationParams& out);

// The limits of a run from elements 0 and 5 of max_bets.
RunLimits make_run_limits(const SimulationParams& p, double straight_up, double dozen);

// The state before the first spin.
inline SimulationState start_state(const SimulationParams& p) { return p.start; }

// True when the run plays another spin: the next stake fits above the loss
// limit, the goal is not reached and both stakes are within the limits.
inline bool continues(const SimulationState& s, const SimulationParams& p, const RunLimits& lim) {
  return s.losses < lim.playable && s.balance >= p.hot.threshold[static_cast<std::size_t>(s.losses)] &&
         s.balance < p.target;
}

// True when the run reached its goal (its answer is "yes").
inline bool succeeded(const SimulationState& s, const SimulationParams& p) { return s.balance >= p.target; }

// The reference balance of s, rounded to cents.
inline double reference_of(const SimulationState& s) { return s.reference; }

// True while the balance of s is a whole number of cents inside the cents
// domain (see cents_run.h).
inline bool tracked(const SimulationState& s) {
  std::int64_t cents = 0;
  return whole_cents_in_domain(s.balance, cents);
}

// The state after one spin with `outcome`. REQUIRES: continues(s, p, limits).
inline SimulationState step(SimulationState s, std::int64_t outcome, const SimulationParams& p) {
  play_spin(s, outcome, p.levels[static_cast<std::size_t>(s.losses)]);
  return s;
}

}  // namespace drovik

#endif  // DROVIK_SIMULATION_SPIN_STEP_H_
