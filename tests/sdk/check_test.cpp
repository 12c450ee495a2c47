// The typed accessors: what each takes, and the one message form of what it
// refuses, under a plug-in's rules and under a host's.
#include "orbisk/check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "support/expect_error.h"

namespace drovik::test {
namespace {

using orbisk::ErrorKind;
using orbisk::kHostRules;
using orbisk::kPluginRules;
using orbisk::Value;

// Each refusal reads "name must be a kind, not what-it-was", with the offending value shown as
// JSON; a number too large for the type has a form of its own.
TEST(Check, RefusalsHaveOneFormForEveryKind) {
  struct Case {
    // Holds the check uncalled, so that the matcher can run it and catch what it throws.
    // std::function also takes the lambdas that capture big.
    std::function<void()> check;
    ErrorKind kind;
    const char* message;
  };
  // A whole number, but above the largest std::int64_t, so it passes the test of kind and fails
  // the test of range.
  const Value big = std::numeric_limits<std::uint64_t>::max();
  // The rules choose the error kind while the wording stays the same. Without rules a wrong kind
  // is kType and a number out of range kInvalidValue; under kHostRules both become kHost. Note
  // that 2.0 is refused as a whole number: the stored kind decides, not the value.
  const Case cases[] = {
      {[] { orbisk::check_text(5, "file_path"); }, ErrorKind::kType, "file_path must be a text, not number 5"},
      {[] { orbisk::check_text(Value(), "send_email: the sender", kHostRules); }, ErrorKind::kHost,
       "send_email: the sender must be a text, not null"},
      {[] { orbisk::check_number("1", "base_unit"); }, ErrorKind::kType,
       "base_unit must be a number, not string \"1\""},
      {[] { orbisk::check_number(Value::object(), "max_loss"); }, ErrorKind::kType,
       "max_loss must be a number, not object {}"},
      {[] { orbisk::check_number(true, "click_at: x", kHostRules); }, ErrorKind::kHost,
       "click_at: x must be a number, not boolean true"},
      {[] { orbisk::check_whole(2.0, "level"); }, ErrorKind::kType, "level must be a whole number, not number 2.0"},
      {[] { orbisk::check_whole(Value(), "level"); }, ErrorKind::kType, "level must be a whole number, not null"},
      {[] { orbisk::check_whole("2", "level"); }, ErrorKind::kType, "level must be a whole number, not string \"2\""},
      {[&] { orbisk::check_whole(big, "level"); }, ErrorKind::kInvalidValue, "level 18446744073709551615 is too large"},
      {[&] { orbisk::check_whole(big, "dozen", kHostRules); }, ErrorKind::kHost,
       "dozen 18446744073709551615 is too large"},
      {[] { orbisk::check_list("0.1,1", "the answer of get_base_units"); }, ErrorKind::kType,
       "the answer of get_base_units must be a list, not string \"0.1,1\""},
      {[] { throw orbisk::wrong_kind("drovik_number_3", "a text, a number or true/false", Value::array({1})); },
       ErrorKind::kType, "drovik_number_3 must be a text, a number or true/false, not array [1]"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure by its expected message, as the lambdas have no name to print.
    SCOPED_TRACE(c.message);
    EXPECT_THAT(c.check, RaisesError(c.kind, c.message));
  }
}

// The text and list checks return a reference into the caller's Value, which the compared
// addresses prove. The result therefore lives only as long as that Value.
TEST(Check, TakesWhatItAsksFor) {
  const Value text = "Table 1", list = Value::array({1, 2});
  EXPECT_EQ(&orbisk::check_text(text, "table"), &text.get_ref<const std::string&>());
  EXPECT_EQ(&orbisk::check_list(list, "numbers"), &list);
  EXPECT_EQ(orbisk::check_number(2, "goal"), 2.0);
  EXPECT_EQ(orbisk::check_number(0.5, "goal"), 0.5);
  EXPECT_EQ(orbisk::check_whole(3, "level"), 3);
  // An unsigned number is taken as long as it fits: INT64_MAX itself still passes.
  EXPECT_EQ(orbisk::check_whole(Value(std::uint64_t{INT64_MAX}), "level"), INT64_MAX);
}

// A plug-in counts true and false as 1 and 0, as the host application's
// language does; the reference host takes them for no number.
TEST(Check, TruthValuesAreNumbersOnlyUnderThePluginsRules) {
  // The check_ calls name no rules and so show that the plug-in's are the default.
  EXPECT_EQ(orbisk::check_whole(true, "level"), 1);
  EXPECT_EQ(orbisk::check_number(false, "goal"), 0.0);
  EXPECT_EQ(orbisk::to_number(true, kPluginRules), 1.0);
  EXPECT_EQ(orbisk::to_number(true, kHostRules), std::nullopt);
  EXPECT_EQ(orbisk::to_whole(false, kHostRules), std::nullopt);
}

// The to_ forms return std::nullopt where the check_ forms throw. The largest unsigned number is
// no whole number here, yet to_number takes it, rounded to the nearest double; the literal it is
// compared with rounds the same way.
TEST(Check, ToFormsGiveNothingInsteadOfAnError) {
  EXPECT_EQ(orbisk::to_whole(2.0), std::nullopt);
  EXPECT_EQ(orbisk::to_whole(Value(std::numeric_limits<std::uint64_t>::max())), std::nullopt);
  EXPECT_EQ(orbisk::to_whole(-7), -7);
  EXPECT_EQ(orbisk::to_number("3"), std::nullopt);
  EXPECT_EQ(orbisk::to_number(Value(std::numeric_limits<std::uint64_t>::max())), 18446744073709551615.0);
}

}  // namespace
}  // namespace drovik::test
