/*
 * Reads a number, a whole number, a text or a list out of a loosely typed Value. The to_
 * conversions answer nullopt when the value does not fit; check_number and check_whole turn that
 * into an Error. The caller's rules choose the error kinds and whether true and false pass as 1
 * and 0.
 */
#include "orbisk/check.h"

#include <limits>

namespace orbisk {

Error wrong_kind(std::string_view what, std::string_view expected, const Value& v, const CheckRules& rules) {
  return Error(rules.kind, std::string(what) + " must be " + std::string(expected) + ", not " + kind_and_text(v));
}

std::optional<double> to_number(const Value& v, const CheckRules& rules) {
  if (v.is_boolean() && rules.truth_is_number) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

std::optional<std::int64_t> to_whole(const Value& v, const CheckRules& rules) {
  if (v.is_boolean() && rules.truth_is_number) return v.get<bool>() ? 1 : 0;
  // The library counts unsigned numbers as integers too, so this test must come before the signed
  // one: 9223372036854775808 gives nullopt instead of wrapping to a negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

const std::string& check_text(const Value& v, std::string_view what, const CheckRules& rules) {
  if (!v.is_string()) throw wrong_kind(what, "a text", v, rules);
  // The reference points into v, which must outlive it.
  return v.get_ref<const std::string&>();
}

double check_number(const Value& v, std::string_view what, const CheckRules& rules) {
  if (std::optional<double> x = to_number(v, rules)) return *x;
  throw wrong_kind(what, "a number", v, rules);
}

std::int64_t check_whole(const Value& v, std::string_view what, const CheckRules& rules) {
  if (std::optional<std::int64_t> n = to_whole(v, rules)) return *n;
  // to_whole refuses an unsigned number only when it exceeds int64, so the fault is range, not
  // kind.
  if (v.is_number_unsigned()) throw Error(rules.range_kind, std::string(what) + " " + describe(v) + " is too large");
  throw wrong_kind(what, "a whole number", v, rules);
}

const Value& check_list(const Value& v, std::string_view what, const CheckRules& rules) {
  if (!v.is_array()) throw wrong_kind(what, "a list", v, rules);
  return v;
}

}  // namespace orbisk
