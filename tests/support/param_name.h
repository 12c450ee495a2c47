// Pieces of the names of parameterised cases, which GoogleTest allows to hold
// letters, digits and underscores only: `Workloads/KnownValues.MatchToTenDigits/
// base_0_1_balance_1000_goal_100_loss_1000` rather than `/2` and a byte dump.
#ifndef DROVIK_TESTS_SUPPORT_PARAM_NAME_H_
#define DROVIK_TESTS_SUPPORT_PARAM_NAME_H_

#include <charconv>
#include <cmath>
#include <string>

namespace drovik::test {

// A number in its shortest exact form, with '_' for the point: 0.1 gives
// 0_1, 2.675 gives 2_675, 1e290 gives 1e290, -1 gives minus_1.
inline std::string name_of(double x) {
  if (std::isinf(x)) return x > 0 ? "inf" : "minus_inf";
  if (std::isnan(x)) return "nan";
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, std::fabs(x)).ptr;
  std::string name = x < 0 ? "minus_" : "";
  for (const char* c = text; c != end; ++c) {
    if (*c == '.') {
      name += '_';
    } else if (*c != '+') {
      name += *c;
    }
  }
  return name;
}

// Bytes as a name: letters and digits as they are, a space as '_', any
// other byte as _XX in hexadecimal; "empty" for none.
inline std::string name_of_bytes(const std::string& bytes) {
  if (bytes.empty()) return "empty";
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (unsigned char c : bytes) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += static_cast<char>(c);
    } else if (c == ' ') {
      name += '_';
    } else {
      name += {'_', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return name;
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_PARAM_NAME_H_
