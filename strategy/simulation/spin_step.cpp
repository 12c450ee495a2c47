#include "simulation/spin_step.h"

#include <cmath>
#include <limits>

namespace drovik {
namespace {

std::uint64_t covered_mask(int losses) {
  int count = losses < kFullCoverLosses ? 2 * (losses + 1) : static_cast<int>(kKexNumbers.size());
  std::uint64_t mask = 0;
  for (int i = 0; i < count; ++i) mask |= std::uint64_t{1} << kKexNumbers[i];
  return mask;
}

bool below_bound(double x) { return std::fabs(x) < kCentsBound; }

std::int64_t to_cents(double x) { return std::llround(x * 100.0); }

// Fills the level for `losses` misses from its two stakes, computing the
// total stake and the returns exactly as a run computes them.
void fill_level(Level& v, int losses, double dozen, double straight_up) {
  v.dozen = dozen;
  v.straight_up = straight_up;
  v.amount = round_cents(2 * dozen + static_cast<double>(2 * (losses + 1)) * straight_up);
  v.win_zero = 36 * straight_up;
  v.win_number = 36 * straight_up + 3 * dozen;
  v.win_dozen = 3 * dozen;
  v.covered = covered_mask(losses);
  v.in_cents = below_bound(dozen) && below_bound(straight_up) && below_bound(v.amount) &&
               below_bound(v.win_number) && below_bound(v.win_zero);
  if (!v.in_cents) return;
  const std::int64_t d = to_cents(dozen), s = to_cents(straight_up);
  v.amount_cents = to_cents(v.amount);
  v.win_zero_cents = 36 * s;
  v.win_number_cents = 36 * s + 3 * d;
  v.win_dozen_cents = 3 * d;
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
  double dozen = round_cents(5 * base_unit);
  double straight_up = round_cents(base_unit);
  int n = 0;
  for (;;) {
    Level& v = out.levels[n];
    fill_level(v, n, dozen, straight_up);
    ++n;
    if (!std::isfinite(v.amount) || !(v.dozen > 0)) break;
    if (n == kMaxLevels) {
      // Unreachable for stakes of at least a cent; keeps every index in range.
      v.amount = std::numeric_limits<double>::infinity();
      break;
    }
    dozen = round_cents(2 * dozen);
    straight_up = round_cents(2 * straight_up);
  }
  out.level_count = n;
}

SimState start_state(const SimParams& p) {
  SimState s;
  s.balance = p.initial_balance;
  s.reference = round_cents(p.initial_balance);
  s.losses = 0;
  s.tracked = s.reference == p.initial_balance && below_bound(p.initial_balance);
  s.cents = s.tracked ? to_cents(p.initial_balance) : 0;
  return s;
}

namespace detail {

SimState step_in_doubles(SimState s, OutcomeFacts f, const SimParams& p) {
  const Level& v = p.levels[s.losses];
  double balance = s.balance - v.amount;
  const bool pays = f.hit || f.dozen;
  if (pays)
    balance = round_cents(balance + (f.hit ? (f.zero ? v.win_zero : v.win_number) : v.win_dozen));
  const bool reset =
      f.hit && (round_cents(balance) >= s.reference || (s.losses < kFullCoverLosses && f.zero));
  s.balance = balance;
  s.tracked = pays && below_bound(balance);
  s.cents = s.tracked ? to_cents(balance) : 0;
  if (reset) {
    s.losses = 0;
    s.reference = round_cents(balance);
  } else if (!f.hit) {
    ++s.losses;
  }
  return s;
}

}  // namespace detail
}  // namespace drovik
