// The chips of the simulated table and the money amounts they make.
//
// Every table has the same chips, in every currency:
//   0.01 0.05 0.1 0.25 0.5 1 2 5 10 25 100 500 1000 5000
// The 0.01 chip makes every whole number of cents; the set is canonical, so
// taking the largest chip that fits, again and again, gives the fewest chips.
// Amounts are kept in whole cents inside the table, so that sums, doubling
// and payouts are exact.
#ifndef ORBISK_SIM_TABLE_CHIPS_H_
#define ORBISK_SIM_TABLE_CHIPS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbisk/value.h"

namespace orbisk_sim {

using Cents = std::int64_t;

// The table's chip values in cents, smallest first.
inline constexpr std::array<Cents, 14> kChipCents = {1,   5,    10,   25,    50,    100,   200,
                                                     500, 1000, 2500, 10000, 50000, 100000, 500000};

struct ChipCount {
  Cents chip = 0;
  std::int64_t count = 0;
  bool operator==(const ChipCount&) const = default;
};

// The amount in whole cents. Returns nothing when `amount` is not a number
// (true/false are not numbers here), is negative, is not a whole number of
// cents (its double is not the one nearest to a multiple of 0.01) or is too
// large to count in cents.
std::optional<Cents> to_cents(const orbisk::Value& amount);

// The cents a live run rounds `amount` to: the multiple of 0.01 nearest to
// the exact value of its double, an exact tie to the even cent (0.625 ->
// 62, 0.015 -> 1, its double lying below 0.015), as the strategy's stakes
// are rounded. Amounts of 10^15 or more, infinities and NaN are not
// rounded by this rule (llround of amount * 100).
Cents rounded_cents(double amount);

// `amount` in whole cents, or a host error "OP: AMOUNT cannot be made from
// this table's chips (WHY)".
Cents amount_in_cents(const orbisk::Value& amount, const std::string& op);

// An amount of cents as a value: whole units stay whole (100 -> 1), the
// rest are reals (5 -> 0.05).
orbisk::Value money_value(Cents cents);

// "1", "0.05", "-2.5": an amount of cents for people to read.
std::string money_text(Cents cents);

// The fewest chips that make `cents` exactly, largest chip first; no entry
// for a chip that is not used. REQUIRES: cents >= 0.
std::vector<ChipCount> split_into_chips(Cents cents);

// Whether `cents` is the value of one of the table's chips.
bool is_chip(Cents cents);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TABLE_CHIPS_H_
