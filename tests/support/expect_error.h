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
#include <type_traits>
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

  // gmock asks a matcher twice when a check fails: once for the verdict
  // and once more for the explanation. The callable runs only the first
  // time; a mismatch keeps what it did for the explanation that follows, so
  // that a failing check does not play the code under test twice.
  template <typename Fn>
  bool MatchAndExplain(const Fn& fn, testing::MatchResultListener* listener) const {
    const void* key = nullptr;  // a plain function has no state to play twice
    if constexpr (!std::is_function_v<Fn>) key = &fn;
    Outcome outcome;
    if (listener->IsInterested() && key && cached_for_ == key) {
      outcome = std::move(cached_);
      cached_for_ = nullptr;
    } else {
      outcome = run(fn);
    }
    const bool matches = explain(outcome, listener);
    if (!matches && !listener->IsInterested() && key) {
      cached_ = outcome;
      cached_for_ = key;
    }
    return matches;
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
  // What running the callable did.
  struct Outcome {
    enum { kNothing, kError, kOtherException, kUnknown } raised = kNothing;
    orbisk::ErrorKind kind{};
    std::string text;  // the error's message, or the other exception's what()
    std::string whole;  // the error as "KIND: MESSAGE"
  };

  template <typename Fn>
  static Outcome run(const Fn& fn) {
    Outcome o;
    try {
      fn();
    } catch (const orbisk::Error& e) {
      o.raised = Outcome::kError;
      o.kind = e.kind();
      o.text = e.what();
      o.whole = e.to_string();
    } catch (const std::exception& e) {
      o.raised = Outcome::kOtherException;
      o.text = e.what();
    } catch (...) {
      o.raised = Outcome::kUnknown;
    }
    return o;
  }

  bool explain(const Outcome& o, testing::MatchResultListener* listener) const {
    switch (o.raised) {
      case Outcome::kNothing:
        *listener << "raises nothing";
        return false;
      case Outcome::kOtherException:
        *listener << "raises an exception that is no orbisk::Error: " << testing::PrintToString(o.text);
        return false;
      case Outcome::kUnknown:
        *listener << "raises something that is no std::exception";
        return false;
      case Outcome::kError:
        break;
    }
    *listener << "raises " << testing::PrintToString(o.whole);
    testing::StringMatchResultListener why;
    const bool message_matches = message_.MatchAndExplain(o.text, &why);
    if (o.kind != kind_) *listener << ", not a " << orbisk::kind_name(kind_);
    if (!message_matches && !why.str().empty()) *listener << ", whose message " << why.str();
    return o.kind == kind_ && message_matches;
  }

  orbisk::ErrorKind kind_;
  testing::Matcher<const std::string&> message_;
  mutable Outcome cached_;
  mutable const void* cached_for_ = nullptr;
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
