// Dozen ranges and the drawing of straight-up numbers.
#ifndef DROVIK_ARITHMETIC_DOZENS_H_
#define DROVIK_ARITHMETIC_DOZENS_H_

#include <utility>

#include "host/random_source.h"
#include "orbisk/value.h"

namespace drovik {

// get_numbers(dozen): the dozen's 12 numbers in ascending order (1..12,
// 13..24, 25..36) for a dozen equal to 1, 2 or 3 by numeric equality (2.0
// counts as 2); null for anything else ("1", 0, 4). Never fails.
orbisk::Value get_numbers(const orbisk::Value& dozen);

// randomize_numbers(first, second): the 24 numbers of both dozens, shuffled
// uniformly with the host's random source. Throws an invalid-value error
// "Each dozen bet must be 1, 2, or 3." or "The two dozen bets must be
// different.", the range check first.
orbisk::Value randomize_numbers(const orbisk::Value& first_dozen_bet,
                                const orbisk::Value& second_dozen_bet, RandomSource& host);

// Two different dozens drawn from 1, 2, 3 without replacement, each of the
// six ordered pairs equally likely.
std::pair<int, int> draw_two_dozens(RandomSource& host);

}  // namespace drovik

#endif  // DROVIK_ARITHMETIC_DOZENS_H_
