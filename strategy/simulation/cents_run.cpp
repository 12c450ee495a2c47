#include "simulation/cents_run.h"

#include <algorithm>
#include <cmath>

#include "simulation/spin_step.h"

namespace drovik {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::int64_t to_cents(double x) { return std::llround(x * 100.0); }

// The reference of s in cents (see CentsRun).
std::int64_t reference_cents_of(const SimulationState& s) {
  if (std::fabs(s.reference) < kReferenceBound) return to_cents(s.reference);
  return s.reference < 0 ? kFarBelow : kFarAbove;
}

// What play_spin() does at `level` with an outcome of `slot`, from a balance
// of 0.00: against a reference above every balance (so that only a reset
// whatever the balance happens) and one below every balance (so that every
// reset happens).
void fill_cell(CentsRow& row, std::size_t slot, const SimulationParams& p, int level) {
  const Level& stakes = p.levels[static_cast<std::size_t>(level)];
  const auto outcome = static_cast<std::int64_t>(slot);
  SimulationState above{0.0, kInfinity, level}, below{0.0, -kInfinity, level};
  const SpinEffect if_above = play_spin(above, outcome, stakes);
  const SpinEffect if_below = play_spin(below, outcome, stakes);
  row.delta[slot] = to_cents(above.balance);
  row.unpaid[slot] = if_above.paid ? 0 : -1;
  row.reset_test[slot] = row.delta[slot] + (if_above.reset ? kAlwaysResets : if_below.reset ? 0 : kNeverResets);
  row.next[slot] = if_above.reset ? p.hot.rows.data() : &p.hot.rows[static_cast<std::size_t>(above.losses)];
}

// The least cents whose balance is surely at or above `threshold`.
std::int64_t sure_cents_of(double threshold) {
  const double c = std::floor(threshold * 100.0 + kCentsMargin) + 1;
  if (!(c < static_cast<double>(kCentsBoundCents))) return kNoCents;  // NaN too
  return std::max(static_cast<std::int64_t>(std::max(c, -static_cast<double>(kCentsBoundCents))),
                  -kCentsBoundCents + 1);
}

// The least cents whose balance may be at or above `threshold`: fewer are
// surely below it. The last spin of a run in cents may leave the domain, so
// beside a threshold beyond it nothing is sure.
std::int64_t maybe_cents_of(double threshold) {
  if (std::isnan(threshold)) return kNoCents;  // no balance is at or above it
  const double c = std::ceil(threshold * 100.0 - kCentsMargin);
  if (!(std::fabs(c) < static_cast<double>(kCentsBoundCents))) return -kNoCents;
  return static_cast<std::int64_t>(c);
}

// The least cents whose paid balance, cents / 100, is at or above target;
// kNoCents when no balance in the domain is.
std::int64_t goal_cents_of(double target) {
  if (std::isnan(target)) return -kCentsBoundCents;  // no balance is below it
  if (!(target * 100.0 < static_cast<double>(kCentsBoundCents))) return kNoCents;
  if (!(target * 100.0 > -static_cast<double>(kCentsBoundCents))) return -kCentsBoundCents;
  std::int64_t k = to_cents(target);
  while (static_cast<double>(k - 1) / 100.0 >= target) --k;
  while (static_cast<double>(k) / 100.0 < target) ++k;
  return k;
}

}  // namespace

void fill_cents_tables(SimulationParams& p) {
  HotLevels& t = p.hot;
  t.goal_cents = goal_cents_of(p.target);
  t.target_cents = std::min(t.goal_cents, kCentsBoundCents);
  for (std::size_t l = 0; l < t.rows.size(); ++l) {
    CentsRow& row = t.rows[l];
    const bool in_rows = l < static_cast<std::size_t>(p.table_levels);
    row.sure = in_rows ? sure_cents_of(p.hot.threshold[l]) : kNoCents;
    row.maybe = in_rows ? maybe_cents_of(p.hot.threshold[l]) : -kNoCents;
    if (in_rows)
      for (std::size_t slot = 0; slot < kOutcomeSlots; ++slot) fill_cell(row, slot, p, static_cast<int>(l));
  }
  p.start_in_cents = cents_run_can_start(p.start, p);
  if (p.start_in_cents) p.start_run = cents_run_of(p.start, p);
}

bool whole_cents_in_domain(double balance, std::int64_t& cents) {
  if (!(std::fabs(balance) < kCentsBound)) return false;
  cents = to_cents(balance);
  return static_cast<double>(cents) / 100.0 == balance;
}

bool cents_run_can_start(const SimulationState& s, const SimulationParams& p) {
  std::int64_t cents = 0;
  return s.losses < p.table_levels && whole_cents_in_domain(s.balance, cents);
}

CentsRun cents_run_of(const SimulationState& s, const SimulationParams& p) {
  std::int64_t cents = 0;
  whole_cents_in_domain(s.balance, cents);
  return {cents, reference_cents_of(s), &p.hot.rows[static_cast<std::size_t>(s.losses)], 0};
}

double settled_balance(std::int64_t cents, std::int64_t losses, std::int64_t unpaid, const SimulationParams& p) {
  // The balance at the last payout: the unpaid spins took their rows'
  // deltas from its cents.
  std::int64_t paid_cents = cents;
  for (std::int64_t l = losses - unpaid; l < losses; ++l)
    paid_cents -= p.hot.rows[static_cast<std::size_t>(l)].delta[kOtherSlot];
  SimulationState s;
  s.balance = static_cast<double>(paid_cents) / 100.0;
  s.losses = losses - unpaid;
  // Then the unpaid spins again, by the rules.
  while (s.losses < losses) play_spin(s, static_cast<std::int64_t>(kOtherSlot), p.levels[static_cast<std::size_t>(s.losses)]);
  return s.balance;
}

SimulationState settle(const CentsRun& r, const SimulationState& from, const SimulationParams& p) {
  SimulationState s;
  s.losses = r.row - p.hot.rows.data();
  s.balance = settled_balance(r.cents, s.losses, r.unpaid, p);
  s.reference = r.reference_cents == kFarAbove || r.reference_cents == kFarBelow
                    ? from.reference
                    : static_cast<double>(r.reference_cents) / 100.0;
  return s;
}

}  // namespace drovik
