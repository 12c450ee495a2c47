/*
 * Keeps one stake per number and per dozen, and works out what they cost and what they pay.
 * Targets and results arrive as loosely typed values, so whole_between screens them before they
 * become array indices. Every change to a stake rounds it at once, so total() and returned_for()
 * work on amounts already in cents.
 */
#include "live_run/table_layout.h"

#include <cmath>
#include <cstdint>

#include "arithmetic/play_rules.h"

namespace drovik {

std::optional<int> whole_between(const orbisk::Value& v, int lo, int hi) {
  if (v.is_boolean() || !v.is_number()) return std::nullopt;
  double x = v.get<double>();
  if (v.is_number_integer()) {
    std::int64_t i = v.get<std::int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return static_cast<int>(i);
  }
  // The range test is negated so that NaN, which fails both comparisons, is refused too; 2.0
  // passes and 2.5 does not.
  if (!(x >= lo && x <= hi) || x != std::floor(x)) return std::nullopt;
  return static_cast<int>(x);
}

void TableLayout::add_to_dozen(const orbisk::Value& dozen, Number stake) {
  if (std::optional<int> d = whole_between(dozen, 1, kDozens)) {
    Number& held = dozens_[static_cast<std::size_t>(*d - 1)];
    held = round2(held + stake);
  }
}

void TableLayout::add_to_number(const orbisk::Value& number, Number stake) {
  if (std::optional<int> n = whole_between(number, 0, kNumbers - 1)) {
    Number& held = numbers_[static_cast<std::size_t>(*n)];
    held = round2(held + stake);
  }
}

void TableLayout::add(const TableLayout& other) {
  for (std::size_t i = 0; i < numbers_.size(); ++i) numbers_[i] = round2(numbers_[i] + other.numbers_[i]);
  for (std::size_t i = 0; i < dozens_.size(); ++i) dozens_[i] = round2(dozens_[i] + other.dozens_[i]);
}

void TableLayout::double_all() {
  for (Number& stake : numbers_) stake = round2(Number(2) * stake);
  for (Number& stake : dozens_) stake = round2(Number(2) * stake);
}

Number TableLayout::total() const {
  Number sum = 0;
  for (Number stake : dozens_) sum = sum + stake;
  for (Number stake : numbers_) sum = sum + stake;
  return round2(sum);
}

Number TableLayout::returned_for(const orbisk::Value& result) const {
  std::optional<int> n = whole_between(result, 0, kNumbers - 1);
  if (!n) return 0;
  Number back = Number(kStraightUpPays) * number(*n);
  // Integer division finds the dozen: 12 gives 11 / 12 + 1 = 1, and 13 gives 12 / 12 + 1 = 2.
  if (*n != 0) back = back + Number(kDozenPays) * dozen((*n - 1) / 12 + 1);
  return back;
}

}  // namespace drovik
