// Checks a library failure exactly: its kind and its whole message.
#ifndef DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_
#define DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_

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

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_
