// The chips on the table for one spin: a stake in cents on each of the 37
// numbers and on each of the three dozens.
#ifndef ORBISK_SIM_TABLE_LAYOUT_H_
#define ORBISK_SIM_TABLE_LAYOUT_H_

#include <array>
#include <cstdint>

#include "orbisk/value.h"
#include "table/chips.h"

namespace orbisk_sim {

class Layout {
 public:
  static constexpr int kNumbers = 37;  // 0 to 36
  static constexpr int kDozens = 3;    // 1 to 3

  // Straight-up pays 35 to 1 and a dozen 2 to 1, the stake returned with it.
  static constexpr Cents kNumberReturn = 36, kDozenReturn = 3;

  // REQUIRES: 0 <= number <= 36, 1 <= dozen <= 3.
  void add_number(int number, Cents stake) { numbers_[number] += stake; }
  void add_dozen(int dozen, Cents stake) { dozens_[dozen - 1] += stake; }
  Cents number(int number) const { return numbers_[number]; }
  Cents dozen(int dozen) const { return dozens_[dozen - 1]; }

  // Every stake of `other` added to this layout.
  void add(const Layout& other);
  // Every stake doubled.
  void double_all();

  Cents total() const;
  bool empty() const { return total() == 0; }
  // What the table pays back for `result` (0 to 36): 36 times the number's
  // stake and 3 times the stake of the dozen holding it; 0 lies in no dozen.
  Cents returned_for(int result) const;

  // {"dozens":{"1":5,"3":5},"numbers":{"0":1,"1":1}}: the stakes that are
  // not zero, as money values.
  orbisk::Value to_value() const;

  bool operator==(const Layout&) const = default;

 private:
  std::array<Cents, kNumbers> numbers_{};
  std::array<Cents, kDozens> dozens_{};
};

// The dozen (1 to 3) that holds `number`, or 0 for the number 0.
inline int dozen_of(int number) { return number == 0 ? 0 : (number - 1) / 12 + 1; }

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TABLE_LAYOUT_H_
