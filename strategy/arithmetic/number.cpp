/*
 * Carries out arithmetic, comparison and rounding on amounts that are whole or real. Pairs of
 * whole numbers use exact 64-bit integers; other pairs use the double that a Number holds for
 * either kind, so no operator has to convert an operand first.
 */
#include "arithmetic/number.h"

#include <cmath>
#include <limits>

#include "arithmetic/rounding.h"
#include "orbisk/check.h"

namespace drovik {

Number Number::from_value(const orbisk::Value& v, const std::string& what) {
  if (std::optional<std::int64_t> whole = orbisk::to_whole(v)) return Number(*whole);
  return Number(orbisk::check_number(v, what));
}

std::string amount_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  return orbisk::describe(orbisk::Value(x));
}

orbisk::Value Number::to_value() const { return whole_ ? orbisk::Value(i_) : orbisk::Value(d_); }

Number operator+(Number a, Number b) {
  std::int64_t r = 0;
  // On overflow the builtin returns true, so r is dropped and the sum is formed from the doubles.
  if (a.whole_ && b.whole_ && !__builtin_add_overflow(a.i_, b.i_, &r)) return Number(r);
  return Number(a.d_ + b.d_);
}

Number operator-(Number a, Number b) {
  std::int64_t r = 0;
  if (a.whole_ && b.whole_ && !__builtin_sub_overflow(a.i_, b.i_, &r)) return Number(r);
  return Number(a.d_ - b.d_);
}

Number operator*(Number a, Number b) {
  std::int64_t r = 0;
  if (a.whole_ && b.whole_ && !__builtin_mul_overflow(a.i_, b.i_, &r)) return Number(r);
  return Number(a.d_ * b.d_);
}

Number operator/(Number a, Number b) { return Number(a.d_ / b.d_); }

bool operator<(Number a, Number b) {
  // Integers compare exactly: 2^53 and 2^53 + 1 differ here, though their doubles are equal.
  if (a.whole_ && b.whole_) return a.i_ < b.i_;
  return a.d_ < b.d_;
}

bool operator==(Number a, Number b) {
  if (a.whole_ && b.whole_) return a.i_ == b.i_;
  return a.d_ == b.d_;
}

Number round2(Number x) { return x.is_whole() ? x : Number(round_cents(x.real())); }

Number abs(Number x) {
  if (x.is_whole()) {
    // Negating the smallest integer would overflow, so -2^63 comes back as the real 2^63.
    if (x.whole() == std::numeric_limits<std::int64_t>::min()) return Number(std::fabs(x.real()));
    return Number(x.whole() < 0 ? -x.whole() : x.whole());
  }
  return Number(std::fabs(x.real()));
}

}  // namespace drovik
