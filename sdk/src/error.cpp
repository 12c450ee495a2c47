/*
 * Turns error kinds into readable text and integer codes back into kinds; whatever falls outside
 * the known kinds counts as a host error in both directions.
 */
#include "orbisk/error.h"

namespace orbisk {

const char* kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kArgument: return "argument error";
    case ErrorKind::kInvalidValue: return "invalid-value error";
    case ErrorKind::kType: return "type error";
    case ErrorKind::kUnsetValue: return "unset-value error";
    case ErrorKind::kIndex: return "index error";
    case ErrorKind::kFile: return "file error";
    case ErrorKind::kJson: return "JSON error";
    case ErrorKind::kHost: return "host error";
  }
  return "host error";
}

ErrorKind kind_from_code(int code) {
  // Only the two ends are checked, so the enumerators between them must have no gaps for the cast
  // to give a named kind.
  if (code >= static_cast<int>(ErrorKind::kArgument) && code <= static_cast<int>(ErrorKind::kHost))
    return static_cast<ErrorKind>(code);
  return ErrorKind::kHost;
}

std::string Error::to_string() const { return std::string(kind_name(kind_)) + ": " + what(); }

}  // namespace orbisk
