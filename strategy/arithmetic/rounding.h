// Two-decimal rounding of money amounts.
#ifndef DROVIK_ARITHMETIC_ROUNDING_H_
#define DROVIK_ARITHMETIC_ROUNDING_H_

namespace drovik {

// Returns the double nearest to the multiple of 0.01 that lies nearest to
// the exact value of x; an exact tie goes to the even last digit. A whole
// number comes back unchanged, as do infinities and NaN.
//   round_cents(100.456) == 100.46, round_cents(2.675) == 2.67 (its double
//   lies just below 2.675), round_cents(0.125) == 0.12, round_cents(1.005) == 1.0
// Exact for every finite double; fast (no text) below 2^45 in magnitude.
double round_cents(double x);

}  // namespace drovik

#endif  // DROVIK_ARITHMETIC_ROUNDING_H_
