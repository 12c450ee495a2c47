/*
 * Gives JSON values the truth and equality rules of the host's language, and converts them to and
 * from text. Reading goes through read_json; the text for messages is built on the same writer as
 * the data sent across the plug-in boundary.
 */
#include "orbisk/value.h"

#include "orbisk/error.h"
#include "orbisk/json_reader.h"

namespace orbisk {

bool is_falsy(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return true;
    case Value::value_t::boolean: return !v.get<bool>();
    case Value::value_t::number_integer: return v.get<std::int64_t>() == 0;
    case Value::value_t::number_unsigned: return v.get<std::uint64_t>() == 0;
    // Negative zero counts as falsy too, NaN does not.
    case Value::value_t::number_float: return v.get<double>() == 0.0;
    case Value::value_t::string: return v.get_ref<const std::string&>().empty();
    case Value::value_t::array:
    case Value::value_t::object: return v.empty();
    default: return false;
  }
}

bool values_equal(const Value& a, const Value& b) {
  // true/false compare as 1/0 with numbers, as the host's language does.
  auto numeric = [](const Value& v) { return v.is_number() || v.is_boolean(); };
  if (numeric(a) && numeric(b)) {
    if (a.is_boolean() || b.is_boolean()) {
      auto as_num = [](const Value& v) { return v.is_boolean() ? (v.get<bool>() ? 1.0 : 0.0) : v.get<double>(); };
      return as_num(a) == as_num(b);
    }
    if (is_whole(a) && is_whole(b)) {
      if (a.is_number_unsigned() != b.is_number_unsigned()) {
        const Value& s = a.is_number_unsigned() ? b : a;
        const Value& u = a.is_number_unsigned() ? a : b;
        // The sign is tested first because the cast would turn -1 into 18446744073709551615 and
        // make it equal to that unsigned number.
        return s.get<std::int64_t>() >= 0 &&
               static_cast<std::uint64_t>(s.get<std::int64_t>()) == u.get<std::uint64_t>();
      }
      // Compared as integers, since a double can't tell 9007199254740992 from 9007199254740993.
      return a == b;
    }
    return a.get<double>() == b.get<double>();
  }
  return a == b;
}

std::string to_json_text(const Value& v) {
  // Invalid UTF-8 is written as the replacement character, where the default handler would throw.
  return v.dump(-1, ' ', false, Value::error_handler_t::replace);
}

Value from_json_text(std::string_view text) { return read_json(text); }

std::string describe(const Value& v) {
  constexpr std::size_t kMaxLength = 200;
  std::string text = to_json_text(v);
  // Counted in bytes: the result is at most 203 long with its dots.
  if (text.size() > kMaxLength) text = text.substr(0, kMaxLength) + "...";
  return text;
}

std::string kind_and_text(const Value& v) {
  if (v.is_null()) return "null";
  return std::string(v.type_name()) + " " + describe(v);
}

}  // namespace orbisk
