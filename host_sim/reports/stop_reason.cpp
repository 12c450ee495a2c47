#include "reports/stop_reason.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "table/chips.h"

namespace orbisk_sim {
namespace {

Cents cents_of(double amount) { return std::llround(amount * 100); }

// The level whose dozen stake 5 * 2^(L-1) base units is `dozen`, or 0.
int level_of_dozen(Cents dozen, double base_unit) {
  for (int level = 1; level <= 60; ++level)
    if (cents_of(5 * base_unit * std::ldexp(1.0, level - 1)) == dozen) return level;
  return 0;
}

Cents largest_dozen(const Layout& l) { return std::max({l.dozen(1), l.dozen(2), l.dozen(3)}); }

Cents largest_number(const Layout& l) {
  Cents most = 0;
  for (int n = 0; n < Layout::kNumbers; ++n) most = std::max(most, l.number(n));
  return most;
}

NextStakes level_one(double base_unit, const Progression& p) {
  return {p.bet_amount_per_level(1), static_cast<double>(cents_of(5 * base_unit)) / 100,
          static_cast<double>(cents_of(base_unit)) / 100};
}

std::string loss_floor_text(const RunEnd& r) {
  return fmt::format("{} ({} minus the loss limit of {})", amount_text(r.initial_balance - *r.max_loss),
                     amount_text(r.initial_balance), amount_text(*r.max_loss));
}

// The loss limit test of the strategy, `balance - stake < floor`, when the
// host can name the stake that fails it.
std::optional<std::string> loss_limit_reason(const RunEnd& r) {
  if (!r.max_loss || !r.next) return std::nullopt;
  double floor = r.initial_balance - *r.max_loss, left = r.final_balance - r.next->total;
  if (!(left < floor)) return std::nullopt;
  const std::string stake = amount_text(r.next->total);
  return fmt::format("the next stake ({}) no longer fits above the loss limit: {} - {} = {} is below {}", stake,
                     amount_text(r.final_balance), stake, amount_text(left), loss_floor_text(r));
}

std::optional<std::string> table_limit_reason(const RunEnd& r) {
  if (!r.next) return std::nullopt;
  if (r.max_dozen && r.next->dozen > *r.max_dozen)
    return fmt::format("the next dozen stake ({}) would exceed the table's dozen limit of {}",
                       amount_text(r.next->dozen), amount_text(*r.max_dozen));
  if (r.max_straight_up && r.next->number > *r.max_straight_up)
    return fmt::format("the next straight-up stake ({}) would exceed the table's straight-up limit of {}",
                       amount_text(r.next->number), amount_text(*r.max_straight_up));
  return std::nullopt;
}

std::string loss_limit_in_general(const RunEnd& r) {
  if (!r.max_loss) return "the next stake no longer fits above the loss limit";
  return fmt::format("the next stake no longer fits above the loss limit: {} leaves only {} above {}",
                     amount_text(r.final_balance), amount_text(r.final_balance - (r.initial_balance - *r.max_loss)),
                     loss_floor_text(r));
}

std::string table_limit_in_general(const RunEnd& r) {
  std::string text = "a stake of the next spin would exceed the table's limits";
  if (r.max_straight_up && r.max_dozen)
    text += fmt::format(" (straight-up {}, dozen {})", amount_text(*r.max_straight_up), amount_text(*r.max_dozen));
  return text;
}

}  // namespace

std::string amount_text(double amount) { return money_text(cents_of(amount)); }

std::optional<NextStakes> next_stakes(const std::vector<SpinRecord>& spins, const std::vector<double>& curve,
                                      double base_unit, const Progression& p) {
  if (spins.empty()) return level_one(base_unit, p);
  if (curve.size() != spins.size() + 1) return std::nullopt;
  const SpinRecord& last = spins.back();
  Cents dozen = largest_dozen(last.layout), number = largest_number(last.layout);
  int level = level_of_dozen(dozen, base_unit);
  if (level == 0) return std::nullopt;
  double balance = curve.back();
  if (last.layout.number(last.result) == 0)  // lost: one level up, every stake doubled
    return NextStakes{p.bet_amount_per_level(level + 1), 2 * static_cast<double>(dozen) / 100,
                      2 * static_cast<double>(number) / 100};
  double high_mark = *std::max_element(curve.begin(), curve.end() - 1);
  if (cents_of(balance) >= cents_of(high_mark)) return level_one(base_unit, p);
  int recovery = p.nearest_level(static_cast<double>(cents_of(high_mark) - cents_of(balance)) / 100);
  return NextStakes{p.bet_amount_per_level(recovery), static_cast<double>(dozen) / 100,
                    static_cast<double>(number) / 100};
}

std::string stop_reason(const RunEnd& r) {
  if (r.outcome == "Won")
    return fmt::format("it reached the goal: the balance {} is at least {} ({} plus the goal of {})",
                       amount_text(r.final_balance), amount_text(r.initial_balance + r.goal),
                       amount_text(r.initial_balance), amount_text(r.goal));
  if (r.outcome == "Lost") return loss_limit_reason(r).value_or(loss_limit_in_general(r));
  if (r.outcome == "Table Limit") return table_limit_reason(r).value_or(table_limit_in_general(r));
  if (r.outcome == "Tied") {
    if (auto reason = loss_limit_reason(r)) return "the balance is where it started, and " + *reason;
    if (auto reason = table_limit_reason(r)) return "the balance is where it started, and " + *reason;
    return "the balance is where it started, and the next stake no longer fits above the loss limit or a "
           "stake would exceed the table's limits";
  }
  return "";
}

}  // namespace orbisk_sim
