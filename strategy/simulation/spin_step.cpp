#include "simulation/spin_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drovik {
namespace {

bool below_bound(double x) { return std::fabs(x) < kCentsBound; }

std::int64_t to_cents(double x) { return std::llround(x * 100.0); }

// The level for `losses` misses, with these stakes.
Level make_level(std::int64_t losses, double dozen, double straight_up) {
  Level v;
  v.dozen = dozen;
  v.straight_up = straight_up;
  v.amount = stake_amount(dozen, straight_up, losses);
  v.covered = static_cast<int>(covered_count(losses));
  // The largest return is a hit on a number in a dozen, 1 say.
  v.in_cents = below_bound(dozen) && below_bound(straight_up) && below_bound(v.amount) &&
               below_bound(hit_return(1, v)) && below_bound(hit_return(0, v));
  return v;
}

}  // namespace

void make_sim_params(double base_unit, double initial_balance, double goal, double max_loss,
                     SimulationParams& out) {
  out.base_unit = base_unit;
  out.initial_balance = initial_balance;
  out.goal = goal;
  out.max_loss = max_loss;
  out.floor = initial_balance - max_loss;
  out.target = goal_balance(initial_balance, goal);
  out.start.balance = initial_balance;
  out.start.reference = round_cents(initial_balance);
  out.start.losses = 0;
  if (!whole_cents_in_domain(initial_balance, out.start.cents)) out.start.cents = 0;
  double dozen = first_dozen_stake(base_unit);
  double straight_up = first_straight_up_stake(base_unit);
  out.cents_levels = 0;
  int n = 0;
  for (;;) {
    Level& v = out.levels[n];
    v = make_level(n, dozen, straight_up);
    out.hot.amount_double[n] = v.amount;
    out.hot.threshold[n] = least_balance_that_plays(initial_balance, max_loss, v.amount);
    if (v.in_cents && out.cents_levels == n) {
      out.hot.amount[n] = to_cents(v.amount);
      out.hot.win_zero[n] = kStraightUpPays * to_cents(v.straight_up);
      out.hot.win_dozen[n] = kDozenPays * to_cents(v.dozen);
      ++out.cents_levels;
    }
    ++n;
    if (!std::isfinite(v.amount) || !(v.dozen > 0)) break;
    if (n == kMaxLevels) {
      // Unreachable for stakes of at least a cent; keeps every index in range.
      v.amount = out.hot.amount_double[n - 1] = out.hot.threshold[n - 1] = std::numeric_limits<double>::infinity();
      break;
    }
    dozen = stake_after_miss(dozen);
    straight_up = stake_after_miss(straight_up);
  }
  out.level_count = n;
  out.table_levels = std::min(out.cents_levels, kTableLevels);
  fill_cents_tables(out);
}

RunLimits make_run_limits(const SimulationParams& p, double straight_up, double dozen) {
  RunLimits out;
  out.straight_up = straight_up;
  out.dozen = dozen;
  // The first level whose stakes break a limit, by bisection.
  int lo = 0, hi = p.level_count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (within_table_limits(p.levels[mid], straight_up, dozen))
      lo = mid + 1;
    else
      hi = mid;
  }
  out.playable = lo;
  out.rows_end = p.hot.rows.data() + std::min(lo, kTableLevels + 1);
  // Stakes of nothing are left to the general way, which refuses them.
  out.cents_start = p.start_in_cents && p.levels[0].dozen > 0 &&
                    cents_run_continues(p.start_run, out.rows_end, p.hot);
  return out;
}

}  // namespace drovik
