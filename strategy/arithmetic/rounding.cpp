#include "arithmetic/rounding.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace drovik {
namespace {

using i128 = __int128;

// The nearest integer to m * 100 * 2^k (k < 0), ties to even, in exact
// integer arithmetic.
i128 round_scaled(std::int64_t m, int k) {
  i128 num = static_cast<i128>(m) * 100;
  int shift = -k;
  i128 q = num >> shift;  // floor
  i128 rem = num - (q << shift);
  i128 half = static_cast<i128>(1) << (shift - 1);
  if (rem > half || (rem == half && (q & 1))) q += 1;
  return q;
}

// |c * 100 - n| scaled by 2^8, exactly. REQUIRES: 2^44 <= |c| < 2^53.
i128 scaled_distance(double c, i128 n) {
  int e = 0;
  double frac = std::frexp(c, &e);  // c = frac * 2^e, 0.5 <= |frac| < 1
  auto m = static_cast<std::int64_t>(std::ldexp(frac, 53));
  int k = e - 53;                   // c = m * 2^k, k >= -9
  i128 d = ((static_cast<i128>(m) * 100) << (k + 9)) - (n << 9);
  return d < 0 ? -d : d;
}

// The exact path for large magnitudes, where x * 100 is no longer exact in
// a double. REQUIRES: 2^45 <= |x| < 2^52.
double round_cents_exact(double x) {
  int e = 0;
  double frac = std::frexp(x, &e);
  auto m = static_cast<std::int64_t>(std::ldexp(frac, 53));
  i128 n = round_scaled(m, e - 53);  // the whole number of cents, exactly
  // The double nearest n / 100: a guess within an ulp, then the exact best
  // of it and its two neighbours (a tie keeps the even mantissa).
  double guess = static_cast<double>(static_cast<long double>(n) / 100.0L);
  double best = guess;
  i128 best_d = scaled_distance(guess, n);
  for (double c : {std::nextafter(guess, -INFINITY), std::nextafter(guess, INFINITY)}) {
    i128 d = scaled_distance(c, n);
    bool even = (static_cast<std::int64_t>(std::ldexp(std::frexp(c, &e), 53)) & 1) == 0;
    if (d < best_d || (d == best_d && even)) { best = c; best_d = d; }
  }
  return best;
}

// x * 100 == p + e exactly, by Dekker's product: x splits into two halves
// of at most 27 bits whose products by 100 are exact. Needs no fused
// multiply-add (a library call where the target lacks the instruction).
// REQUIRES: |x| < 2^45.
void times_100(double x, double& p, double& e) {
  constexpr double kSplit = 0x1p27 + 1;
  const double t = x * kSplit;
  const double hi = t - (t - x);
  const double lo = x - hi;
  p = x * 100.0;
  e = (hi * 100.0 - p) + lo * 100.0;
}

// The whole number nearest to v, a tie to even, with the sign of v (as
// nearbyint in the default rounding mode, without a library call).
// REQUIRES: |v| < 2^52.
double nearest_whole(double v) {
  constexpr double kShift = 0x1p52;
  return std::copysign((std::fabs(v) + kShift) - kShift, v);
}

}  // namespace

double round_cents(double x) {
  double ax = std::fabs(x);
  if (!(ax < 0x1p45)) {
    // Infinities, NaN and doubles of 2^52 or more are whole already.
    if (!(ax < 0x1p52)) return x;
    return round_cents_exact(x);
  }
  double p = 0, e = 0;  // x * 100 == p + e exactly; p is the rounded product
  times_100(x, p, e);
  double n = nearest_whole(p);
  double d = p - n;              // exact: n is p's nearest integer
  if (d == 0.5) {
    if (e > 0) n += 1;           // the exact value lies above the half
  } else if (d == -0.5) {
    if (e < 0) n -= 1;
  }  // otherwise the exact product lies within half an ulp of p: n stands
  return n / 100.0;              // correctly rounded: n and 100 are exact
}

}  // namespace drovik
