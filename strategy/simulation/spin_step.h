// The rules of one simulated spin, shared by the simulator and the exact
// success probability so that the two can never disagree on a rule.
//
// A run bets on the first and the third dozen and on the first numbers of
// kKexNumbers; a miss doubles both stakes and covers two more numbers, a hit
// that brings the balance back to the reference balance resets them. Every
// stake is fixed by the count of consecutive misses (`losses`), so the
// stakes of every level are worked out once, into SimParams::levels.
//
// Balances are doubles, computed exactly as the run's double arithmetic
// leaves them. While every amount lies below kCentsBound the balance is also
// tracked in whole cents: then the two-decimal rounding of balance - stake +
// return is the exact sum of the cents, which keeps the loop-carried work of
// a spin to integer additions. Below that bound the errors of the double
// arithmetic (at most a few dozen operations of 2^-16 each between two
// roundings, since every unrounded step doubles the stakes) stay far below
// half a cent, so both ways give the same double.
#ifndef DROVIK_SIMULATION_SPIN_STEP_H_
#define DROVIK_SIMULATION_SPIN_STEP_H_

#include <array>
#include <cstdint>

#include "arithmetic/rounding.h"

namespace drovik {

// The straight-up numbers, in the order in which a run takes them.
inline constexpr std::array<int, 24> kKexNumbers = {0,  1,  2,  34, 3,  35, 36, 26, 32, 12, 28, 4,
                                                    7,  25, 29, 6,  9,  27, 31, 11, 33, 30, 5,  8};

// From this many losses on, all 24 numbers are covered.
inline constexpr int kFullCoverLosses = 11;

// Stakes of at least 0.01 overflow to infinity within 1031 doublings; the
// level whose total stake is infinite ends every run, so no run gets past it.
inline constexpr int kMaxLevels = 1040;

// Amounts (in money units) below which balances are tracked in cents.
inline constexpr double kCentsBound = 0x1p36;

// Bit n set: number n lies in the first or the third dozen.
inline constexpr std::uint64_t kDozenMask = ((std::uint64_t{1} << 13) - 2) |
                                            (((std::uint64_t{1} << 12) - 1) << 25);

// The stakes and returns of one level (`losses` consecutive misses).
struct Level {
  double dozen = 0;        // stake on each dozen, rounded to cents
  double straight_up = 0;  // stake on each covered number, rounded to cents
  double amount = 0;       // total stake of the spin, rounded to cents
  double win_zero = 0;     // return of a hit on 0: 36 * straight_up
  double win_number = 0;   // return of any other hit: 36 * straight_up + 3 * dozen
  double win_dozen = 0;    // return of a dozen without a hit: 3 * dozen
  std::int64_t amount_cents = 0, win_zero_cents = 0, win_number_cents = 0, win_dozen_cents = 0;
  std::uint64_t covered = 0;  // bit n set: number n is covered
  bool in_cents = false;      // every amount above lies below kCentsBound
};

// The inputs of a run and the levels derived from them.
struct SimParams {
  double base_unit = 0, initial_balance = 0, goal = 0, max_loss = 0;
  double floor = 0;   // initial_balance - max_loss
  double target = 0;  // initial_balance + goal
  int level_count = 0;
  std::array<Level, kMaxLevels> levels;
};

// The two table limits a run checks before every spin.
struct RunLimits {
  double straight_up = 0;  // element 0 of max_bets
  double dozen = 0;        // element 5 of max_bets
};

// The state of a run between two spins.
struct SimState {
  double balance = 0;
  double reference = 0;    // the reference balance, rounded to cents
  std::int64_t cents = 0;  // the balance in whole cents, while `tracked`
  int losses = 0;
  bool tracked = false;
};

// Works out the levels of a run. Levels are built up to the first one whose
// total stake is not finite, or whose dozen stake is not positive (no run
// gets beyond such a level, or it does not start). Cheap: no heap.
void make_sim_params(double base_unit, double initial_balance, double goal, double max_loss,
                     SimParams& out);

// The state before the first spin.
SimState start_state(const SimParams& p);

// True when the run plays another spin: the next stake fits above the loss
// limit, the goal is not reached and both stakes are within the limits.
inline bool continues(const SimState& s, const SimParams& p, const RunLimits& lim) {
  const Level& v = p.levels[s.losses];
  return s.balance >= p.floor + v.amount && s.balance < p.target && v.straight_up <= lim.straight_up &&
         v.dozen <= lim.dozen;
}

// True when the run reached its goal (its answer is "yes").
inline bool succeeded(const SimState& s, const SimParams& p) { return s.balance >= p.target; }

// The three facts about an outcome that a spin depends on, at one level;
// step() takes nothing else from the outcome, so outcomes with equal facts
// lead to equal states. An outcome outside 0..36 lies in no dozen and is
// covered by no bet.
struct OutcomeFacts {
  bool hit = false;    // one of the covered numbers
  bool zero = false;   // the outcome 0
  bool dozen = false;  // in the first or the third dozen
  friend bool operator==(const OutcomeFacts&, const OutcomeFacts&) = default;
};

inline OutcomeFacts outcome_facts(std::int64_t outcome, const Level& v) {
  const std::uint64_t bit =
      static_cast<std::uint64_t>(outcome) <= 36 ? std::uint64_t{1} << outcome : 0;
  return OutcomeFacts{(v.covered & bit) != 0, outcome == 0, (kDozenMask & bit) != 0};
}

namespace detail {
// The step for states or levels outside the cents domain, in plain doubles.
SimState step_in_doubles(SimState s, OutcomeFacts f, const SimParams& p);
}  // namespace detail

// Plays one spin with `outcome`. REQUIRES: continues(s, p, limits).
inline SimState step(SimState s, std::int64_t outcome, const SimParams& p) {
  const Level& v = p.levels[s.losses];
  const OutcomeFacts f = outcome_facts(outcome, v);
  if (!(s.tracked && v.in_cents)) [[unlikely]]
    return detail::step_in_doubles(s, f, p);

  // 0 is always covered, so a spin pays out exactly on a hit or a dozen.
  const bool pays = f.hit || f.dozen;
  const std::int64_t win_cents =
      f.hit ? (f.zero ? v.win_zero_cents : v.win_number_cents) : (f.dozen ? v.win_dozen_cents : 0);
  const std::int64_t cents = s.cents - v.amount_cents + win_cents;
  const double balance = pays ? static_cast<double>(cents) / 100.0 : s.balance - v.amount;
  // A paid balance is rounded, so it equals its own rounding.
  const bool reset =
      f.hit && (balance >= s.reference || (s.losses < kFullCoverLosses && f.zero));
  s.balance = balance;
  s.cents = cents;
  s.tracked = cents < static_cast<std::int64_t>(kCentsBound * 100) &&
              cents > -static_cast<std::int64_t>(kCentsBound * 100);
  s.reference = reset ? balance : s.reference;
  s.losses = reset ? 0 : s.losses + (f.hit ? 0 : 1);
  return s;
}

}  // namespace drovik

#endif  // DROVIK_SIMULATION_SPIN_STEP_H_
