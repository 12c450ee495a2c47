// The chips that a live run has put on the table for one spin, target by
// target, as the host's controls place them: chips on a dozen or a number,
// the previous layout again (the repeat control), every stake doubled (the
// double control). The run books what its layout stakes and what it pays,
// so that its balance is the table's.
#ifndef DROVIK_LIVE_RUN_TABLE_LAYOUT_H_
#define DROVIK_LIVE_RUN_TABLE_LAYOUT_H_

#include <array>
#include <optional>

#include "arithmetic/number.h"
#include "orbisk/value.h"

namespace drovik {

class TableLayout {
 public:
  static constexpr int kNumbers = 37;  // 0 to 36
  static constexpr int kDozens = 3;    // 1 to 3

  // Adds `stake` to a dozen (1, 2 or 3) or a straight-up number (0 to 36).
  // A target that is not on the table (a dozen left unset, -1) holds
  // nothing: the host's click lands beside the table.
  void add_to_dozen(const orbisk::Value& dozen, Number stake);
  void add_to_number(const orbisk::Value& number, Number stake);

  // Every stake of `other` added to this layout.
  void add(const TableLayout& other);
  // Every stake doubled.
  void double_all();

  Number dozen(int dozen) const { return dozens_[static_cast<std::size_t>(dozen - 1)]; }
  Number number(int number) const { return numbers_[static_cast<std::size_t>(number)]; }

  // The whole stake, rounded to cents.
  Number total() const;

  // What the layout returns for `result`: the number's stake kStraightUpPays
  // times and the stake of the dozen holding it kDozenPays times (0 lies in
  // no dozen). A result that is no number of the wheel returns nothing.
  Number returned_for(const orbisk::Value& result) const;

 private:
  std::array<Number, kNumbers> numbers_{};
  std::array<Number, kDozens> dozens_{};
};

// `v` as a whole number lo..hi (also written as a real, 2.0), or nothing.
std::optional<int> whole_between(const orbisk::Value& v, int lo, int hi);

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_TABLE_LAYOUT_H_
