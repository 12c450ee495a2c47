// A run in whole cents: the fast form of the rules, made from them.
//
// Below kCentsBound every stake and return is a whole number of cents that
// a double holds within far less than half a cent, so the two-decimal
// rounding of balance - stake + return is the exact sum of their cents.
// A run whose balance is a whole number of cents there (CentsRun) keeps its
// balance and reference as integers and steps from row to row of tables
// (CentsRow) that say, for every level and outcome, what play_spin() does:
// the change of the balance, whether it pays, when it resets, and the next
// level. The tables are made by playing play_spin() on probe states
// (fill_cents_tables), never written by hand.
//
// A balance that a spin leaves unpaid (an outcome in 13..24) is not rounded,
// and drifts from its cents by the errors of the subtractions since the last
// payout. The run goes on in cents only while its cents show, beyond that
// drift, that it is above the loss limit and below the goal; within
// kCentsMargin of a threshold its double is worked out (settle) and the
// rules decide.
//
// What it buys, measured on whole processes against the runs played in
// doubles alone: 1.9x on orbisk-sim's Drovik_Optimal_Base_Unit for
// 10000/1000/10000 over the ten base units, 1.2x on a whole
// Drovik_Percentage 0.1 1000 100 1000 (docs/performance.md).
#ifndef DROVIK_SIMULATION_CENTS_RUN_H_
#define DROVIK_SIMULATION_CENTS_RUN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "simulation/rules.h"

namespace drovik {

struct SimulationParams;

// Amounts (in money units) below which balances are run in cents.
inline constexpr double kCentsBound = 0x1p36;
inline constexpr std::int64_t kCentsBoundCents = static_cast<std::int64_t>(kCentsBound) * 100;

// References below this are held in cents, exactly (x * 100 of such a
// double lies within a hundredth of its whole number of cents), beyond it as
// kFarAbove or kFarBelow. A spin moves a balance by a stake and a return,
// each below kCentsBound, so one spin from a balance in the domain stays
// below this too.
inline constexpr double kReferenceBound = 0x1p38;
static_assert(3 * kCentsBound <= kReferenceBound);
static_assert(kReferenceBound * 100 < 0x1p53, "references in cents are exact in a double");

// The levels with cents rows: far more than stakes of at least a cent can
// have below kCentsBound (2^36 / 0.01 < 2^43).
inline constexpr int kTableLevels = 48;
static_assert(std::int64_t{1} << (kTableLevels - 5) > kCentsBoundCents);

// How far the double of a balance in a CentsRun can lie from its cents: it
// was exact (a payout rounded it) before at most kTableLevels unpaid spins,
// each one subtraction whose result lies below 2 * kCentsBound in magnitude
// and so is off by at most 2^-53 of that.
inline constexpr double kDriftCents = kTableLevels * (0x1p-53 * 2 * kCentsBound) * 100;
// The cents tests' margin: it covers the drift and the rounding of
// threshold * 100 (thresholds in the domain lie below kReferenceBound).
inline constexpr double kCentsMargin = 0.25;
static_assert(kDriftCents + 0x1p-53 * kReferenceBound * 100 < kCentsMargin);

// The slots of a row: outcomes 0..36, and kOtherSlot for any other, which
// pays nothing (rules.h checks that).
inline constexpr std::size_t kOtherSlot = 37;
inline constexpr std::size_t kOutcomeSlots = 38;
inline std::size_t outcome_slot(std::int64_t outcome) {
  return static_cast<std::uint64_t>(outcome) <= 36 ? static_cast<std::size_t>(outcome) : kOtherSlot;
}

// A spin resets when new cents - reference cents + bias is not negative:
// bias 0 for a hit that resets at or above the reference, kAlwaysResets
// for one that resets whatever the balance, kNeverResets for a miss. A row
// holds delta + bias (reset_test), so that the test needs only the cents
// and the reference before the spin.
inline constexpr std::int64_t kAlwaysResets = std::int64_t{1} << 62;
inline constexpr std::int64_t kNeverResets = -kAlwaysResets;
// Reference cents beyond kReferenceBound: above or below every balance a
// CentsRun can reach.
inline constexpr std::int64_t kFarAbove = std::int64_t{1} << 60;
inline constexpr std::int64_t kFarBelow = -kFarAbove;
// The reset test's sum stays far from overflow, and far references decide
// it as the reference would: a new balance in cents lies below
// 3 * kCentsBoundCents, far from kFarAbove and far below the biases.
inline constexpr std::int64_t kMostNewCents = 3 * kCentsBoundCents;
static_assert(kMostNewCents + kFarAbove + kAlwaysResets < std::numeric_limits<std::int64_t>::max());
static_assert(-kMostNewCents + kFarBelow + kNeverResets > std::numeric_limits<std::int64_t>::min());
static_assert(kFarAbove > kMostNewCents && kAlwaysResets - kFarAbove > kMostNewCents &&
              kNeverResets + kFarAbove < -kMostNewCents);
static_assert(static_cast<double>(kFarAbove) > kReferenceBound * 100);

// A cents test that no balance passes.
inline constexpr std::int64_t kNoCents = std::numeric_limits<std::int64_t>::max();

// What a spin at one level does with each outcome slot, in cents, and the
// level's loop tests in cents.
struct CentsRow {
  std::array<std::int64_t, kOutcomeSlots> delta{};  // the change of the balance
  // delta + the reset's bias: the spin resets exactly when cents -
  // reference + reset_test is not negative, both as they were before it.
  std::array<std::int64_t, kOutcomeSlots> reset_test{};
  // All ones when the spin pays nothing (the balance is not rounded), else 0.
  std::array<std::int64_t, kOutcomeSlots> unpaid{};
  // The row after a spin that does not reset: the next level's on a miss,
  // this one on a hit.
  std::array<const CentsRow*, kOutcomeSlots> next{};
  // A balance of at least `sure` cents is at or above the least balance
  // that plays at this level, one of fewer than `maybe` cents below it,
  // whatever its drift. Neither is sure in the rows from table_levels on.
  std::int64_t sure = kNoCents, maybe = -kNoCents;
};

// A run while its balance is in cents: the paid balance, as the run's
// double arithmetic leaves it, is cents / 100; `unpaid` spins since the
// last payout, each a miss one level below this one, took their stakes
// from it unrounded.
struct CentsRun {
  std::int64_t cents = 0;
  std::int64_t reference_cents = 0;  // or kFarAbove, kFarBelow
  const CentsRow* row = nullptr;     // the row of the level, rows[losses]
  std::int64_t unpaid = 0;
};

// Stakes of at least 0.01 overflow to infinity within 1031 doublings; the
// level whose total stake is infinite ends every run, so no run gets past it.
inline constexpr int kMaxLevels = 1040;
static_assert(std::numeric_limits<double>::max_exponent == 1024 && 0.01 > 0x1p-7 && kMaxLevels > 1031,
              "0.01 doubled 1031 times is above 2^-7 * 2^1031, beyond the largest double");

// Figures of every level, one array each, and the cents tables with the
// run's tests in cents.
struct HotLevels {
  // The total stake, the returns of a hit on 0 and of a dozen, in cents,
  // for the levels below cents_levels.
  std::array<std::int64_t, kMaxLevels> amount{}, win_zero{}, win_dozen{};
  std::array<double, kMaxLevels> amount_double{};  // Level::amount
  std::array<double, kMaxLevels> threshold{};      // least_balance_that_plays at the level
  // The rows of levels 0 .. table_levels-1, then rows that no test passes.
  std::array<CentsRow, kTableLevels + 1> rows{};
  // A paid balance is at or above the target exactly when its cents reach
  // goal_cents (kNoCents for a target beyond the domain). A run in cents
  // goes on only below target_cents, which is goal_cents or the edge of the
  // domain, so that the balances it passes stay in the domain.
  std::int64_t target_cents = 0, goal_cents = 0;
};

// Fills the cents tables of p.hot from the levels and thresholds of p, by playing
// play_spin() at every level on every outcome slot.
void fill_cents_tables(SimulationParams& p);

// True when `balance` is a whole number of cents inside the domain; then
// `cents` holds them.
bool whole_cents_in_domain(double balance, std::int64_t& cents);

// True when s can go on as a CentsRun: its balance is a whole number of
// cents in the domain and its level has a row.
bool cents_run_can_start(const SimulationState& s, const SimulationParams& p);

// The CentsRun of s. REQUIRES: cents_run_can_start(s, p).
CentsRun cents_run_of(const SimulationState& s, const SimulationParams& p);

// The balance as the run's double arithmetic leaves it at `cents` whole
// cents and level `losses`, when the last `unpaid` spins paid nothing (each
// left the balance unrounded): the balance of the last payout, then those
// spins played again by the rules.
double settled_balance(std::int64_t cents, std::int64_t losses, std::int64_t unpaid, const SimulationParams& p);

// The state of r, with its balance as the run's double arithmetic leaves
// it; `from` is the state r started from (for a far reference).
SimulationState settle(const CentsRun& r, const SimulationState& from, const SimulationParams& p);

// One spin of a CentsRun: what play_spin() does to its state.
// REQUIRES: cents_run_continues(r, ...).
inline void advance_cents(CentsRun& r, std::int64_t outcome, const HotLevels& t) {
  const std::size_t o = outcome_slot(outcome);
  const CentsRow& row = *r.row;
  // Which way a spin goes is as random as the wheel, so that a branch would
  // be mispredicted on every other reset: masks of all ones or none.
  const std::int64_t reset = -static_cast<std::int64_t>(r.cents - r.reference_cents + row.reset_test[o] >= 0);
  r.cents += row.delta[o];
  r.unpaid = (r.unpaid + 1) & row.unpaid[o];
  r.reference_cents ^= (r.reference_cents ^ r.cents) & reset;
  const auto next = reinterpret_cast<std::uintptr_t>(row.next[o]);
  const auto first = reinterpret_cast<std::uintptr_t>(t.rows.data());
  r.row = reinterpret_cast<const CentsRow*>(next ^ ((next ^ first) & static_cast<std::uintptr_t>(reset)));
}

// True while r surely plays another spin, by its cents alone, for a run
// whose limits end the rows at rows_end. False is not "stops": see
// cents_run_stops.
inline bool cents_run_continues(const CentsRun& r, const CentsRow* rows_end, const HotLevels& t) {
  return r.row < rows_end && r.cents < t.target_cents && r.cents >= r.row->sure;
}

// True when r surely does not play another spin; then it succeeded exactly
// when r.cents >= t.goal_cents. When neither this nor cents_run_continues
// holds, settle and ask continues().
inline bool cents_run_stops(const CentsRun& r, const CentsRow* rows_end, const HotLevels& t) {
  return r.row >= rows_end || r.cents >= t.goal_cents || r.cents < r.row->maybe;
}

}  // namespace drovik

#endif  // DROVIK_SIMULATION_CENTS_RUN_H_
