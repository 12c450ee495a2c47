/*
 * Turns a settings record into the style, dozens and numbers to bet on, in two passes.
 * normalise_settings first brings each field after the style to a 64-bit whole number, choosing
 * the conversion by the value's JSON type and throwing where none fits. resolve_style then picks a
 * branch by the exact style text. Its custom branch reads the fields as integers and drops those
 * at -1, so it depends on the first pass having run.
 */
#include "settings/resolution.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "arithmetic/dozens.h"
#include "arithmetic/play_rules.h"
#include "orbisk/check.h"
#include "orbisk/error.h"
#include "settings/settings_file.h"

namespace drovik {
namespace {

using orbisk::Value;

constexpr const char* kKexStyle = "Drovik KEX Style";
constexpr const char* kRandomStyle = "Drovik Random";
constexpr const char* kCustomStyle = "Drovik Custom";
constexpr std::int64_t kBlank = -1;

// The number 0 counts as blank because it equals false numerically; the text "0" does not, and is
// converted to 0 later.
bool is_blank(const Value& v) {
  return v.is_null() || orbisk::values_equal(v, Value(false)) || v == Value("") || v == Value(" ");
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

orbisk::Error not_whole(const char* key, const Value& v, const char* why) {
  return orbisk::Error::invalid_value(std::string(key) + " holds " + orbisk::describe(v) + ", which " +
                                      why);
}

// A text as a whole decimal number: blanks around it, an optional sign,
// then one or more digits.
std::int64_t whole_from_text(const std::string& text, const char* key, const Value& v) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  // Adds 1 to begin when a sign is there, so "-7" has its digits from index 1. When nothing
  // follows, as with "+", digits equals end and the text is refused.
  std::size_t digits = begin + (begin < end && (text[begin] == '+' || text[begin] == '-'));
  if (digits == end) throw not_whole(key, v, "is not a whole number");
  for (std::size_t i = digits; i < end; ++i)
    if (text[i] < '0' || text[i] > '9') throw not_whole(key, v, "is not a whole number");
  std::string number = text.substr(begin, end - begin);
  // strtoll never resets errno, so an old ERANGE would be taken for a failure of this call. On
  // overflow it returns the nearest limit, and only errno tells that from a real value.
  errno = 0;
  long long n = std::strtoll(number.c_str(), nullptr, 10);
  if (errno == ERANGE) throw not_whole(key, v, "does not fit a 64-bit whole number");
  return n;
}

std::int64_t whole_from_real(double d, const char* key, const Value& v) {
  double cut = std::trunc(d);
  // 2^63 is the first double beyond the range; NaN fails both tests.
  if (!(cut >= -0x1p63 && cut < 0x1p63)) throw not_whole(key, v, "does not fit a 64-bit whole number");
  // The range test above has to come first, since casting a double outside the target range is
  // undefined. 2.9 becomes 2 and -2.9 becomes -2.
  return static_cast<std::int64_t>(cut);
}

std::int64_t whole_from_value(const Value& v, const char* key) {
  switch (v.type()) {
    case Value::value_t::boolean: return v.get<bool>() ? 1 : 0;
    case Value::value_t::number_integer: return v.get<std::int64_t>();
    case Value::value_t::number_unsigned:
      // Compared as unsigned, because a cast made first would turn a value above the signed
      // maximum into a negative number.
      if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw not_whole(key, v, "does not fit a 64-bit whole number");
      return static_cast<std::int64_t>(v.get<std::uint64_t>());
    case Value::value_t::number_float: return whole_from_real(v.get<double>(), key, v);
    case Value::value_t::string: return whole_from_text(v.get_ref<const std::string&>(), key, v);
    default: throw orbisk::wrong_kind(key, "a text, a number or true/false", v);
  }
}

// Fields 4..27 of a normalised record (the custom numbers) that are not blank.
Value custom_numbers(const Value& normalised) {
  Value numbers = Value::array();
  // Index 3 is the first field after the style and the two dozens. Skipping blanks closes the
  // gaps: 5, -1, 8 becomes 5, 8, which shifts the pairs played later.
  for (std::size_t i = 3; i < kSettingsFieldCount; ++i)
    if (normalised[i].get<std::int64_t>() != kBlank) numbers.push_back(normalised[i]);
  return numbers;
}

}  // namespace

Value kex_numbers() {
  Value list = Value::array();
  for (int n : kKexNumbers) list.push_back(n);
  return list;
}

Value kex_settings() { return Value::array({kKexStyle, 1, 3, kex_numbers()}); }

Value normalise_field(const Value& value, const char* key) {
  if (is_blank(value)) return kBlank;
  return whole_from_value(value, key);
}

Value normalise_settings(const Value& record) {
  Value normalised = Value::array({record.at(0)});
  for (std::size_t i = 1; i < kSettingsFieldCount; ++i)
    normalised.push_back(normalise_field(record.at(i), settings_keys()[i]));
  return normalised;
}

Value resolve_style(const Value& normalised, RandomSource& host) {
  const Value& style = normalised.at(0);
  // The record's dozens stand unless the random style replaces them, so with the custom style a
  // blank dozen is passed on as -1.
  Value first = normalised.at(1), second = normalised.at(2), winning_numbers;
  // Returns before the record's own dozens and numbers are used, so whatever the form holds there
  // has no effect on this style.
  if (style == Value(kKexStyle)) return kex_settings();
  if (style == Value(kRandomStyle)) {
    auto [a, b] = draw_two_dozens(host);
    first = a;
    second = b;
    winning_numbers = randomize_numbers(first, second, host);
  } else if (style == Value(kCustomStyle)) {
    winning_numbers = custom_numbers(normalised);
  } else {
    throw orbisk::Error::unset_value(
        "winning_numbers has no value: the style " + orbisk::describe(style) + " is none of \"" +
        kKexStyle + "\", \"" + kRandomStyle + "\" and \"" + kCustomStyle + "\"");
  }
  return Value::array({style, first, second, winning_numbers});
}

}  // namespace drovik
