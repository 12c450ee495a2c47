// The first stakes of a run, and their check before the run starts.
#ifndef DROVIK_ARITHMETIC_STAKES_H_
#define DROVIK_ARITHMETIC_STAKES_H_

#include "arithmetic/number.h"

namespace drovik {

// The level-1 stakes of a live run on `base_unit` (play_rules.h), rounded
// to cents, of the number kind of the base unit.
Number level_one_dozen_stake(Number base_unit);
Number level_one_straight_up_stake(Number base_unit);

// Fails with an invalid-value error when the first dozen stake of a run on
// `base_unit`, 5 * base_unit rounded to cents, is not above 0.00: every
// stake and every return is then 0.00 (doubling 0.00 after a loss leaves
// it so) or below, and the run would spin without end. Messages:
//   "base_unit must be positive, not 0.0"                (0, -1, nan)
//   "base_unit 0.0009 is too small: its stakes round to 0.00, so a run could never end"
void require_stakes_that_count(double base_unit);

// Fails with an invalid-value error when the first dozen stake of a live
// run on `base_unit`, 5 * base_unit rounded to cents, is 0.00: every stake
// and every return is then 0.00 and the run would spin without end. Any
// other base unit plays, a negative one too (its stakes move the balance,
// so the run ends). Message:
//   "base_unit 0.0009 is too small: its stakes round to 0.00, so a run could never end"
void require_stakes_that_move(double base_unit);

}  // namespace drovik

#endif  // DROVIK_ARITHMETIC_STAKES_H_
