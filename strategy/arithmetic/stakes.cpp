/*
 * Computes the level-1 stakes and refuses a base unit whose dozen stake rounds to zero; one of the
 * two checks refuses negative stakes as well.
 */
#include "arithmetic/stakes.h"

#include "arithmetic/number.h"
#include "arithmetic/play_rules.h"
#include "arithmetic/rounding.h"
#include "orbisk/error.h"

namespace drovik {

// Rounds after multiplying: 0.125 gives 0.625, a tie that goes to 0.62.
Number level_one_dozen_stake(Number base_unit) { return round2(Number(kDozenStakeUnits) * base_unit); }

Number level_one_straight_up_stake(Number base_unit) {
  return round2(Number(kStraightUpStakeUnits) * base_unit);
}

void require_stakes_that_count(double base_unit) {
  if (round_cents(kDozenStakeUnits * base_unit) > 0) return;
  // Negated so that nan, which is never greater than 0, gets this message too.
  if (!(base_unit > 0))
    throw orbisk::Error::invalid_value("base_unit must be positive, not " + amount_text(base_unit));
  throw orbisk::Error::invalid_value("base_unit " + amount_text(base_unit) +
                                     " is too small: its stakes round to 0.00, so a run could never end");
}

void require_stakes_that_move(double base_unit) {
  // A base unit of -0.0009 gives -0.0045, which rounds to -0.0 and still equals 0.
  if (round_cents(kDozenStakeUnits * base_unit) != 0) return;
  throw orbisk::Error::invalid_value("base_unit " + amount_text(base_unit) +
                                     " is too small: its stakes round to 0.00, so a run could never end");
}

}  // namespace drovik
