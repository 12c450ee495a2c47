/*
 * Converts between money amounts and whole cents, and splits cents into chips. Two ways lead in:
 * to_cents accepts only amounts that are exact cents and amount_in_cents turns its refusal into a
 * host error, while rounded_cents takes any finite amount and rounds it. money_value and
 * money_text lead back out.
 */
#include "table/chips.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

// Below 2^53 cents every amount and every sum the table makes stays exact.
constexpr Cents kMaxCents = Cents{1} << 52;

// Why to_cents refused `amount`.
std::string why_not(const orbisk::Value& amount) {
  // The order of the tests matters: once a real is known to be finite, not negative and below the
  // limit, a fraction of a cent is the only cause left. It has to follow the rules of to_cents.
  if (!amount.is_number()) return "not a number";
  double x = amount.get<double>();
  if (!std::isfinite(x)) return "not a number";
  if (x < 0) return "negative";
  if (amount.is_number_float() && x < static_cast<double>(kMaxCents) / 100) return "not a whole number of cents";
  return "too large";
}

}  // namespace

std::optional<Cents> to_cents(const orbisk::Value& amount) {
  if (amount.is_number_unsigned()) {
    std::uint64_t u = amount.get<std::uint64_t>();
    // The limit is compared in whole units before the multiplication, so times 100 cannot
    // overflow.
    if (u >= static_cast<std::uint64_t>(kMaxCents / 100)) return std::nullopt;
    return static_cast<Cents>(u) * 100;
  }
  if (amount.is_number_integer()) {
    std::int64_t v = amount.get<std::int64_t>();
    if (v < 0 || v >= kMaxCents / 100) return std::nullopt;
    return v * 100;
  }
  if (!amount.is_number_float()) return std::nullopt;
  double x = amount.get<double>();
  if (!std::isfinite(x) || x < 0 || x >= static_cast<double>(kMaxCents) / 100) return std::nullopt;
  // Rounding absorbs the error of the product, and the division back checks the result: 0.29 * 100
  // falls just short of 29 but gives 29, and 29 / 100 is 0.29 again. 0.125 gives 13, and 0.13
  // differs from it, so it is refused.
  Cents cents = std::llround(x * 100);
  // Division is correctly rounded, so this is the double nearest cents/100.
  if (static_cast<double>(cents) / 100 != x) return std::nullopt;
  return cents;
}

Cents rounded_cents(double amount) {
  // Written as a negation so that NaN takes this branch too. Below 10^15 the text needs at most 19
  // characters, which fits the buffer.
  if (!(std::fabs(amount) < 1e15)) return std::llround(amount * 100);
  // Fixed notation with two decimals is correctly rounded from the exact
  // value, ties to even: "-12.35" holds the cents once its point is gone.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, 2);
  std::string digits(text, written.ptr);
  // The point is always third from the end: 0.625 is written "0.62", becomes "062" and is read in
  // base ten as 62.
  digits.erase(digits.size() - 3, 1);
  return std::stoll(digits);
}

Cents amount_in_cents(const orbisk::Value& amount, const std::string& op) {
  if (std::optional<Cents> cents = to_cents(amount)) return *cents;
  throw orbisk::Error::host(op + ": " + orbisk::describe(amount) + " cannot be made from this table's chips (" +
                            why_not(amount) + ")");
}

orbisk::Value money_value(Cents cents) {
  if (cents % 100 == 0) return cents / 100;
  return static_cast<double>(cents) / 100;
}

std::string money_text(Cents cents) {
  // The sign is kept apart from the magnitude, because -5 / 100 is 0 and would lose it; -5 comes
  // out as "-0.05".
  Cents whole = (cents < 0 ? -cents : cents) / 100, part = (cents < 0 ? -cents : cents) % 100;
  const char* sign = cents < 0 ? "-" : "";
  if (part == 0) return fmt::format("{}{}", sign, whole);
  if (part % 10 == 0) return fmt::format("{}{}.{}", sign, whole, part / 10);
  return fmt::format("{}{}.{:02}", sign, whole, part);
}

std::vector<ChipCount> split_into_chips(Cents cents) {
  std::vector<ChipCount> out;
  // Walks from the largest chip down: 740 gives 500, 200, 25, 10 and 5, one of each. The 1-cent
  // chip takes whatever is left, so the remainder ends at 0. Zero gives an empty list.
  for (auto chip = kChipCents.rbegin(); chip != kChipCents.rend() && cents > 0; ++chip) {
    if (cents < *chip) continue;
    out.push_back({*chip, cents / *chip});
    cents %= *chip;
  }
  return out;
}

bool is_chip(Cents cents) { return std::find(kChipCents.begin(), kChipCents.end(), cents) != kChipCents.end(); }

}  // namespace orbisk_sim
