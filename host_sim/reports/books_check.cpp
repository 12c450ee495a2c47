/*
 * Compares a run record's final balance with the table's in whole cents and words any difference
 * as a sentence fragment.
 */
#include "reports/books_check.h"

#include <fmt/core.h>

#include <cmath>

namespace orbisk_sim {

std::optional<std::string> books_fault(const Table& t, const orbisk::Value& record) {
  if (!t.balance_known() || !record.is_array() || record.size() != 9 || !record[6].is_number()) return std::nullopt;
  // Rounding matters: 4.35 * 100 falls just below 435 in a double, and truncation would lose a
  // cent.
  const Cents booked = std::llround(record[6].get<double>() * 100);  // the strategy books whole cents
  const auto& parted = t.first_disagreement();
  // Equal final balances still count as a fault when the two parted on the way.
  if (booked == t.balance() && !parted) return std::nullopt;
  const Cents gap = t.balance() - booked;
  std::string fault =
      fmt::format("the strategy booked {} but the table holds {}", money_text(booked), money_text(t.balance()));
  if (gap != 0) fault += fmt::format(" ({} {})", money_text(gap < 0 ? -gap : gap), gap < 0 ? "less" : "more");
  if (parted)
    fault += fmt::format(
        "; the balances parted when spin {} was bet on: the table held {}, the strategy's balance "
        "was {}",
        parted->spin, money_text(parted->table), money_text(parted->strategy));
  return fault;
}

}  // namespace orbisk_sim
