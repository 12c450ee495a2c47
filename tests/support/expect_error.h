// Checks a failure: its kind and its whole message, or the message of a
// failure of a known kind for the test to look into.
#ifndef DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_
#define DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "orbisk/error.h"

namespace drovik::test {

// Runs fn, expecting an orbisk::Error of `kind` with exactly `message`.
template <typename Fn>
void expect_error(Fn fn, orbisk::ErrorKind kind, const std::string& message) {
  try {
    fn();
    ADD_FAILURE() << "no error; expected: " << message;
  } catch (const orbisk::Error& e) {
    EXPECT_EQ(e.kind(), kind) << e.to_string();
    EXPECT_EQ(std::string(e.what()), message);
  }
}

// Runs fn, expecting an orbisk::Error of `kind`; returns its message ("" and
// a failure when fn raises none).
inline std::string error_message(const std::function<void()>& fn, orbisk::ErrorKind kind) {
  try {
    fn();
  } catch (const orbisk::Error& e) {
    EXPECT_EQ(e.kind(), kind) << e.to_string();
    return e.what();
  }
  ADD_FAILURE() << "no error";
  return "";
}

// The message of the host error that fn raises.
inline std::string host_error_message(const std::function<void()>& fn) {
  return error_message(fn, orbisk::ErrorKind::kHost);
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_
