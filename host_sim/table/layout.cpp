/*
 * Holds the table's stakes in cents in two arrays, one by number and one by dozen less one.
 */
#include "table/layout.h"

#include <string>

namespace orbisk_sim {

void Layout::add(const Layout& other) {
  for (int i = 0; i < kNumbers; ++i) numbers_[i] += other.numbers_[i];
  for (int i = 0; i < kDozens; ++i) dozens_[i] += other.dozens_[i];
}

void Layout::double_all() {
  for (Cents& stake : numbers_) stake *= 2;
  for (Cents& stake : dozens_) stake *= 2;
}

Cents Layout::total() const {
  Cents sum = 0;
  for (Cents stake : numbers_) sum += stake;
  for (Cents stake : dozens_) sum += stake;
  return sum;
}

Cents Layout::returned_for(int result) const {
  Cents back = kNumberReturn * numbers_[result];
  // Number 14 lies in dozen (14 - 1) / 12 + 1 = 2, which is slot 1; with 5 on the number and 10 on
  // that dozen, 36 * 5 + 3 * 10 = 210 comes back. For 0 the slot would be -1, so none is read.
  if (int d = dozen_of(result); d != 0) back += kDozenReturn * dozens_[d - 1];
  return back;
}

orbisk::Value Layout::to_value() const {
  orbisk::Value dozens = orbisk::Value::object(), numbers = orbisk::Value::object();
  for (int d = 1; d <= kDozens; ++d)
    if (dozen(d) != 0) dozens[std::to_string(d)] = money_value(dozen(d));
  for (int n = 0; n < kNumbers; ++n)
    if (numbers_[n] != 0) numbers[std::to_string(n)] = money_value(numbers_[n]);
  return {{"dozens", dozens}, {"numbers", numbers}};
}

}  // namespace orbisk_sim
