// The value type of every call between a host and its plug-ins.
//
// A value is an nlohmann::ordered_json: null is "no value"; whole numbers and
// reals are distinct kinds (28 and 28.0); texts, lists, maps and true/false.
// Maps keep the order in which their keys were inserted.
#ifndef ORBISK_VALUE_H_
#define ORBISK_VALUE_H_

#include <string>

#include <nlohmann/json.hpp>

namespace orbisk {

using Value = nlohmann::ordered_json;

// Returns true for a whole number of either signedness (not for a real).
inline bool is_whole(const Value& v) { return v.is_number_integer(); }

// Returns true for null, false, 0, 0.0, "" and empty lists and maps, the
// values that test false wherever a call relies only on a truth value.
bool is_falsy(const Value& v);
inline bool is_truthy(const Value& v) { return !is_falsy(v); }

// Numeric equality across kinds: 2.0 equals 2; a text equals no number.
// Non-numbers compare by value.
bool values_equal(const Value& a, const Value& b);

// The compact JSON text of a value; reals always carry a fraction or an
// exponent (39.0), so a reader can tell them from whole numbers.
std::string to_json_text(const Value& v);

// The deepest nesting of lists and maps that from_json_text and read_json
// (json_reader.h) accept.
constexpr int kMaxJsonDepth = 512;

// Parses JSON text with read_json (json_reader.h). Throws a JSON error for
// text that is not JSON, for a number beyond a double's range, and for
// nesting deeper than kMaxJsonDepth.
Value from_json_text(std::string_view text);

// A short, readable rendering for messages: texts quoted, others as JSON,
// cut after 200 characters.
std::string describe(const Value& v);

// A value for a message that says what was wrong with it: its kind and
// describe's text (`string "1"`, `array [1]`, `number 2.0`), or `null` alone.
std::string kind_and_text(const Value& v);

}  // namespace orbisk

#endif  // ORBISK_VALUE_H_
