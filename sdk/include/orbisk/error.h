// Errors with kinds, raised inside either side of the plug-in boundary.
//
// Every failure a plug-in raises is an orbisk::Error. The kind says what went
// wrong; the message says where and with which input. Across the C boundary
// an error travels as its kind code and message (see plugin_abi.h).
#ifndef ORBISK_ERROR_H_
#define ORBISK_ERROR_H_

#include <stdexcept>
#include <string>

namespace orbisk {

// The codes are part of the C boundary: never renumber, only append.
enum class ErrorKind : int {
  kArgument = 1,
  kInvalidValue = 2,
  kType = 3,
  kUnsetValue = 4,
  kIndex = 5,
  kFile = 6,
  kJson = 7,
  kHost = 8,
};

// "argument error", "invalid-value error", ... as the reference host prints
// them. Returns "host error" for a code it does not know.
const char* kind_name(ErrorKind kind);

// Returns the kind for a code from the C boundary; unknown codes map to kHost.
ErrorKind kind_from_code(int code);

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}

  ErrorKind kind() const { return kind_; }

  // "KIND: MESSAGE", the form in which a host reports a failed call.
  std::string to_string() const;

  static Error argument(const std::string& m) { return {ErrorKind::kArgument, m}; }
  static Error invalid_value(const std::string& m) { return {ErrorKind::kInvalidValue, m}; }
  static Error type(const std::string& m) { return {ErrorKind::kType, m}; }
  static Error unset_value(const std::string& m) { return {ErrorKind::kUnsetValue, m}; }
  static Error index(const std::string& m) { return {ErrorKind::kIndex, m}; }
  static Error file(const std::string& m) { return {ErrorKind::kFile, m}; }
  static Error json(const std::string& m) { return {ErrorKind::kJson, m}; }
  static Error host(const std::string& m) { return {ErrorKind::kHost, m}; }

 private:
  ErrorKind kind_;
};

}  // namespace orbisk

#endif  // ORBISK_ERROR_H_
