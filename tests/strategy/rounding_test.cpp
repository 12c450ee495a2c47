// Tests of the two-decimal rounding (strategy/arithmetic/rounding) against
// an exact reference: the double's exact value times 100, rounded half to
// even in 128-bit integers, and the result checked to be the double nearest
// to that many cents by exact comparison with its two neighbours.
#include "arithmetic/rounding.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace drovik {
namespace {

using i128 = __int128;

// x = mantissa * 2^exponent exactly, |mantissa| < 2^53.
struct Exact {
  std::int64_t mantissa;
  int exponent;
};

Exact exact_of(double x) {
  int e = 0;
  const double f = std::frexp(x, &e);
  return {static_cast<std::int64_t>(std::ldexp(f, 53)), e - 53};
}

// The whole number of cents nearest to x, an exact tie to even.
// REQUIRES: 2^-60 <= |x| < 2^60.
i128 reference_cents(double x) {
  const Exact v = exact_of(x);
  const i128 scaled = static_cast<i128>(v.mantissa) * 100;
  if (v.exponent >= 0) return scaled << v.exponent;
  const int shift = -v.exponent;
  if (shift > 120) return 0;
  const i128 one = static_cast<i128>(1) << shift;
  i128 q = scaled / one;  // toward zero
  i128 r = scaled - q * one;
  if (r < 0) {  // make the remainder non-negative: q is the floor
    r += one;
    q -= 1;
  }
  if (2 * r > one || (2 * r == one && (q & 1) != 0)) q += 1;
  return q;
}

// |c * 100 - n| * 2^shift exactly, for a common shift that makes it whole.
i128 distance_scaled(double c, i128 n, int shift) {
  const Exact v = exact_of(c);
  const int k = v.exponent + shift;  // >= 0 by the choice of shift
  const i128 d = (static_cast<i128>(v.mantissa) * 100 << k) - (n << shift);
  return d < 0 ? -d : d;
}

// True when r is the double nearest to n / 100 (a tie to the even mantissa).
bool nearest_to_cents(double r, i128 n) {
  if (n == 0) return r == 0;
  const double below = std::nextafter(r, -INFINITY), above = std::nextafter(r, INFINITY);
  const int shift = -std::min({exact_of(r).exponent, exact_of(below).exponent, exact_of(above).exponent, 0});
  const i128 d = distance_scaled(r, n, shift);
  for (double c : {below, above}) {
    const i128 dc = distance_scaled(c, n, shift);
    if (dc < d || (dc == d && (exact_of(r).mantissa & 1) != 0)) return false;
  }
  return true;
}

// Checks round_cents(x) against the reference; returns false on a mismatch.
bool check(double x) {
  const double r = round_cents(x);
  const double ax = std::fabs(x);
  if (std::isnan(x)) return std::isnan(r);
  if (!(ax < 0x1p52)) return r == x;  // whole already (and the infinities)
  if (ax < 0x1p-60) return r == 0 && std::signbit(r) == std::signbit(x);
  const i128 n = reference_cents(x);
  if (n == 0 && std::signbit(r) != std::signbit(x)) return false;
  return nearest_to_cents(r, n);
}

#define EXPECT_ROUNDS(x) EXPECT_TRUE(check(x)) << std::hexfloat << (x) << " gave " << round_cents(x)

TEST(RoundCents, NamedValues) {
  EXPECT_EQ(round_cents(100.456), 100.46);
  EXPECT_EQ(round_cents(2.675), 2.67);  // its double lies just below 2.675
  EXPECT_EQ(round_cents(0.125), 0.12);  // an exact tie goes to the even digit
  EXPECT_EQ(round_cents(0.375), 0.38);
  EXPECT_EQ(round_cents(1.005), 1.0);
  EXPECT_EQ(round_cents(-0.125), -0.12);
  EXPECT_EQ(round_cents(-2.675), -2.67);
  EXPECT_EQ(round_cents(12.0), 12.0);
  EXPECT_EQ(round_cents(0.1 + 0.2), 0.3);
  EXPECT_TRUE(std::signbit(round_cents(-0.001)));
  EXPECT_FALSE(std::signbit(round_cents(0.004)));
  for (double x : {100.456, 2.675, 0.125, 0.375, 1.005, -1.005, 0.285, 1.255, 1.015, 8.345, 0.0, -0.0})
    EXPECT_ROUNDS(x);
}

TEST(RoundCents, InfinitiesNanAndHugeValuesAreUnchanged) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(round_cents(inf), inf);
  EXPECT_EQ(round_cents(-inf), -inf);
  EXPECT_TRUE(std::isnan(round_cents(std::nan(""))));
  for (double x : {DBL_MAX, -DBL_MAX, 1e308, 0x1p52, -0x1p52, 0x1p53 + 2, 1e300, 4.5e15 + 1})
    EXPECT_EQ(round_cents(x), x);
  EXPECT_EQ(round_cents(DBL_MIN), 0.0);
  EXPECT_EQ(round_cents(-DBL_TRUE_MIN), 0.0);
  EXPECT_TRUE(std::signbit(round_cents(-DBL_TRUE_MIN)));
}

TEST(RoundCents, WholeNumbersAreUnchanged) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 1000000; ++i) {
    const int bits = static_cast<int>(rng() % 64);
    const auto w = static_cast<double>(static_cast<std::int64_t>(rng() >> (63 - std::min(bits, 62))));
    const double x = (rng() & 1) ? w : -w;
    ASSERT_EQ(round_cents(x), x) << std::hexfloat << x;
  }
}

TEST(RoundCents, CentsAndTheirNeighbours) {
  std::mt19937_64 rng(2);
  for (int i = 0; i < 1000000; ++i) {
    // Amounts of money: whole cents up to ten thousand million, each, half a
    // cent beside it and a few doubles either way.
    const std::int64_t cents = static_cast<std::int64_t>(rng() % 2000000000001ULL) - 1000000000000LL;
    const double half = (rng() & 1) ? 0.5 : 0.0;
    double x = (static_cast<double>(cents) + half) / 100.0;
    const int nudge = static_cast<int>(rng() % 7) - 3;
    for (int k = 0; k < std::abs(nudge); ++k) x = std::nextafter(x, nudge > 0 ? INFINITY : -INFINITY);
    if (!check(x)) {
      ADD_FAILURE() << std::hexfloat << x << " gave " << round_cents(x);
      return;
    }
    if (half == 0 && nudge == 0) {
      ASSERT_EQ(round_cents(x), x);
    }
  }
}

TEST(RoundCents, ExactTiesGoToTheEvenCent) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 1000000; ++i) {
    // k/8 for odd k is a tie between two cents; exact below 2^49.
    const std::int64_t whole = static_cast<std::int64_t>(rng() % (std::uint64_t{1} << 49));
    const double x = (static_cast<double>(whole) + static_cast<double>(2 * (rng() % 4) + 1) / 8) *
                     ((rng() & 1) ? 1 : -1);
    const double r = round_cents(x);
    const i128 n = reference_cents(x);
    ASSERT_EQ(n % 2, 0) << std::hexfloat << x;
    ASSERT_TRUE(nearest_to_cents(r, n)) << std::hexfloat << x << " gave " << r;
  }
}

TEST(RoundCents, AnyDoubleOfMoneySizedMagnitude) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 2000000; ++i) {
    const int exponent = static_cast<int>(rng() % 80) - 25;  // 2^-25 .. 2^54
    const double mantissa = 1.0 + static_cast<double>(rng() >> 12) / 0x1p52;
    const double x = std::ldexp(mantissa, exponent) * ((rng() & 1) ? 1 : -1);
    if (!check(x)) {
      ADD_FAILURE() << std::hexfloat << x << " gave " << round_cents(x);
      return;
    }
  }
}

TEST(RoundCents, AroundTheSwitchToExactArithmetic) {
  for (double edge : {0x1p44, 0x1p45, 0x1p46, 0x1p51, 0x1p52}) {
    double up = edge, down = edge;
    for (int k = 0; k < 20000; ++k) {
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, -INFINITY);
      ASSERT_TRUE(check(up)) << std::hexfloat << up;
      ASSERT_TRUE(check(down)) << std::hexfloat << down;
      ASSERT_TRUE(check(-up)) << std::hexfloat << -up;
      ASSERT_TRUE(check(-down)) << std::hexfloat << -down;
    }
  }
  // Whole cents and ties between 2^44 and 2^52, where x * 100 is not exact.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 1000000; ++i) {
    const double x = std::ldexp(1.0 + static_cast<double>(rng() >> 12) / 0x1p52, 44 + static_cast<int>(rng() % 8));
    ASSERT_TRUE(check(x)) << std::hexfloat << x;
  }
}

// The reference itself, against decimal digits: glibc prints a double's
// exact value, rounding those digits half to even gives the cents, and
// strtod gives the nearest double to them.
// Adds one cent away from zero to a decimal text with two decimals.
std::string add_cent(std::string t) {
  const bool negative = t[0] == '-';
  std::size_t i = t.size();
  while (i-- > (negative ? 1u : 0u)) {
    if (t[i] == '.') continue;
    if (t[i] != '9') {
      ++t[i];
      return t;
    }
    t[i] = '0';
  }
  t.insert(negative ? 1 : 0, "1");
  return t;
}

// The double nearest to x rounded to two decimals, from x's digits.
double decimal_round_cents(double x) {
  char digits[1200];
  std::snprintf(digits, sizeof digits, "%.1100f", x);
  const std::string s(digits);
  const std::size_t point = s.find('.');
  std::string kept = s.substr(0, point + 3);
  const std::string rest = s.substr(point + 3);
  const bool more = rest.find_first_not_of('0', 1) != std::string::npos;
  const bool up = rest[0] > '5' || (rest[0] == '5' && (more || (kept.back() - '0') % 2 != 0));
  if (up) kept = add_cent(kept);
  return std::strtod(kept.c_str(), nullptr);
}

TEST(RoundCents, TheReferenceAgreesWithDecimalDigits) {
  std::mt19937_64 rng(6);
  for (int i = 0; i < 30000; ++i) {
    const int exponent = static_cast<int>(rng() % 60) - 10;
    double x = std::ldexp(1.0 + static_cast<double>(rng() >> 12) / 0x1p52, exponent);
    if (i % 3 == 0) x = (std::floor(x * 8) + 1) / 8;  // ties among them
    if (rng() & 1) x = -x;
    const double expected = decimal_round_cents(x);
    ASSERT_EQ(round_cents(x), expected) << std::hexfloat << x;
    ASSERT_TRUE(check(x)) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace drovik
