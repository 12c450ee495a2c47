#include "arithmetic/dozens.h"

#include "orbisk/error.h"

namespace drovik {
namespace {

// The dozen a value equals by numeric equality, or 0 for none.
int dozen_of(const orbisk::Value& v) {
  for (int d = 1; d <= 3; ++d)
    if (orbisk::values_equal(v, orbisk::Value(d))) return d;
  return 0;
}

orbisk::Value numbers_of(int dozen) {
  orbisk::Value list = orbisk::Value::array();
  for (int n = 12 * (dozen - 1) + 1; n <= 12 * dozen; ++n) list.push_back(n);
  return list;
}

// randomize_numbers' inner get_range: the same mapping as get_numbers.
orbisk::Value get_range(const orbisk::Value& dozen) { return get_numbers(dozen); }

}  // namespace

orbisk::Value get_numbers(const orbisk::Value& dozen) {
  int d = dozen_of(dozen);
  return d == 0 ? orbisk::Value() : numbers_of(d);
}

orbisk::Value randomize_numbers(const orbisk::Value& first_dozen_bet,
                                const orbisk::Value& second_dozen_bet, RandomSource& host) {
  if (dozen_of(first_dozen_bet) == 0 || dozen_of(second_dozen_bet) == 0)
    throw orbisk::Error::invalid_value("Each dozen bet must be 1, 2, or 3.");
  if (orbisk::values_equal(first_dozen_bet, second_dozen_bet))
    throw orbisk::Error::invalid_value("The two dozen bets must be different.");
  orbisk::Value combined = get_range(first_dozen_bet);
  for (const auto& n : get_range(second_dozen_bet)) combined.push_back(n);
  // Fisher-Yates: every one of the 24! orders equally likely.
  for (std::size_t i = combined.size() - 1; i > 0; --i) {
    std::size_t j = host.random_below(i + 1);
    std::swap(combined[i], combined[j]);
  }
  return combined;
}

std::pair<int, int> draw_two_dozens(RandomSource& host) {
  int first = static_cast<int>(host.random_below(3)) + 1;
  int pick = static_cast<int>(host.random_below(2)) + 1;  // among the two left
  int second = pick >= first ? pick + 1 : pick;
  return {first, second};
}

}  // namespace drovik
