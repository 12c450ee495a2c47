// The rules of a simulated run, each written once: one named constant per
// rule (those it shares with the live run in arithmetic/play_rules.h), and
// play_spin(), the spin in plain doubles that every other form of
// the rules (the levels of spin_step.h, the cents tables of cents_run.h) is
// made from.
#ifndef DROVIK_SIMULATION_RULES_H_
#define DROVIK_SIMULATION_RULES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "arithmetic/play_rules.h"
#include "arithmetic/rounding.h"

namespace drovik {

// The two dozens a run bets on: the first (1-12) and the third (25-36).
inline constexpr int kDozensBet = 2;
inline constexpr bool in_bet_dozens(std::int64_t outcome) {
  return (1 <= outcome && outcome <= 12) || (25 <= outcome && outcome <= 36);
}

// Covered numbers: the first 2 x (losses + 1) of kKexNumbers while losses is
// at most kCoverGrowsUpToLosses, all of them from then on.
inline constexpr std::int64_t kCoverGrowsUpToLosses = 10;
inline constexpr std::int64_t covered_count(std::int64_t losses) {
  return losses <= kCoverGrowsUpToLosses ? 2 * (losses + 1) : static_cast<std::int64_t>(kKexNumbers.size());
}
// The position of each outcome 0..36 in kKexNumbers, the list's size for none.
inline constexpr std::array<std::uint8_t, 37> kListPosition = [] {
  std::array<std::uint8_t, 37> position{};
  position.fill(static_cast<std::uint8_t>(kKexNumbers.size()));
  for (std::size_t i = 0; i < kKexNumbers.size(); ++i)
    position[static_cast<std::size_t>(kKexNumbers[i])] = static_cast<std::uint8_t>(i);
  return position;
}();
inline constexpr bool covers(std::int64_t losses, std::int64_t outcome) {
  return 0 <= outcome && outcome <= 36 && kListPosition[static_cast<std::size_t>(outcome)] < covered_count(losses);
}

// A hit on 0 resets whatever the balance while losses is at most
// kZeroResetsUpToLosses.
inline constexpr std::int64_t kZeroResetsUpToLosses = 10;
inline constexpr bool zero_resets(std::int64_t losses) { return losses <= kZeroResetsUpToLosses; }

// The stakes after a reset: the level-1 stakes of play_rules.h.
inline double first_dozen_stake(double base_unit) { return round_cents(kDozenStakeUnits * base_unit); }
inline double first_straight_up_stake(double base_unit) { return round_cents(kStraightUpStakeUnits * base_unit); }

// A miss multiplies both stakes by kMissStakeFactor, rounded to cents.
inline double stake_after_miss(double stake) { return round_cents(kMissStakeFactor * stake); }

// The total stake counts 2 x (losses + 1) straight-up stakes, also beyond
// the 24 numbers that can be covered.
inline constexpr std::int64_t straight_up_stakes(std::int64_t losses) { return 2 * (losses + 1); }

// The stakes of one spin (of its level: the count of losses fixes them).
struct Stakes {
  double dozen = 0;        // on each of the two dozens, rounded to cents
  double straight_up = 0;  // on each covered number, rounded to cents
  double amount = 0;       // the whole stake of the spin, rounded to cents
};
inline double stake_amount(double dozen, double straight_up, std::int64_t losses) {
  return round_cents(kDozensBet * dozen + static_cast<double>(straight_up_stakes(losses)) * straight_up);
}

// The return of a hit on `outcome`: the number, and its dozen when it lies in one.
inline double hit_return(std::int64_t outcome, const Stakes& st) {
  return in_bet_dozens(outcome) ? kStraightUpPays * st.straight_up + kDozenPays * st.dozen
                                : kStraightUpPays * st.straight_up;
}

// The loop conditions: least_balance_that_plays (play_rules.h) and the
// balance that reaches the goal, both from the initial balance, never from
// the reference.
inline double goal_balance(double initial_balance, double goal) { return initial_balance + goal; }
inline bool within_table_limits(const Stakes& st, double max_straight_up, double max_dozen) {
  return st.straight_up <= max_straight_up && st.dozen <= max_dozen;
}

// The state of a run between two spins.
struct SimulationState {
  double balance = 0;
  // The reference balance rounded to cents (it is only ever compared so):
  // the initial balance, then the balance at the last reset.
  double reference = 0;
  std::int64_t losses = 0;  // consecutive misses since the last reset
};

// What a spin did, besides its new state.
struct SpinEffect {
  bool paid = false;   // it returned something: the balance was rounded to cents
  bool reset = false;  // losses back to 0, the reference the new balance
};

// One spin with `outcome` (any number; one outside 0..36 is covered by no
// bet) at the stakes of s.losses: the rule of record.
inline SpinEffect play_spin(SimulationState& s, std::int64_t outcome, const Stakes& st) {
  SpinEffect e;
  s.balance = s.balance - st.amount;
  if (covers(s.losses, outcome)) {
    e.paid = true;
    s.balance = round_cents(s.balance + hit_return(outcome, st));
    e.reset = round_cents(s.balance) >= s.reference || (outcome == 0 && zero_resets(s.losses));
    if (e.reset) {
      s.losses = 0;
      s.reference = round_cents(s.balance);
    }
  } else {
    s.losses += 1;
    e.paid = in_bet_dozens(outcome);
    if (e.paid) s.balance = round_cents(s.balance + kDozenPays * st.dozen);
  }
  return e;
}

// What the other forms of the rules rely on.
namespace rules_checks {
constexpr bool only_zero_outside_the_dozens() {
  for (std::size_t i = 0; i < kKexNumbers.size(); ++i)
    if (in_bet_dozens(kKexNumbers[i]) == (kKexNumbers[i] == 0)) return false;
  return true;
}
// An outcome's class (hit or not, in a dozen or not) is all a spin takes
// from it: the one covered number outside the dozens is 0.
static_assert(only_zero_outside_the_dozens());
static_assert(covers(0, 0), "0 is covered at every level");
static_assert(covered_count(kCoverGrowsUpToLosses) <= static_cast<std::int64_t>(kKexNumbers.size()));
// Outcomes outside 0..36 pay nothing: a cents row has one slot for them all.
static_assert(!covers(kCoverGrowsUpToLosses + 1, 37) && !in_bet_dozens(37) && !in_bet_dozens(-1));
}  // namespace rules_checks

}  // namespace drovik

#endif  // DROVIK_SIMULATION_RULES_H_
