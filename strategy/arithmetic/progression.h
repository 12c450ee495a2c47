// Progression tables: the sequence of straight-up stakes, the stake and the
// profit of each level, and the recovery level for an amount.
//
// At level L a spin stakes 5*2^(L-1) base units on each of two dozens and
// 2^(L-1) on each of 2L numbers: 2^L*(5+L) base units in all.
#ifndef DROVIK_ARITHMETIC_PROGRESSION_H_
#define DROVIK_ARITHMETIC_PROGRESSION_H_

#include <cstdint>

#include "arithmetic/number.h"
#include "orbisk/value.h"

namespace drovik {

// The highest level whose sequence entry fits a signed 64-bit number.
constexpr std::int64_t kMaxSequenceIndex = 56;

// The highest level the 24-number list can cover (two numbers per level).
constexpr std::int64_t kMaxRecoveryLevel = 12;

// generate_sequence(up_to_level): S[0] .. S[max(2, up_to_level)], with
// S[0..2] = 2, 8, 24 and S[k] = 2*S[k-1] + 2^(k+1). Throws an invalid-value
// error naming the level when an entry would not fit 64 bits.
orbisk::Value generate_sequence(std::int64_t up_to_level);

// bet_amount_per_level: (5*2^level)*base_unit + S[level-1]*base_unit. Whole
// for a whole base unit, real otherwise. Throws an invalid-value error for a
// level below 1, or one whose stake does not fit a 64-bit whole number, and
// for a real stake that is not finite (inf or nan), naming level and base.
Number bet_amount_per_level(Number base_unit, std::int64_t level);

// profit_per_level: the net result of a winning spin at the level, always a
// real: (3*5*2^(level-1))*base_unit + ((36*S[level-1])/(2*level))*base_unit
// - bet_amount_per_level(base_unit, level). Same errors as above, and the
// same for a profit that is not finite (its returns overflow, inf - inf).
double profit_per_level(Number base_unit, std::int64_t level);

// nearest_level: the smallest level from 1 to kMaxRecoveryLevel whose profit
// reaches diff (profit >= diff), else kMaxRecoveryLevel. Each level's profit
// is computed afresh. Stopping at 12 keeps the recovery stake within the
// levels whose numbers the 24-number list can cover; the profit still rises
// there, so no higher level would be chosen by a lower diff. An infinite
// diff lies beyond every profit (12); a nan diff is an invalid-value error,
// and so is a profit that is not finite (see profit_per_level).
std::int64_t nearest_level(Number base_unit, Number diff);

}  // namespace drovik

#endif  // DROVIK_ARITHMETIC_PROGRESSION_H_
