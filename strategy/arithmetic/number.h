// Money and counts as the host's values carry them: a whole number or a real.
//
// Arithmetic follows the host's number rules: whole with whole stays whole,
// anything with a real gives a real, and division always gives a real. A
// whole result that would leave the 64-bit range becomes a real instead of
// wrapping around.
#ifndef DROVIK_ARITHMETIC_NUMBER_H_
#define DROVIK_ARITHMETIC_NUMBER_H_

#include <cstdint>
#include <string>

#include "orbisk/value.h"

namespace drovik {

class Number {
 public:
  Number() = default;
  Number(std::int64_t whole) : whole_(true), i_(whole), d_(static_cast<double>(whole)) {}  // NOLINT
  Number(int whole) : Number(static_cast<std::int64_t>(whole)) {}                          // NOLINT
  Number(double real) : whole_(false), i_(0), d_(real) {}                                  // NOLINT

  // Takes a number from a value: whole numbers stay whole (an unsigned one
  // beyond the signed range becomes a real), reals stay real and true/false
  // count as 1/0. Throws orbisk::check_number's type error naming `what`
  // for any other kind.
  static Number from_value(const orbisk::Value& v, const std::string& what);

  bool is_whole() const { return whole_; }
  std::int64_t whole() const { return i_; }  // REQUIRES: is_whole()
  double real() const { return d_; }         // the value as a double, either kind
  orbisk::Value to_value() const;

  friend Number operator+(Number a, Number b);
  friend Number operator-(Number a, Number b);
  friend Number operator*(Number a, Number b);
  friend Number operator/(Number a, Number b);  // always real
  friend bool operator<(Number a, Number b);
  friend bool operator<=(Number a, Number b) { return a < b || a == b; }  // false with a NaN
  friend bool operator>(Number a, Number b) { return b < a; }
  friend bool operator>=(Number a, Number b) { return b < a || a == b; }  // false with a NaN
  friend bool operator==(Number a, Number b);
  friend bool operator!=(Number a, Number b) { return !(a == b); }

 private:
  bool whole_ = true;
  std::int64_t i_ = 0;
  double d_ = 0.0;
};

// A real for a message: as the host prints it (39.0, 1e+308), and inf, -inf
// and nan by name (JSON has no text for them).
std::string amount_text(double x);

// Two-decimal rounding: a whole number unchanged, a real through round_cents.
Number round2(Number x);

// The absolute value, of the same kind.
Number abs(Number x);

}  // namespace drovik

#endif  // DROVIK_ARITHMETIC_NUMBER_H_
