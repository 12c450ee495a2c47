// A gmock matcher for a failure: the kind of the orbisk::Error a callable
// raises and its message.
//
//   EXPECT_THAT([&] { f(); }, RaisesError(ErrorKind::kType, "exact message"));
//   EXPECT_THAT([&] { f(); }, RaisesError(ErrorKind::kFile, HasSubstr("cannot read")));
//   EXPECT_THAT([&] { f(); }, RaisesError(ErrorKind::kJson));  // any message
//
// EXPECT_THAT stands at the caller, so a failure names the caller's line; it
// says what was raised instead: nothing, an error of another kind or with
// another message (both shown), or an exception that is no orbisk::Error.
#ifndef DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_
#define DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_

#include <gmock/gmock.h>

#include <exception>
#include <ostream>
#include <string>
#include <utility>

#include "orbisk/error.h"

namespace orbisk {

// Lets GoogleTest print a kind by its name ("type error") in a failed check.
inline void PrintTo(ErrorKind kind, std::ostream* os) { *os << kind_name(kind); }

}  // namespace orbisk

namespace drovik::test {

class RaisesErrorMatcher {
 public:
  RaisesErrorMatcher(orbisk::ErrorKind kind, testing::Matcher<const std::string&> message)
      : kind_(kind), message_(std::move(message)) {}

  template <typename Fn>
  bool MatchAndExplain(const Fn& fn, testing::MatchResultListener* listener) const {
    try {
      fn();
    } catch (const orbisk::Error& e) {
      *listener << "raises " << testing::PrintToString(e.to_string());
      const std::string message = e.what();
      testing::StringMatchResultListener why;
      const bool message_matches = message_.MatchAndExplain(message, &why);
      if (e.kind() != kind_) *listener << ", not a " << orbisk::kind_name(kind_);
      if (!message_matches && !why.str().empty()) *listener << ", whose message " << why.str();
      return e.kind() == kind_ && message_matches;
    } catch (const std::exception& e) {
      *listener << "raises an exception that is no orbisk::Error: " << testing::PrintToString(std::string(e.what()));
      return false;
    } catch (...) {
      *listener << "raises something that is no std::exception";
      return false;
    }
    *listener << "raises nothing";
    return false;
  }

  void DescribeTo(std::ostream* os) const {
    *os << "raises a " << orbisk::kind_name(kind_) << " whose message ";
    message_.DescribeTo(os);
  }

  void DescribeNegationTo(std::ostream* os) const {
    *os << "does not raise a " << orbisk::kind_name(kind_) << " whose message ";
    message_.DescribeTo(os);
  }

 private:
  orbisk::ErrorKind kind_;
  testing::Matcher<const std::string&> message_;
};

// Matches a callable that raises an orbisk::Error of `kind` whose message
// matches `message`: a text (compared whole) or a string matcher.
template <typename MessageMatcher>
testing::PolymorphicMatcher<RaisesErrorMatcher> RaisesError(orbisk::ErrorKind kind, MessageMatcher&& message) {
  return testing::MakePolymorphicMatcher(
      RaisesErrorMatcher(kind, testing::SafeMatcherCast<const std::string&>(std::forward<MessageMatcher>(message))));
}

// Matches a callable that raises an orbisk::Error of `kind`, whatever its message.
inline testing::PolymorphicMatcher<RaisesErrorMatcher> RaisesError(orbisk::ErrorKind kind) {
  return RaisesError(kind, testing::A<const std::string&>());
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_EXPECT_ERROR_H_
