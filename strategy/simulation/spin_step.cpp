#include "simulation/spin_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drovik {
namespace {

bool below_bound(double x) { return std::fabs(x) < kCentsBound; }

std::int64_t to_cents(double x) { return std::llround(x * 100.0); }

// Sets the reference of s to a rounded balance (see SimState).
void set_reference(SimState& s, double rounded) {
  s.far_reference = rounded;
  if (std::fabs(rounded) < kReferenceBound)
    s.reference_cents = to_cents(rounded);
  else
    s.reference_cents = rounded < 0 ? kFarBelow : kFarAbove;
}

// Fills the level for `losses` misses from its two stakes, computing the
// total stake and the returns exactly as a run computes them.
void fill_level(Level& v, int losses, double dozen, double straight_up) {
  v.dozen = dozen;
  v.straight_up = straight_up;
  v.amount = round_cents(2 * dozen + static_cast<double>(2 * (losses + 1)) * straight_up);
  v.win_zero = 36 * straight_up;
  v.win_number = 36 * straight_up + 3 * dozen;
  v.win_dozen = 3 * dozen;
  v.covered = losses < kFullCoverLosses ? 2 * (losses + 1) : static_cast<int>(kKexNumbers.size());
  v.zero_resets = losses < kFullCoverLosses;
  v.in_cents = below_bound(dozen) && below_bound(straight_up) && below_bound(v.amount) &&
               below_bound(v.win_number) && below_bound(v.win_zero);
}

void fill_cents(HotLevels& hot, int l, const Level& v) {
  hot.amount[l] = to_cents(v.amount);
  hot.win_zero[l] = 36 * to_cents(v.straight_up);
  hot.win_dozen[l] = 3 * to_cents(v.dozen);
}

// The rows of the levels 0 .. p.table_levels-1, from their cents.
void fill_rows(SimParams& p) {
  for (int l = 0; l < p.table_levels; ++l) {
    const std::size_t covered = l < kFullCoverLosses ? 2 * static_cast<std::size_t>(l) + 2 : 24;
    CentsRow& row = p.hot.rows[static_cast<std::size_t>(l)];
    for (std::size_t o = 0; o < kOutcomeSlots; ++o) {
      const bool hit = kRank[o] < covered;
      const bool dozen = ((kDozenMask >> o) & 1) != 0;
      row.delta[o] = -p.hot.amount[l] + (hit ? p.hot.win_zero[l] : 0) + (dozen ? p.hot.win_dozen[l] : 0);
      row.reset_test[o] = row.delta[o] + (!hit                               ? kNeverResets
                                          : o == 0 && l < kFullCoverLosses ? kAlwaysResets
                                                                           : 0);
      row.next[o] = hit ? &row : &row + 1;
      row.unpaid[o] = !hit && !dozen ? -1 : 0;
    }
  }
}

// A tracked balance lies within a twentieth of a cent of its cents: since
// it was last rounded it took at most one unrounded subtraction per level
// of the rows, each off by less than 2^-17 below kCentsBound. The cents
// tests leave a quarter of a cent, which also covers the rounding of
// threshold * 100.
constexpr double kCentsMargin = 0.25;

// The least cents whose balance is surely at or above `threshold`.
std::int64_t sure_cents_of(double threshold) {
  const double c = std::floor(threshold * 100.0 + kCentsMargin) + 1;
  if (!(c < static_cast<double>(kCentsBoundCents))) return kNoCents;  // NaN too
  return std::max(static_cast<std::int64_t>(std::max(c, -static_cast<double>(kCentsBoundCents))),
                  -kCentsBoundCents + 1);
}

// The least cents whose balance may be at or above `threshold`: fewer are
// surely below it. The last spin of a run in cents may leave the cents
// domain, so beside a threshold beyond it nothing is sure.
std::int64_t maybe_cents_of(double threshold) {
  if (std::isnan(threshold)) return kNoCents;  // no balance is at or above it
  const double c = std::ceil(threshold * 100.0 - kCentsMargin);
  if (!(std::fabs(c) < static_cast<double>(kCentsBoundCents))) return -kNoCents;
  return static_cast<std::int64_t>(c);
}

// The least cents whose paid balance, cents / 100, is at or above target;
// kNoCents when no tracked balance is.
std::int64_t goal_cents_of(double target) {
  if (std::isnan(target)) return -kCentsBoundCents;  // no balance is below it
  if (!(target * 100.0 < static_cast<double>(kCentsBoundCents))) return kNoCents;
  if (!(target * 100.0 > -static_cast<double>(kCentsBoundCents))) return -kCentsBoundCents;
  std::int64_t k = to_cents(target);
  while (static_cast<double>(k - 1) / 100.0 >= target) --k;
  while (static_cast<double>(k) / 100.0 < target) ++k;
  return k;
}

void fill_cents_tests(SimParams& p) {
  p.hot.goal_cents = goal_cents_of(p.target);
  p.hot.target_cents = std::min(p.hot.goal_cents, kCentsBoundCents);
  for (std::size_t l = 0; l < p.hot.rows.size(); ++l) {
    CentsRow& row = p.hot.rows[l];
    const bool in_rows = l < static_cast<std::size_t>(p.table_levels);
    row.sure = in_rows ? sure_cents_of(p.hot.threshold[l]) : kNoCents;
    row.maybe = in_rows ? maybe_cents_of(p.hot.threshold[l]) : -kNoCents;
    row.target = p.hot.target_cents;
    row.goal = p.hot.goal_cents;
    row.first_sure = p.hot.rows[0].sure;
    row.first = p.hot.rows.data();
  }
  for (std::size_t l = 0; l < static_cast<std::size_t>(p.table_levels); ++l) {
    CentsRow& row = p.hot.rows[l];
    for (std::size_t o = 0; o < kOutcomeSlots; ++o) row.next_sure[o] = row.next[o]->sure;
  }
  p.start_in_cents = cents_run_can_start(p.start, p);
  if (p.start_in_cents) p.start_run = cents_run_of(p.start, p);
}

}  // namespace

void make_sim_params(double base_unit, double initial_balance, double goal, double max_loss,
                     SimParams& out) {
  out.base_unit = base_unit;
  out.initial_balance = initial_balance;
  out.goal = goal;
  out.max_loss = max_loss;
  out.floor = initial_balance - max_loss;
  out.target = initial_balance + goal;
  SimState& s = out.start;
  s.balance = initial_balance;
  set_reference(s, round_cents(initial_balance));
  s.losses = 0;
  const bool clean = round_cents(initial_balance) == initial_balance && below_bound(initial_balance);
  s.cents = clean ? to_cents(initial_balance) : kUntracked;
  double dozen = round_cents(5 * base_unit);
  double straight_up = round_cents(base_unit);
  out.cents_levels = 0;
  int n = 0;
  for (;;) {
    Level& v = out.levels[n];
    fill_level(v, n, dozen, straight_up);
    out.hot.amount_double[n] = v.amount;
    out.hot.threshold[n] = out.floor + v.amount;
    if (v.in_cents && out.cents_levels == n) fill_cents(out.hot, out.cents_levels++, v);
    ++n;
    if (!std::isfinite(v.amount) || !(v.dozen > 0)) break;
    if (n == kMaxLevels) {
      // Unreachable for stakes of at least a cent; keeps every index in range.
      v.amount = out.hot.amount_double[n - 1] = out.hot.threshold[n - 1] =
          std::numeric_limits<double>::infinity();
      break;
    }
    dozen = round_cents(2 * dozen);
    straight_up = round_cents(2 * straight_up);
  }
  out.level_count = n;
  out.table_levels = std::min(out.cents_levels, kTableLevels);
  fill_rows(out);
  fill_cents_tests(out);
}

RunLimits make_run_limits(const SimParams& p, double straight_up, double dozen) {
  RunLimits out;
  out.straight_up = straight_up;
  out.dozen = dozen;
  // The first level whose stakes break a limit, by bisection.
  int lo = 0, hi = p.level_count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const Level& v = p.levels[mid];
    if (v.straight_up <= straight_up && v.dozen <= dozen)
      lo = mid + 1;
    else
      hi = mid;
  }
  out.playable = lo;
  out.rows_end = p.hot.rows.data() + std::min(lo, kTableLevels + 1);
  // Stakes of nothing are left to the general way, which refuses them.
  out.cents_start = p.start_in_cents && p.levels[0].dozen > 0 &&
                    cents_run_continues(cents_run_of(p.start, p), out.rows_end);
  return out;
}



SimState settle(CentsRun r, const SimState& from, const SimParams& p) {
  const std::int64_t losses = losses_of(r, p), first = losses - r.unpaid;
  std::int64_t paid = r.cents;
  for (std::int64_t l = first; l < losses; ++l) paid += p.hot.amount[l];
  SimState s = from;
  s.cents = r.cents;
  s.reference_cents = r.reference_cents;
  s.losses = losses;
  s.balance = static_cast<double>(paid) / 100.0;
  for (std::int64_t l = first; l < losses; ++l) s.balance -= p.hot.amount_double[l];
  return s;
}

namespace detail {

void advance_in_doubles(SimState& s, OutcomeClass c, const SimParams& p) {
  const Level& v = p.levels[s.losses];
  const bool hit = c == kZeroHit || c == kNumberHit;
  const bool pays = c != kNothing;
  double balance = s.balance - v.amount;
  if (pays)
    balance = round_cents(balance + (c == kZeroHit     ? v.win_zero
                                     : c == kNumberHit ? v.win_number
                                                       : v.win_dozen));
  const bool reset =
      hit && (round_cents(balance) >= reference_of(s) || (c == kZeroHit && v.zero_resets));
  s.balance = balance;
  s.cents = pays && below_bound(balance) ? to_cents(balance) : kUntracked;
  if (reset) {
    s.losses = 0;
    set_reference(s, round_cents(balance));
  } else if (!hit) {
    ++s.losses;
  }
}

SimState advanced_in_doubles(SimState s, OutcomeClass c, const SimParams& p) {
  advance_in_doubles(s, c, p);
  return s;
}

}  // namespace detail
}  // namespace drovik
