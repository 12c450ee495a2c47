/*
 * Checks the RaisesError matcher from both sides: which failures it accepts, and what a failed
 * check prints. A shared callable counts its runs, so the tests can tell whether the explanation
 * step played it again.
 */
#include "support/expect_error.h"

#include <gtest/gtest-spi.h>

#include <stdexcept>

namespace drovik {
namespace {

using orbisk::ErrorKind;
using test::RaisesError;
using testing::HasSubstr;

// Counts across tests, so a test that reads it must reset it first.
int g_runs = 0;

const auto raise_type_error = [] {
  ++g_runs;
  throw orbisk::Error::type("x must be a number, not string \"1\"");
};

TEST(RaisesError, MatchesKindAndWholeMessageOrAStringMatcher) {
  EXPECT_THAT(raise_type_error, RaisesError(ErrorKind::kType, "x must be a number, not string \"1\""));
  EXPECT_THAT(raise_type_error, RaisesError(ErrorKind::kType, HasSubstr("not string")));
  EXPECT_THAT(raise_type_error, RaisesError(ErrorKind::kType));
  EXPECT_THAT(raise_type_error, testing::Not(RaisesError(ErrorKind::kHost)));
  // A plain text is compared whole, so a mere beginning of the message does not match.
  EXPECT_THAT(raise_type_error, testing::Not(RaisesError(ErrorKind::kType, "x must be a number")));
}

// A failing check says what was raised instead, and plays the code under
// test once, though gmock asks the matcher again for its explanation.
TEST(RaisesError, AFailureExplainsWhatWasRaisedAndRunsTheCallableOnce) {
  g_runs = 0;
  // Passes only if the inner check fails once, with this text in its failure message.
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(raise_type_error, RaisesError(ErrorKind::kHost, "y")),
                          "raises \"type error: x must be a number, not string \\\"1\\\"\", not a host error");
  EXPECT_EQ(g_runs, 1);

  EXPECT_NONFATAL_FAILURE(EXPECT_THAT([] {}, RaisesError(ErrorKind::kType)), "raises nothing");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT([] { throw std::runtime_error("boom"); }, RaisesError(ErrorKind::kType)),
                          "raises an exception that is no orbisk::Error: \"boom\"");
}

}  // namespace
}  // namespace drovik
