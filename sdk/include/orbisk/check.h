// Typed accessors for the values of a call, in the manner of Lua's
// luaL_check* and lua_to*.
//
// Each check_ accessor returns the value as the type asked for, or throws an
// error of one form for every kind:
//   WHAT must be EXPECTED, not KIND TEXT
//   base_unit must be a number, not string "1"
//   send_email: the recipient must be a text, not null
// WHAT names the value as the reader of the message knows it: a parameter
// ("file_path"), an operation's value ("format_time: the seconds"), or an
// entry of a list ("entry 2 of start_markers"). KIND TEXT is kind_and_text
// (value.h).
//
// Who reads the value sets the rules: a plug-in refuses a wrong argument, or
// a wrong answer of the host, with a type error and counts true and false as
// 1 and 0, as the host application's language does; a host refuses a wrong
// value in a call of its operations with a host error and takes true and
// false for no number.
#ifndef ORBISK_CHECK_H_
#define ORBISK_CHECK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orbisk/error.h"
#include "orbisk/value.h"

namespace orbisk {

// The rules of the side that reads: the kinds of its errors, and whether
// true and false are numbers to it.
struct CheckRules {
  ErrorKind kind;        // of the error for a value of another kind than the one asked for
  ErrorKind range_kind;  // of the error for a whole number beyond the 64-bit range
  bool truth_is_number;  // true and false count as the numbers 1 and 0
};

// The plug-in's rules, the default of every accessor.
inline constexpr CheckRules kPluginRules{ErrorKind::kType, ErrorKind::kInvalidValue, true};
// The host's rules, for the values of a call of its operations.
inline constexpr CheckRules kHostRules{ErrorKind::kHost, ErrorKind::kHost, false};

// The error "WHAT must be EXPECTED, not KIND TEXT" for a value `v` that is
// not what `what` must be, of the kind `rules` give. For checks that the
// accessors below do not make ("a text, a number or true/false").
Error wrong_kind(std::string_view what, std::string_view expected, const Value& v,
                 const CheckRules& rules = kPluginRules);

// The value as a number, a whole number, a text: or nothing when it is none
// (the lua_to* forms, which raise no error). to_whole gives nothing for a
// real, and for a whole number beyond the 64-bit range.
std::optional<double> to_number(const Value& v, const CheckRules& rules = kPluginRules);
std::optional<std::int64_t> to_whole(const Value& v, const CheckRules& rules = kPluginRules);

// A text. Returns a reference into `v`.
const std::string& check_text(const Value& v, std::string_view what, const CheckRules& rules = kPluginRules);

// A whole number or a real, as a double.
double check_number(const Value& v, std::string_view what, const CheckRules& rules = kPluginRules);

// A whole number; a real, even 2.0, is refused. One beyond the 64-bit range
// is refused as out of range: "WHAT 18446744073709551615 is too large".
std::int64_t check_whole(const Value& v, std::string_view what, const CheckRules& rules = kPluginRules);

// A list. Returns `v`.
const Value& check_list(const Value& v, std::string_view what, const CheckRules& rules = kPluginRules);

}  // namespace orbisk

#endif  // ORBISK_CHECK_H_
