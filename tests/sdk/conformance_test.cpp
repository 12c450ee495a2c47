// The conformance check a host's developer runs (the plug-in
// Orbisk_Conformance): the reference host passes it; a host that lacks an
// operation, fails one or answers one with the wrong kind is named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orbisk/host_operations.h"
#include "support/run_command.h"
#include "support/test_host.h"

namespace drovik::test {
namespace {

using orbisk::Value;

// The report's entry for `operation`.
Value entry_of(const Value& report, const std::string& operation) {
  for (const Value& e : report.at("operations"))
    if (e.at("operation") == operation) return e;
  // An operation the report does not mention gives a null Value.
  return Value();
}

// Goes through the command line, so the host under check is the simulator's own.
TEST(Conformance, TheReferenceHostPassesAndAnswersEveryOperationThatOnlyAnswers) {
  CommandResult r = run_sim({"call", "--plugin", "Orbisk_Conformance", "check_host"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Value report = orbisk::from_json_text(r.out);
  EXPECT_EQ(report.at("passed"), true) << r.out;
  EXPECT_EQ(report.at("problems"), 0);
  // Compares the report with the SDK's table, so an operation added there but left out of the
  // report fails here.
  ASSERT_EQ(report.at("operations").size(), std::size(orbisk::kHostOperations));
  for (const orbisk::HostOperation& op : orbisk::kHostOperations) {
    const Value e = entry_of(report, op.qualified_name());
    // Operations without an effect are really called and must answer; the others are only looked
    // up in the host's list, since calling them would act on the host.
    const bool called = op.effect == orbisk::Effect::kNone;
    EXPECT_EQ(e.value("status", ""), called ? "answers" : "offered") << op.qualified_name() << ": " << e;
  }
  // It hands out its own wheel too, and both ways are drawn from.
  EXPECT_EQ(entry_of(report, "Percentages.spin_wheel").at("answer").size(), 2u);
}

// A host of the SDK's C++ side that answers the simulation's operations and
// lists what it offers; each case takes something away or spoils it.
class CheckedHost : public TestHost {
 public:
  // Qualified names such as "Orbisk.click_at_double"; a case edits this list to hide an operation
  // while the host's code for it stays.
  std::vector<std::string> offered;
  std::optional<Value> format_time_answer;  // spoils format_time
  bool fail_base_units = false;
  // When set, the wheel is drawn from in two ways and the report's answer holds both outcomes: 17
  // from wheel and 37 from here give [17,37].
  std::optional<std::int64_t> own_wheel_outcome;  // offers the host's own wheel, always giving this

  // Starts as a host that passes: it lists each operation that is looked up by name and holds a
  // hundred outcomes of 17, a valid number on the wheel.
  CheckedHost() {
    for (const orbisk::HostOperation& op : orbisk::kHostOperations)
      if (op.by_name()) offered.push_back(op.qualified_name());
    wheel.assign(100, 17);
  }
  std::optional<std::vector<std::string>> operations() const override { return offered; }
  OwnWheel own_wheel() override {
    // An empty OwnWheel means that the host has none of its own.
    if (!own_wheel_outcome) return {};
    // The lambda captures nothing, so it can serve as a plain function; the host reaches it
    // through self, and must therefore outlive the plug-in that holds it.
    return {[](void* self, orbisk_reply*) { return *static_cast<CheckedHost*>(self)->own_wheel_outcome; }, this};
  }
  // Answers the few operations that need a plausible value and leaves the rest to TestHost, so a
  // case spoils one answer without touching the others.
  Value orbisk(std::string_view op, const Value& args, const Value& kwargs) override {
    if (op == ORBISK_OP_FORMAT_TIME) return format_time_answer.value_or(Value("1:02:05"));
    if (op == ORBISK_OP_GET_BASE_UNITS) {
      // The text thrown here comes back in the report's detail as "host error: no base units
      // today".
      if (fail_base_units) throw TestHostFailure("no base units today");
      return Value::array({1, 2});
    }
    if (op == ORBISK_OP_FIND_BEST_COMBINATION) return Value::array({Value::array({5, 1}), Value::array({2.5, 1})});
    return TestHost::orbisk(op, args, kwargs);
  }
};

// Loads the plug-in afresh for the given host, so nothing carries over from one case to the next.
Value check(CheckedHost& host) {
  auto plugin = load_test_plugin("Orbisk_Conformance", host);
  return plugin->call("check_host", Value::array());
}

TEST(Conformance, AHostThatLacksFailsOrSpoilsAnOperationIsNamed) {
  struct Case {
    const char* what;
    // Changes a sound host in one respect before the plug-in is loaded and the check runs.
    void (*spoil)(CheckedHost&);
    const char* operation;
    const char* status;
    const char* detail;  // a part of it
  };
  const Case cases[] = {
      {"nothing", [](CheckedHost&) {}, "", "", ""},
      {"an operation it does not list",
       [](CheckedHost& h) { std::erase(h.offered, std::string("Orbisk." ORBISK_OP_CLICK_AT_DOUBLE)); },
       "Orbisk.click_at_double", "missing", ""},
      {"an operation it lists under another name",
       [](CheckedHost& h) {
         // The misspelt name takes the place of the right one. The result is a single problem, the
         // missing format_time: the unknown extra name is not counted as another.
         std::erase(h.offered, std::string("Orbisk." ORBISK_OP_FORMAT_TIME));
         h.offered.push_back("Orbisk.format_tiem");
       },
       "Orbisk.format_time", "missing", ""},
      {"an operation that fails", [](CheckedHost& h) { h.fail_base_units = true; }, "Orbisk.get_base_units", "fails",
       "host error: no base units today"},
      {"an answer of the wrong kind", [](CheckedHost& h) { h.format_time_answer = Value(3725); }, "Orbisk.format_time",
       "wrong kind", "answered 3725, not a text"},
      {"a module it lacks", [](CheckedHost& h) { h.module_bits &= ~ORBISK_MODULE_CALENDAR; }, "calendar.today",
       "missing", "the host does not provide the module calendar"},
      {"an outcome off the wheel", [](CheckedHost& h) { h.wheel.assign(100, 37); }, "Percentages.spin_wheel",
       "wrong kind", "answered 37, not a whole number 0 to 36"},
      {"an outcome off the wheel from its own wheel", [](CheckedHost& h) { h.own_wheel_outcome = 37; },
       "Percentages.spin_wheel", "wrong kind", "answered [17,37], not a whole number 0 to 36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckedHost host;
    c.spoil(host);
    const Value report = check(host);
    // The empty operation marks the unspoiled host, which must pass; it shows that the failures in
    // the other cases come from the spoiling alone.
    if (std::string(c.operation).empty()) {
      EXPECT_EQ(report.at("passed"), true) << report.dump(1);
      continue;
    }
    EXPECT_EQ(report.at("passed"), false);
    // Exactly one problem: a fault in one operation must not spread to the entries of the others.
    EXPECT_EQ(report.at("problems"), 1) << report.dump(1);
    const Value e = entry_of(report, c.operation);
    EXPECT_EQ(e.value("status", ""), c.status) << e;
    EXPECT_THAT(e.value("detail", ""), ::testing::HasSubstr(c.detail));
  }
}

// Here the host gives no list at all, unlike one whose list lacks a name. The status is then "not
// said" in place of "missing", and the check still does not pass.
TEST(Conformance, AHostThatDoesNotListItsOperationsCannotPass) {
  TestHost host;  // offers the modules, lists nothing
  // The wheel needs outcomes to draw from, or spinning it would add a failure of its own.
  host.wheel.assign(10, 3);
  auto plugin = load_test_plugin("Orbisk_Conformance", host);
  const Value report = plugin->call("check_host", Value::array());
  EXPECT_EQ(report.at("passed"), false);
  EXPECT_EQ(entry_of(report, "Orbisk.click_at").value("status", ""), "not said");
}

}  // namespace
}  // namespace drovik::test
