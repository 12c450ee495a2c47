// Argument binding of the strategy's entry points, through the loaded
// plug-in exactly as a host calls it.
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orbisk/entry_points.h"
#include "orbisk/error.h"
#include "support/expect_error.h"
#include "support/test_host.h"

namespace drovik::test {
namespace {

using orbisk::Value;

class EntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override { plugin_ = load_test_plugin("Drovik", host_); }

  // Leaving out named passes an empty list, which counts as no named arguments.
  Value call(const std::string& name, Value positional, Value named = Value::array()) {
    return plugin_->call(name, positional, named);
  }

  // Declared before plugin_ so that it is destroyed after it: the plug-in was loaded with this
  // host and calls back into it.
  TestHost host_;
  std::unique_ptr<orbisk::Plugin> plugin_;
};

// One named argument as a two-element list. A list of pairs, unlike a map, can carry the same name
// twice or a name that is not a text, and the cases below use both.
Value pair(const Value& name, const Value& value) { return Value::array({name, value}); }

// Each message begins with the entry point's name, and the count in it agrees in number: "1 was
// given" but "0 were given".
TEST_F(EntryPointsTest, BindingFailuresNameTheEntryPointAndTheFault) {
  struct Case {
    const char* entry;
    Value positional, named;
    const char* message;
  };
  // Some messages depend on the order of the checks. With only diff named, nearest_level reports
  // that 0 were given, since only positional arguments are counted there. With 1 in place of
  // base_unit, diff is accepted and the second base_unit is the fault. A map in place of the list
  // of pairs is refused whole, even though its one name is valid.
  const Case cases[] = {
      {"get_numbers", Value::array(), Value::array(), "get_numbers() takes 1 argument but 0 were given"},
      {"get_numbers", {1, 2}, Value::array(), "get_numbers() takes 1 argument but 2 were given"},
      {"get_numbers", Value::array(), Value::array({pair("dozen", 1)}),
       "get_numbers() takes its argument by position only, not by name (got \"dozen\")"},
      {"process_data", Value::array(), Value::array({pair("data", Value::object())}),
       "process_data() takes its argument by position only, not by name (got \"data\")"},
      {"bet_amount_per_level", {1}, Value::array(), "bet_amount_per_level() takes 2 arguments but 1 was given"},
      {"nearest_level", {1, 10, 3}, Value::array(), "nearest_level() takes 2 arguments but 3 were given"},
      {"nearest_level", {1}, Value::array(), "nearest_level() takes 2 arguments but 1 was given"},
      {"nearest_level", {1}, Value::array({pair("diff", 10), pair("base_unit", 1)}),
       "nearest_level() got multiple values for argument 'base_unit'"},
      {"nearest_level", {1}, Value::array({pair("diff", 10), pair("limit", 5)}),
       "nearest_level() got an unexpected argument 'limit'"},
      {"nearest_level", {1}, Value::array({pair(5, 10)}), "nearest_level() argument names must be texts, got 5"},
      {"nearest_level", Value::array(), Value::array({pair("diff", 10)}),
       "nearest_level() takes 2 arguments but 0 were given"},
      {"nearest_level", {1}, Value::object({{"diff", 10}}),
       "nearest_level() needs its named arguments as a list of (name, value) pairs, not {\"diff\":10}"},
      {"randomize_numbers", Value::array(), Value::array({pair("first_dozen_bet", 1), pair("first_dozen_bet", 2)}),
       "randomize_numbers() got multiple values for argument 'first_dozen_bet'"},
  };
  // The matcher makes the call itself, so the lambda must not be run before it is handed over.
  for (const Case& c : cases)
    EXPECT_THAT([&] { call(c.entry, c.positional, c.named); }, RaisesError(orbisk::ErrorKind::kArgument, c.message))
        << c.entry << " " << c.positional;
}

// A host's operations are bound by the same binder; their failures are host
// errors in the host's own wording, and named values may come as a map.
TEST(HostOperationBinding, FailuresAreHostErrorsNamingTheOperation) {
  const std::vector<const char*> casino_table = {"casino", "table"}, none = {};
  // Three signatures for the three situations: two values by position only, the same two by
  // position or name, and none at all.
  const orbisk::Signature mute{"mute", casino_table, orbisk::Binding::kPositionOnly, orbisk::Callee::kHostOperation};
  const orbisk::Signature named{"open", casino_table, orbisk::Binding::kPositionOrName, orbisk::Callee::kHostOperation};
  const orbisk::Signature speak{"speak_message", none, orbisk::Binding::kPositionOnly, orbisk::Callee::kHostOperation};
  struct Case {
    // A reference to one of the signatures above, which outlive the table.
    const orbisk::Signature& sig;
    Value positional, named;
    const char* message;
  };
  // A null named value and an empty map both count as no named values, so the first and third
  // cases fail on the number of values alone. Unlike an entry point's message, this one lists the
  // parameters where there are some: "mute takes 2 values (casino, table), not 1".
  const Case cases[] = {
      {mute, {"Demo"}, Value::object(), "mute takes 2 values (casino, table), not 1"},
      {mute, {"Demo", "Table 1"}, Value::object({{"loud", false}}), "mute takes no named values"},
      {speak, {1}, Value(), "speak_message takes 0 values, not 1"},
      {named, {"Demo"}, Value::object({{"seat", 1}}), "open got an unexpected argument 'seat'"},
      {named, {"Demo"}, Value::object({{"casino", "Demo"}}), "open got multiple values for argument 'casino'"},
  };
  for (const Case& c : cases)
    EXPECT_THAT([&] { orbisk::bind_arguments(c.sig, c.positional, c.named); },
                RaisesError(orbisk::ErrorKind::kHost, c.message));
  // The bound values come back in the signature's order whichever way they were given: "Demo" by
  // position fills casino, and the named table follows it.
  EXPECT_EQ(orbisk::bind_arguments(named, {"Demo"}, Value::object({{"table", "Table 1"}})),
            orbisk::Args({"Demo", "Table 1"}));
}

TEST_F(EntryPointsTest, BindingHappensBeforeAnyWork) {
  // randomize_numbers draws from the host's random source: a binding error
  // must come before the first draw.
  host_.fail_random = true;
  // Three values for two parameters. Had the work begun first, the failing random source would
  // have been met and draws would no longer be 0.
  EXPECT_THAT([&] { call("randomize_numbers", {1, 3, 2}); }, RaisesError(orbisk::ErrorKind::kArgument));
  EXPECT_EQ(host_.draws, 0u);
}

// The names are given in the reverse of the parameter order, level before base_unit, and still
// reach the right places: 28, the same as for {1, 2}.
TEST_F(EntryPointsTest, NamedAndPositionalBindTheSame) {
  EXPECT_EQ(call("bet_amount_per_level", {1, 2}), Value(28));
  EXPECT_EQ(call("bet_amount_per_level", Value::array(), Value::array({pair("level", 2), pair("base_unit", 1)})),
            Value(28));
  EXPECT_EQ(call("nearest_level", {1}, Value::array({pair("diff", 120)})), call("nearest_level", {1, 120}));
}

TEST(ValueText, RefusesWhatCannotBeAValue) {
  // 600 nested lists are well-formed JSON, so it is the depth that is refused; 500 levels, below,
  // are still read.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // 1e999 is valid JSON too, but beyond the range of a double; "[1," simply ends too soon.
  for (const std::string& text : {std::string("1e999"), std::string("[1,"), deep}) {
    EXPECT_THAT([&] { orbisk::from_json_text(text); }, RaisesError(orbisk::ErrorKind::kJson)) << text.substr(0, 20);
  }
  EXPECT_EQ(orbisk::from_json_text(std::string(500, '[') + std::string(500, ']')).size(), 1u);
  // A description is cut for use in messages: a text of 300 characters comes out as 203.
  EXPECT_EQ(orbisk::describe(Value(std::string(300, 'x'))).size(), 203u);
}

// The message names the plug-in as well as the entry point asked for.
TEST_F(EntryPointsTest, UnknownEntryPointIsAnArgumentError) {
  EXPECT_THAT([&] { call("no_such_entry", Value::array()); },
              RaisesError(orbisk::ErrorKind::kArgument, "Drovik has no entry point 'no_such_entry'"));
}

// The whole list is compared, so adding, removing or moving an entry point in the table means
// changing this list too.
TEST_F(EntryPointsTest, RegistersTheEntryPointsInTableOrder) {
  EXPECT_EQ(plugin_->entry_points(),
            (std::vector<std::string>{"get_numbers", "generate_sequence", "bet_amount_per_level", "profit_per_level",
                                      "nearest_level", "randomize_numbers", "read_data_from_file", "process_data",
                                      "Drovik_Strategy", "Drovik_Simulator", "Drovik_Percentage",
                                      "Drovik_Optimal_Base_Unit", "Drovik_Exact_Percentage", "Drovik_Exact_Analysis",
                                      "Drovik_Exact_Live_Analysis"}));
}

// The example calls at the top of strategy/Drovik.cpp, "NAME(ARGS) -> ANSWER",
// those whose answer is JSON: a number written with "..." at its end stands
// for the numbers whose digits start so.
struct CommentExample {
  // line keeps the comment as written, for naming a failing example; args is the text between the
  // brackets, not yet parsed.
  std::string line, name, args, answer;
};

std::vector<CommentExample> examples_in_the_entry_table_comment() {
  std::ifstream in(std::string(ORBISK_TEST_SOURCE_DIR) + "/strategy/Drovik.cpp");
  // The three groups are the name, the arguments and the answer. The argument group is greedy and
  // reaches to the last bracket that an arrow follows, so arguments may contain brackets
  // themselves.
  const std::regex example(R"(^//\s+(\w+)\((.*)\)\s+->\s+(.+)$)");
  std::vector<CommentExample> found;
  // Stops at the first line that does not begin with "//", so only the comment block at the very
  // top of the file is read. A file that cannot be opened gives no examples at all, which the
  // count at the end of the test turns into a failure.
  for (std::string line; std::getline(in, line) && line.rfind("//", 0) == 0;) {
    std::smatch m;
    if (std::regex_match(line, m, example)) found.push_back({line, m[1], m[2], m[3]});
  }
  return found;
}

TEST_F(EntryPointsTest, TheExamplesOfTheEntryTableHold) {
  int run = 0;
  for (const CommentExample& e : examples_in_the_entry_table_comment()) {
    const bool prefix = e.answer.ends_with("...");
    // Takes off the three dots: an answer written as 1.25... would leave 1.25, which is still JSON
    // and parses as a number.
    const std::string answer = prefix ? e.answer.substr(0, e.answer.size() - 3) : e.answer;
    Value expected;
    // Parsing is how an answer in JSON is told from one in words; what does not parse is passed
    // over and not counted.
    try {
      expected = orbisk::from_json_text(answer);
    } catch (const orbisk::Error&) {
      continue;  // an answer in words
    }
    SCOPED_TRACE(e.line);
    // Putting brackets round the argument text makes it a JSON list, so "1, 2" becomes the two
    // positional arguments [1, 2] and empty brackets become an empty list.
    const Value got = call(e.name, orbisk::from_json_text("[" + e.args + "]"));
    if (prefix) {
      EXPECT_TRUE(got.is_number());
      // Compared as text, because the example gives only the first digits: the printed result has
      // to begin with them.
      EXPECT_EQ(orbisk::to_json_text(got).rfind(answer, 0), 0u) << orbisk::to_json_text(got);
    } else {
      EXPECT_EQ(got, expected);
    }
    ++run;
  }
  // Without a least number the test would pass with nothing checked, for example after a change in
  // how the examples are written.
  EXPECT_GE(run, 6);
}

}  // namespace
}  // namespace drovik::test
