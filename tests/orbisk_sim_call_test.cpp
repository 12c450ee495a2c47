// orbisk-sim call, end to end: what a user types and what comes back.
#include <gtest/gtest.h>

#include "support/run_command.h"

namespace drovik::testing {
namespace {

// Each case is one command line and the exact bytes expected on standard output, closing newline
// included. Status, output and error text are checked together, so a warning on stderr fails a
// case even when the answer is right.
TEST(OrbiskSimCall, PrintsTheResultAsOneJsonLine) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // A parameter may be given by position or as name=value, in either order: "1" "2" and "level=2"
  // "base_unit=1" both print 28. The kind of number shows in the text: the profit prints as 39.0
  // even for whole arguments, and half the base unit gives half of it, 19.5. The quoted "1" is a
  // JSON text, not a number, and get_numbers answers it with null and status 0, not with an error.
  const Case cases[] = {
      {{"call", "bet_amount_per_level", "1", "2"}, "28\n"},
      {{"call", "bet_amount_per_level", "level=2", "base_unit=1"}, "28\n"},
      {{"call", "profit_per_level", "1", "1"}, "39.0\n"},
      {{"call", "profit_per_level", "0.5", "level=1"}, "19.5\n"},
      {{"call", "get_numbers", "2.0"}, "[13,14,15,16,17,18,19,20,21,22,23,24]\n"},
      {{"call", "get_numbers", "\"1\""}, "null\n"},
      {{"call", "get_numbers", "-1"}, "null\n"},
      {{"call", "generate_sequence", "3"}, "[2,8,24,64]\n"},

  };
  for (const Case& c : cases) {
    CommandResult r = run_sim(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err, "");
  }
}

// A call that is understood but fails gives status 1, nothing on stdout and one line of the form
// "kind error: message" on stderr.
TEST(OrbiskSimCall, FailuresPrintKindAndMessageWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  // In the first case the positional 1 already fills base_unit, so base_unit=1 is a second value
  // for it.
  const Case cases[] = {
      {{"call", "nearest_level", "1", "diff=10", "base_unit=1"},
       "argument error: nearest_level() got multiple values for argument 'base_unit'\n"},
      {{"call", "bet_amount_per_level", "1"}, "argument error: bet_amount_per_level() takes 2 arguments but 1 was given\n"},
      {{"call", "randomize_numbers", "1", "1"}, "invalid-value error: The two dozen bets must be different.\n"},
      {{"call", "bet_amount_per_level", "1", "2.0"}, "type error: level must be a whole number, not number 2.0\n"},
      {{"call", "--plugin", "Nowhere", "get_numbers", "1"}, nullptr},
  };
  for (const Case& c : cases) {
    CommandResult r = run_sim(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.out, "");
    // A null err marks the missing plug-in, whose message goes on with the places searched. Those
    // depend on the machine, so only its beginning is compared.
    if (c.err)
      EXPECT_EQ(r.err, c.err);
    else
      EXPECT_EQ(r.err.rfind("file error: plug-in 'Nowhere' not found (looked for ", 0), 0u) << r.err;
  }
}

TEST(OrbiskSimCall, JsonListsAndMapsAreOneArgumentEach) {
  // The list is bound whole to first_dozen_bet, which then fails the range check.
  CommandResult list = run_sim({"call", "randomize_numbers", "[1,3]", "2"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.err, "invalid-value error: Each dozen bet must be 1, 2, or 3.\n");
  // The map arrives as one argument: drovik_number_1 lands at index 3 of the answer as the text it
  // was, and the unknown key x does not fail the call. Only the start of the list is compared.
  CommandResult map = run_sim({"call", "process_data", "{\"drovik_number_1\": \"5\", \"x\": [1,2]}"});
  EXPECT_EQ(map.status, 0) << map.err;
  EXPECT_EQ(map.out.rfind("[null,null,null,\"5\",null", 0), 0u) << map.out;
}

// Status 2 is kept apart from the 1 of a failed call: here no entry point is named, an argument is
// not JSON, the seed is no number, the wheel holds 99, or the command is unknown.
TEST(OrbiskSimCall, WrongUseOfTheCommandLineExitsWithTwo) {
  // The first list spells out its type because the loop deduces the element type from it; the bare
  // braces after it could not be deduced alone.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"call"}, {"call", "get_numbers", "not json"}, {"--seed", "x", "call", "get_numbers", "1"},
        {"--wheel", "1,99", "call", "get_numbers", "1"}, {"nonsense"}}) {
    CommandResult r = run_sim(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(r.err, "");
  }
}

TEST(OrbiskSimCall, HelpIsThere) {
  CommandResult r = run_sim({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("call"), std::string::npos);
  EXPECT_NE(r.out.find("--seed"), std::string::npos);
}

// The status check matters to the comparison: two failed runs with empty output would also be
// equal.
TEST(OrbiskSimCall, SeedRepeatsTheRandomSource) {
  CommandResult a = run_sim({"--seed", "5", "call", "randomize_numbers", "1", "3"});
  CommandResult b = run_sim({"--seed", "5", "call", "randomize_numbers", "1", "3"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace drovik::testing
