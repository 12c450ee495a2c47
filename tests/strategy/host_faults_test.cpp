// Host failures at chosen operations, in the live run, the simulator, the
// success percentage and the optimal base unit, in process and through the
// real plug-in boundary: the host's own exception reaches the caller with
// its type and message, no host operation after it is made, the settings
// file is left as the run had it at that point, and the next call works.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "live_run/live_run.h"
#include "orbisk/error.h"
#include "settings/resolution.h"
#include "simulation/simulator.h"
#include "support/fake_host.h"
#include "support/portable.h"
#include "support/test_host.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;
using orbisk::Value;
using test::FakeHost;
using test::HostFault;
using Lines = std::vector<std::string>;
using ::testing::ThrowsMessage;

// The trace of `host` from its first recorded call up to, not including,
// the nth call of `op` (all of it when there are fewer).
Lines trace_before(const FakeHost& host, const std::string& op, int nth) {
  Lines out;
  int seen = 0;
  for (const Value& call : host.calls) {
    if (call["op"] == op && ++seen == nth) break;
    out.push_back(orbisk::to_json_text(call));
  }
  return out;
}

const char* const kKexSettings = R"({"option_menu_drovik_style": "Drovik KEX Style", "theme": "dark"})";

// ---- the live run, its settings from the settings file ----

class LiveRunFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("APPDATA")) old_appdata_ = old;
    dir_ = test::make_temp_dir("drovik_faults_");
    test::set_env("APPDATA", dir_.string().c_str());
    test::unset_env("DROVIK_FROM_ADDR");
    file_ = dir_ / "Quillfen_Roulette" / "form_data.txt";
    fs::create_directories(file_.parent_path());
  }
  void TearDown() override {
    if (old_appdata_) {
      test::set_env("APPDATA", old_appdata_->c_str());
    } else {
      test::unset_env("APPDATA");
    }
    fs::remove_all(dir_);
  }
  void write(const std::string& text) { std::ofstream(file_, std::ios::trunc | std::ios::binary) << text; }
  std::string content() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // One run with the settings from the file: KEX style, base unit 1,
  // balance 100, goal 30; the outcome 1 wins at once (139).
  void run(FakeHost& host) {
    write(kKexSettings);
    host.wheel = {1};
    play_live_run(host, args_);
  }

  std::optional<std::string> old_appdata_;
  fs::path dir_, file_;
  RunArguments args_{"Demo", "Table 1", "USD", 1, 100, 30, 1000, 0, "user@example.com", "v2", false};
};

TEST_F(LiveRunFaultTest, FailureAfterTheHandOverStopsTheRunWithTheSettingsConsumed) {
  FakeHost reference;
  run(reference);
  ASSERT_EQ(reference.calls.back()["op"], "send_email");
  const Lines full = reference.trace_lines();
  struct Case {
    const char* op;
    int nth;
    const char* last_op;  // the last operation made before the failing one
  };
  const Case cases[] = {
      {"max_bets", 1, nullptr},                     // the first operation of the run
      {"click_on_number", 2, "click_at_base_unit"},  // in the middle of the first placement
      {"result_check", 1, "can_I_bet"},
      {"send_email", 1, "save_data"},               // the last of the reports
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    FakeHost host;
    host.fail_at(c.op, c.nth, std::string(c.op) + " broke");
    EXPECT_THAT([&] { run(host); }, ThrowsMessage<HostFault>(std::string(c.op) + " broke"));
    EXPECT_EQ(content(), "");  // the hand-over came first: the settings are consumed
    // Everything up to the failing operation as in a run without faults,
    // nothing after it.
    EXPECT_EQ(host.trace_lines(), trace_before(reference, c.op, c.nth));
    if (c.last_op) {
      ASSERT_FALSE(host.calls.empty());
      EXPECT_EQ(host.calls.back()["op"], c.last_op);
    } else {
      EXPECT_TRUE(host.calls.empty());
    }
    // The next run, on the same host, plays as if nothing had happened.
    std::size_t from = host.calls.size();
    run(host);
    EXPECT_EQ(host.trace_lines(from), full);
    EXPECT_EQ(content(), "");
  }
}

// The wall clock is read before the settings are taken.
class StoppedClockHost : public FakeHost {
 public:
  bool stopped = true;
  double now() override {
    if (stopped) {
      stopped = false;
      throw HostFault("clock stopped");
    }
    return FakeHost::now();
  }
};

TEST_F(LiveRunFaultTest, FailureBeforeTheHandOverLeavesTheSettingsInTheFile) {
  StoppedClockHost host;
  write(kKexSettings);
  EXPECT_THAT([&] { play_live_run(host, args_); }, ThrowsMessage<HostFault>("clock stopped"));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(content(), kKexSettings);
  host.wheel = {1};
  play_live_run(host, args_);  // takes the settings left in the file
  EXPECT_EQ(content(), "");
  EXPECT_EQ(host.ops("save_data").at(0)["args"][0][7], "Won");
}

TEST_F(LiveRunFaultTest, GraphWindowFailureEndsTheRunBeforeAnyBet) {
  args_.live_stats = true;
  FakeHost host;
  host.fail_at("keep_alive", 1, "window closed");
  EXPECT_THAT([&] { run(host); }, ThrowsMessage<HostFault>("window closed"));
  EXPECT_EQ(host.op_names().back(), "update_graph");
  EXPECT_EQ(host.count("can_I_bet"), 0);
  EXPECT_EQ(content(), "");
}

// ---- limits the host cannot give ----

TEST(UnreadableLimitsTest, NotANumberTableLimitPlaysNoSpin) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> limits;
  };
  const Case cases[] = {{{nan, 1e9, 1e9, 1e9, 1e9, 1e9}}, {{1e9, 1e9, 1e9, 1e9, 1e9, nan}}};
  for (const Case& c : cases) {
    FakeHost host;
    host.limits = c.limits;
    host.wheel = {14, 14, 14};
    RunArguments args{"Demo", "Table 1", "USD", 1, 100, 30, 1000,
                      Value::array({"Drovik KEX Style", 1, 3, kex_numbers()}), "user@example.com", "v2", false};
    play_live_run(host, args);
    EXPECT_EQ(host.count("click_on_twelve"), 0);
    EXPECT_EQ(host.count("result_check"), 0);
    EXPECT_EQ(host.ops("save_data").at(0)["args"][0][7], "Tied");

    EXPECT_EQ(drovik_simulator(host, 1, 100, 30, 1000), Value("no"));
    EXPECT_EQ(host.spins_drawn, 0);
  }
}

// ---- simulated runs ----

TEST(SimulatorFaultTest, FailingLimitsStopTheRunBeforeItsFirstSpin) {
  FakeHost host;
  host.fail_at("max_bets", 1, "limits unavailable");
  host.wheel = {1, 1};
  EXPECT_THAT([&] { drovik_simulator(host, 1, 100, 50, 100); }, ThrowsMessage<HostFault>("limits unavailable"));
  EXPECT_EQ(host.spins_drawn, 0);
  EXPECT_EQ(host.count("spin_wheel"), 0);
  // 100 - 12 + 51 = 139, then 178: the goal of 150 is reached.
  EXPECT_EQ(drovik_simulator(host, 1, 100, 50, 100), Value("yes"));
  EXPECT_EQ(host.spins_drawn, 2);
  EXPECT_EQ(host.op_names(), (std::vector<std::string>{"max_bets", "spin_wheel", "spin_wheel"}));
}

TEST(SimulatorFaultTest, WheelFailingInTheMiddleOfARunEndsIt) {
  FakeHost host;
  host.wheel = {14, 14, 14};  // three losses; the fourth spin fails
  host.fail_at("spin_wheel", 4, "wheel jammed");
  EXPECT_THAT([&] { drovik_simulator(host, 1, 1000, 50, 5000); }, ThrowsMessage<HostFault>("wheel jammed"));
  EXPECT_EQ(host.spins_drawn, 4);
  EXPECT_EQ(host.count("spin_wheel"), 3);
  EXPECT_EQ(host.wheel, (std::deque<std::int64_t>{}));
  host.wheel = {1, 1};
  EXPECT_EQ(drovik_simulator(host, 1, 100, 50, 100), Value("yes"));
}

// Outcomes for the host's wheel: a fixed pseudo-random sequence.
std::function<std::int64_t()> pseudo_random_wheel() {
  auto state = std::make_shared<std::uint64_t>(88172645463325252ull);
  return [state] {
    *state ^= *state << 13;
    *state ^= *state >> 7;
    *state ^= *state << 17;
    return static_cast<std::int64_t>(*state % 37);
  };
}

TEST(PercentageFaultTest, WheelFailingInTheMiddleDiscardsTheRunsDone) {
  FakeHost host;
  host.spin_source = pseudo_random_wheel();
  host.fail_at("spin_wheel", 5000, "wheel jammed");
  ::testing::internal::CaptureStdout();
  EXPECT_THAT([&] { drovik_percentage(host, 1, 100, 50, 100, false); }, ThrowsMessage<HostFault>("wheel jammed"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Please wait while calculating the probability ...\n");
  EXPECT_EQ(host.spins_drawn, 5000);  // none after the failing one
  const int runs_started = host.max_bets_calls;
  EXPECT_GT(runs_started, 1);
  EXPECT_LT(runs_started, kRepetitions);

  host.record_spins = false;
  host.max_bets_calls = 0;
  ::testing::internal::CaptureStdout();
  Value percentage = drovik_percentage(host, 1, 100, 50, 100, true);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(percentage.is_number_float());
  EXPECT_GT(percentage.get<double>(), 0.0);
  EXPECT_LT(percentage.get<double>(), 100.0);
  EXPECT_EQ(host.max_bets_calls, kRepetitions);
}

TEST(OptimalBaseUnitFaultTest, FailingCandidatesLeaveOnlyTheWaitingMessage) {
  FakeHost host;
  host.fail_at("get_base_units", 1, "no table");
  host.base_units = Value::array({1, 2});
  host.spin_source = pseudo_random_wheel();
  host.record_spins = false;
  ::testing::internal::CaptureStdout();
  EXPECT_THAT([&] { drovik_optimal_base_unit(host, "Demo", "Table 1", "USD", 100, 50, 100); },
              ThrowsMessage<HostFault>("no table"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Please wait while calculating the optimal base unit ...\n");
  EXPECT_EQ(host.spins_drawn, 0);
  EXPECT_EQ(host.max_bets_calls, 0);

  ::testing::internal::CaptureStdout();
  Value best = drovik_optimal_base_unit(host, "Demo", "Table 1", "USD", 100, 50, 100);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(best.is_array());
  ASSERT_EQ(best.size(), 2u);
  EXPECT_TRUE(best[0] == Value(1) || best[0] == Value(2)) << best;
  EXPECT_EQ(host.max_bets_calls, 2 * kRepetitions);
}

// ---- through the real plug-in boundary ----

// A TestHost that also answers the table operations of a live run, never
// really sleeps, records the operations it is asked for, and fails the nth
// call of one of them with its own exception type.
class TableTestHost : public test::TestHost {
 public:
  std::vector<std::string> ops;
  std::deque<std::int64_t> results;  // answers of result_check
  std::string fail_op;
  int fail_nth = 0;

  Value orbisk(std::string_view op, const Value& args, const Value&) override {
    note(op);
    if (op == "is_light") return false;
    if (op == "can_I_bet" || op == "bet_time_closed") return true;
    if (op == "find_best_combination") return Value::array({Value::array({args.at(3), 1})});
    if (op == "format_time") return "1 s";
    if (op == "result_check") {
      std::int64_t r = results.front();
      results.pop_front();
      return r;
    }
    return Value();
  }
  std::size_t max_bets(const Value& casino, const Value& table, std::span<double> out) override {
    note("max_bets");
    return TestHost::max_bets(casino, table, out);
  }
  std::int64_t spin_wheel() override {
    note("spin_wheel");
    return TestHost::spin_wheel();
  }
  void sleep(double) override { note("sleep"); }

 private:
  void note(std::string_view op) {
    if (op == fail_op && --fail_nth == 0) throw test::TestHostFailure(std::string(op) + " broke");
    ops.emplace_back(op);
  }
};

Value live_run_args() {
  return Value::array({"Demo", "Table 1", "USD", 1, 100, 30, 1000,
                       Value::array({"Drovik KEX Style", 1, 3, kex_numbers()}), "user@example.com", "v2", false});
}

// The ops before the nth call of `op` in `all`.
std::vector<std::string> ops_before(const std::vector<std::string>& all, const std::string& op, int nth) {
  std::vector<std::string> out;
  for (const std::string& o : all) {
    if (o == op && --nth == 0) break;
    out.push_back(o);
  }
  return out;
}

TEST(PluginBoundaryFaultTest, LiveRunFailureReachesTheHostUnchanged) {
  TableTestHost reference;
  reference.results = {1};
  auto plugin = test::load_test_plugin("Drovik", reference);
  EXPECT_EQ(plugin->call("Drovik_Strategy", live_run_args()), Value());
  const std::vector<std::string> full = reference.ops;
  ASSERT_EQ(full.back(), "send_email");

  for (const char* op : {"max_bets", "click_on_number", "send_email"}) {
    SCOPED_TRACE(op);
    TableTestHost host;
    host.results = {1, 1};
    host.fail_op = op;
    host.fail_nth = std::string(op) == "click_on_number" ? 2 : 1;
    const int nth = host.fail_nth;
    auto p = test::load_test_plugin("Drovik", host);
    EXPECT_THAT([&] { p->call("Drovik_Strategy", live_run_args()); },
                ::testing::Throws<test::TestHostFailure>(::testing::AllOf(
                    ::testing::Property(&test::TestHostFailure::what, ::testing::StrEq(std::string(op) + " broke")),
                    ::testing::Field(&test::TestHostFailure::code, 42))));
    EXPECT_EQ(host.ops, ops_before(full, op, nth));
    host.ops.clear();
    EXPECT_EQ(p->call("Drovik_Strategy", live_run_args()), Value());
    EXPECT_EQ(host.ops, full);
  }
}

TEST(PluginBoundaryFaultTest, SimulatorFailuresReachTheHostUnchanged) {
  TableTestHost host;
  auto plugin = test::load_test_plugin("Drovik", host);
  const Value args = Value::array({1, 100, 50, 100});

  host.fail_op = "max_bets";
  host.fail_nth = 1;
  host.wheel = {1, 1};
  try {
    plugin->call("Drovik_Simulator", args);
    ADD_FAILURE() << "no failure";
  } catch (const test::TestHostFailure& e) {
    EXPECT_STREQ(e.what(), "max_bets broke");
    EXPECT_EQ(e.code, 42);
  }
  EXPECT_EQ(host.ops, std::vector<std::string>{});
  EXPECT_EQ(host.wheel.size(), 2u);

  host.wheel = {14};  // one loss, then the script runs out
  try {
    plugin->call("Drovik_Simulator", args);
    ADD_FAILURE() << "no failure";
  } catch (const test::TestHostFailure& e) {
    EXPECT_STREQ(e.what(), "wheel script exhausted");
  }
  EXPECT_EQ(host.ops, (std::vector<std::string>{"max_bets", "spin_wheel", "spin_wheel"}));

  host.ops.clear();
  host.wheel = {1, 1};
  EXPECT_EQ(plugin->call("Drovik_Simulator", args), Value("yes"));
  EXPECT_EQ(host.ops, (std::vector<std::string>{"max_bets", "spin_wheel", "spin_wheel"}));
}

}  // namespace
}  // namespace drovik
