// Tests of whole live runs against the fake host: the setup, the worked
// examples end to end, the run end and its reports, the sender address.
#include "live_run/live_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "live_run/placement.h"
#include "live_run/run_end.h"
#include "live_run/run_setup.h"
#include "live_run/sender_address.h"
#include "live_run/spin_loop.h"
#include "orbisk/error.h"
#include "settings/resolution.h"
#include "simulation/spin_step.h"
#include "support/expect_error.h"
#include "support/fake_host.h"
#include "support/kex_trace.h"
#include "support/sanitized.h"
#include "support/portable.h"
#include "support/table_host.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;
using orbisk::ErrorKind;
using orbisk::Value;
using Lines = std::vector<std::string>;

using test::RaisesError;
using ::testing::ThrowsMessage;

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      test::set_env(name, value);
    } else {
      test::unset_env(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      test::set_env(name_, old_->c_str());
    } else {
      test::unset_env(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

Value kex_settings() { return Value::array({"Drovik KEX Style", 1, 3, kex_numbers()}); }

class LiveRunTest : public ::testing::Test {
 protected:
  void run() { play_live_run(host_, args_); }
  // The outcome and the record handed to save_data.
  Value record() const { return host_.ops("save_data").at(0)["args"][0]; }
  // n trace lines from index `from` (fewer when the record is shorter).
  Lines lines(std::size_t from, std::size_t n) const {
    Lines all = host_.trace_lines(from);
    if (all.size() > n) all.resize(n);
    return all;
  }
  std::vector<std::string> results() const {
    std::vector<std::string> out;
    for (const auto& c : host_.ops("result_check")) out.push_back(orbisk::to_json_text(c["result"]));
    return out;
  }

  ScopedEnv from_addr_{"DROVIK_FROM_ADDR", nullptr};
  test::FakeHost host_;
  RunArguments args_{"Demo", "Table 1", "USD", 1, 100, 200, 1000, kex_settings(), "user@example.com", "v2", true};
};

// ---- the worked examples ----

TEST_F(LiveRunTest, KexExampleThreePassesWon) {
  args_.goal = 100;
  host_.wheel = {20, 5, 35};
  run();
  // The fake host's chips for the added numbers are reals (1.0, 2.0), and
  // the money booked follows the chips.
  const std::string email = R"({"op":"send_email","args":["Demo","Table 1","user@example.com","Won","USD",1,100,230.0,)"
                            R"(100,"1 s","KEX Drovik"],"kwargs":{"from_addr":")" +
                            default_sender_address() + "\"}}";
  EXPECT_EQ(host_.trace_lines(), test::joined({
      {R"({"op":"max_bets","args":["Demo","Table 1"]})"},
      test::kex_setup_after_max_bets(),
      // pass 1: a fresh layout of 12, result 20 (dozen 2) is lost
      test::kex_first_pass("v2"),
      {
        // pass 2: repeat, add 2 and 34, double: 28; result 5 returns its dozen
        R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
        R"({"op":"update_graph","args":["KEX Drovik",[0,1],[100,88],28.0]})",
        R"({"op":"keep_alive","args":[]})",
      },
      test::kex_repeat_layout("1.0", "88", 2, 34),
      {
        R"({"op":"bet_time_closed","args":["Demo","Table 1"],"result":true})",
        R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
        R"({"op":"result_check","args":["Demo","Table 1",1],"result":5})",
        // pass 3: 64 with 3 and 35 added; 35 wins: 26 + 144 + 60 = 230
        R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
        R"({"op":"update_graph","args":["KEX Drovik",[0,1,2],[100,88,90.0],64.0]})",
        R"({"op":"keep_alive","args":[]})",
      },
      test::kex_repeat_layout("2.0", "90.0", 3, 35),
      {
        R"({"op":"bet_time_closed","args":["Demo","Table 1"],"result":true})",
        R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
        R"({"op":"result_check","args":["Demo","Table 1",1],"result":35})",
        // the end: 230 >= 100 + 100
        R"({"op":"update_graph","args":["KEX Drovik",[0,1,2,3],[100,88,90.0,230.0],0]})",
        R"({"op":"keep_alive","args":[]})",
        R"({"op":"format_time","args":[1],"result":"1 s"})",
        R"({"op":"save_balance","args":[[0,1,2,3]]})",
        R"({"op":"save_balance","args":[[100,88,90.0,230.0]]})",
        R"({"op":"save_data","args":[["07/03/2025","Demo","KEX Drovik",1,100,100,230.0,"Won","1 s"]]})",
        email,
        R"({"op":"run","args":[]})",
      },
  }));
}

TEST_F(LiveRunTest, KexExampleStateAfterEachPass) {
  host_.wheel = {20, 5, 35};
  SpinState s = set_up_run(host_, args_);
  struct After {
    std::int64_t balance, losses, bet_dozen, bet_straight_up, bet_amount;
    const char* next_numbers;
    bool repeat, double_bets;
  };
  const After expected[] = {{88, 1, 10, 2, 28, "[2,34]", true, true},
                            {90, 2, 20, 4, 64, "[3,35]", true, true},
                            {230, 0, 5, 1, 12, "[0,1]", false, false}};
  for (const After& e : expected) {
    play_pass(host_, s);
    EXPECT_EQ(s.balance, Number(e.balance));
    EXPECT_EQ(s.losses, e.losses);
    EXPECT_EQ(s.bet_dozen, Number(e.bet_dozen));
    EXPECT_EQ(s.bet_straight_up, Number(e.bet_straight_up));
    EXPECT_EQ(s.bet_amount, Number(e.bet_amount));
    EXPECT_EQ(orbisk::to_json_text(s.straight_up_numbers), e.next_numbers);
    EXPECT_EQ(s.repeat, e.repeat);
    EXPECT_EQ(s.double_bets, e.double_bets);
  }
  EXPECT_EQ(s.initial_balance_1, Number(230));
}

TEST_F(LiveRunTest, RecoveryAfterFiveLossesAndAZero) {
  args_.max_loss = 2000;
  host_.wheel = {20, 20, 20, 20, 20, 0, 13};
  SpinState s = set_up_run(host_, args_);
  for (int i = 0; i < 6; ++i) play_pass(host_, s);
  EXPECT_EQ(orbisk::to_json_text(s.balances), "[100,88,60.0,-4.0,-148.0,-468.0]");
  EXPECT_EQ(s.balance, Number(-20));  // 12+28+64+144+320+704 staked, 36*32 back
  EXPECT_TRUE(s.conservative);
  EXPECT_FALSE(s.add_two_numbers);
  EXPECT_TRUE(s.repeat);
  EXPECT_FALSE(s.double_bets);
  EXPECT_EQ(s.losses, 2);  // nearest_level(1, 120) is 3
  EXPECT_EQ(s.bet_amount, Number(704)) << "the level-6 layout, which the repeat control puts down again";
  EXPECT_EQ(orbisk::to_json_text(s.straight_up_numbers), "[0,1,2,34,3,35]");
  EXPECT_EQ(s.bet_straight_up, Number(32));  // left at the level-6 stakes
  EXPECT_EQ(s.bet_dozen, Number(160));

  // The next spin re-places the level-6 layout with the repeat control
  // alone, and that layout is what is booked.
  std::size_t from = host_.calls.size();
  play_pass(host_, s);
  EXPECT_EQ(host_.trace_lines(from), (Lines{
      R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
      R"({"op":"update_graph","args":["KEX Drovik",[0,1,2,3,4,5,6],[100,88,60.0,-4.0,-148.0,-468.0,-20.0],704.0]})",
      R"({"op":"keep_alive","args":[]})",
      R"({"op":"click_at","args":[960.0,540.0]})",
      R"({"op":"sleep","args":[0.01]})",
      R"({"op":"click_at","args":[960.0,540.0]})",
      R"({"op":"click_at_repeat","args":["Demo","Table 1",100,"v2"]})",
      R"({"op":"sleep","args":[0.1]})",
      R"({"op":"sleep","args":[0.1]})",
      R"({"op":"bet_time_closed","args":["Demo","Table 1"],"result":true})",
      R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
      R"({"op":"result_check","args":["Demo","Table 1",1],"result":13})",
  }));
  EXPECT_EQ(s.balance, Number(-724));
}

TEST_F(LiveRunTest, DozenLimitStopsAfterTheFifthLoss) {
  host_.limits = {1e9, 1e9, 1e9, 1e9, 1e9, 100};
  args_.max_loss = 2000;
  host_.wheel = {20, 20, 20, 20, 20};
  run();
  EXPECT_EQ(results().size(), 5u);
  Lines tail = host_.trace_lines(host_.calls.size() - 8);
  EXPECT_EQ(tail[0],
            R"({"op":"update_graph","args":["KEX Drovik",[0,1,2,3,4,5],[100,88,60.0,-4.0,-148.0,-468.0],0]})");
  EXPECT_EQ(orbisk::to_json_text(record()),
            R"(["07/03/2025","Demo","KEX Drovik",1,100,200,-468.0,"Table Limit","2 s"])");
}

TEST_F(LiveRunTest, FirstStakeThatDoesNotFitEndsTied) {
  args_.max_loss = 10;  // 100 < 100 - 10 + 12
  run();
  EXPECT_EQ(host_.count("can_I_bet"), 0);
  EXPECT_EQ(lines(6, 5), (Lines{
      R"({"op":"update_graph","args":["KEX Drovik",[0],[100],0]})",
      R"({"op":"keep_alive","args":[]})",
      R"({"op":"format_time","args":[0],"result":"0 s"})",
      R"({"op":"save_balance","args":[[0]]})",
      R"({"op":"save_balance","args":[[100]]})",
  }));
  EXPECT_EQ(record()[7], "Tied");
}

TEST_F(LiveRunTest, GoalOfZeroOrLessIsWonBeforeAnySpin) {
  for (const Value& goal : {Value(0), Value(-5), Value(0.001)}) {
    host_.calls.clear();
    args_.goal = goal;
    run();
    EXPECT_EQ(host_.count("can_I_bet"), 0) << goal;
    EXPECT_EQ(record()[7], "Won") << goal;
  }
}

TEST_F(LiveRunTest, LossLimitEndsLostUnlessTheBalanceIsTheInitialOne) {
  args_.max_loss = 20;  // 88 < 80 + 28 after the first loss
  host_.wheel = {20};
  run();
  EXPECT_EQ(orbisk::to_json_text(record()), R"(["07/03/2025","Demo","KEX Drovik",1,100,200,88,"Lost","0 s"])");
}

TEST_F(LiveRunTest, StakesForSeveralBaseUnits) {
  struct Case {
    Value base_unit;
    const char *straight_up, *dozen, *amount;
  };
  const Case cases[] = {{1, "1", "5", "12"}, {0.1, "0.1", "0.5", "1.2"}, {0.25, "0.25", "1.25", "3.0"},
                        {2.005, "2.0", "10.02", "24.04"}};  // 2.005 and 5 * 2.005 lie below the half
  for (const Case& c : cases) {
    test::FakeHost host;
    args_.base_unit = c.base_unit;
    SpinState s = set_up_run(host, args_);
    EXPECT_EQ(orbisk::to_json_text(s.bet_straight_up.to_value()), c.straight_up);
    EXPECT_EQ(orbisk::to_json_text(s.bet_dozen.to_value()), c.dozen);
    EXPECT_EQ(orbisk::to_json_text(s.bet_amount.to_value()), c.amount);
    host.wheel = {20};
    play_pass(host, s);
    auto fbc = host.ops("find_best_combination");
    EXPECT_EQ(orbisk::to_json_text(fbc[0]["args"][3]), c.straight_up);
    EXPECT_EQ(orbisk::to_json_text(fbc[1]["args"][3]), c.dozen);
    EXPECT_EQ(orbisk::to_json_text(host.ops("update_graph")[1]["args"][3]), c.amount);
  }
}

TEST_F(LiveRunTest, TenthBaseUnitStaysOnCentsAfterALoss) {
  args_.base_unit = 0.1;
  host_.wheel = {20, 20};
  SpinState s = set_up_run(host_, args_);
  play_pass(host_, s);
  EXPECT_EQ(orbisk::to_json_text(s.balance.to_value()), "98.8");
  EXPECT_EQ(orbisk::to_json_text(s.bet_amount.to_value()), "2.8");  // 2 * 1.0 + 4 * 0.2
  play_pass(host_, s);
  auto fbc = host_.ops("find_best_combination");
  EXPECT_EQ(orbisk::to_json_text(fbc.back()["args"][3]), "0.1");  // half of 0.2
  EXPECT_EQ(orbisk::to_json_text(host_.ops("update_graph").back()["args"]), R"(["KEX Drovik",[0,1],[100,98.8],2.8])");
  EXPECT_EQ(orbisk::to_json_text(s.balance.to_value()), "96.0");
}

TEST_F(LiveRunTest, MoneyInputsAreRoundedToCentsExceptTheBaseUnit) {
  args_.initial_balance = 100.456;
  args_.goal = 50.004;
  args_.max_loss = 5.001;  // too small for the first stake: the run ends at once
  args_.base_unit = 1.004;
  run();
  EXPECT_EQ(orbisk::to_json_text(host_.ops("LiveGraph")[0]["args"][3]), "100.46");
  EXPECT_EQ(orbisk::to_json_text(host_.ops("update_graph")[0]["args"]), R"(["KEX Drovik",[0],[100.46],0])");
  EXPECT_EQ(orbisk::to_json_text(record()),
            R"(["07/03/2025","Demo","KEX Drovik",1.004,100.46,50.0,100.46,"Tied","0 s"])");
  EXPECT_EQ(orbisk::to_json_text(host_.ops("send_email")[0]["args"]),
            R"(["Demo","Table 1","user@example.com","Tied","USD",1.004,100.46,100.46,50.0,"0 s","KEX Drovik"])");
}

TEST_F(LiveRunTest, NoGraphCallsWithoutLiveStats) {
  for (const Value& off : {Value(false), Value(0), Value(""), Value()}) {
    host_.calls.clear();
    args_.live_stats = off;
    args_.goal = 100;
    host_.wheel = {20, 5, 35};
    run();
    for (const char* op : {"LiveGraph", "update_graph", "keep_alive", "run"})
      EXPECT_EQ(host_.count(op), 0) << op << " with liveStats " << off;
    EXPECT_EQ(record()[7], "Won");
  }
  host_.calls.clear();
  args_.live_stats = "yes";
  host_.wheel = {20, 5, 35};
  run();
  EXPECT_EQ(host_.count("run"), 1);
}

TEST_F(LiveRunTest, LightStateMutesOnceAndPromptsTwiceSevenSecondsApart) {
  host_.light_answers = 3;
  args_.max_loss = 0;  // no spin
  run();
  EXPECT_EQ(lines(2, 9), (Lines{
      R"({"op":"is_light","args":["Demo","Table 1"],"result":true})",
      R"({"op":"mute","args":["Demo","Table 1"]})",
      R"({"op":"speak_message","args":[]})",
      R"({"op":"sleep","args":[7.0]})",
      R"({"op":"speak_message","args":[]})",
      R"({"op":"is_light","args":["Demo","Table 1"],"result":true})",
      R"({"op":"is_light","args":["Demo","Table 1"],"result":true})",
      R"({"op":"is_light","args":["Demo","Table 1"],"result":false})",
      R"({"op":"LiveGraph","args":["Live Stats","KEX Drovik","assets/Orbisk_logo.ico",100]})",
  }));
  EXPECT_EQ(record()[8], "7 s");  // the prompt's pause counts in the run's time
}

// ---- setup failures ----

TEST_F(LiveRunTest, MoneyArgumentsMustBeNumbers) {
  struct Case {
    Value RunArguments::*field;
    Value value;
    std::string message;
  };
  const Case cases[] = {
      {&RunArguments::initial_balance, "100", "initial_balance must be a number, not string \"100\""},
      {&RunArguments::goal, Value(), "goal must be a number, not null"},
      {&RunArguments::max_loss, Value::array({1}), "max_loss must be a number, not array [1]"},
      {&RunArguments::base_unit, "1", "base_unit must be a number, not string \"1\""},
  };
  for (const Case& c : cases) {
    test::FakeHost host;
    RunArguments args = args_;
    args.*c.field = c.value;
    EXPECT_THAT([&] { play_live_run(host, args); }, RaisesError(ErrorKind::kType, c.message));
    // Checked before anything else, so a settings file would not yet be consumed.
    EXPECT_EQ(host.op_names(), std::vector<std::string>{});
  }
}

// Ready settings are only read from once the run takes them, after it has
// asked for the table limits and the screen: whatever is wrong with them
// fails there, and nothing more is asked of the host.
TEST_F(LiveRunTest, ReadySettingsMustBeAListOfFourWithTwoNumbers) {
  struct Case {
    Value number;
    ErrorKind kind;
    std::string message;
  };
  const std::string not_a_list = "number must be 0 or the resolved settings (a list of four entries), not ";
  const Case cases[] = {
      {"settings", ErrorKind::kType, not_a_list + "string \"settings\""},
      {5, ErrorKind::kType, not_a_list + "number 5"},
      {2.5, ErrorKind::kType, not_a_list + "number 2.5"},
      {Value(), ErrorKind::kType, not_a_list + "null"},
      {true, ErrorKind::kType, not_a_list + "boolean true"},
      {Value::object({{"style", "Drovik KEX Style"}}), ErrorKind::kType,
       not_a_list + "object {\"style\":\"Drovik KEX Style\"}"},
      {Value::array({"Drovik KEX Style", 1, 3}), ErrorKind::kIndex,
       "list index out of range: entry 4 (winning_numbers) of the resolved settings was asked for; the list's "
       "length is 3"},
      {Value::array({"Drovik Custom", 1, 2, Value::array({5})}), ErrorKind::kIndex,
       "list index out of range: entry 2 (second number) of winning_numbers was asked for; the list's length is 1"},
      {Value::array({"Drovik Custom", 1, 2, 5}), ErrorKind::kType, "winning_numbers must be a list, not number 5"},
  };
  for (const Case& c : cases) {
    test::FakeHost host;
    args_.number = c.number;
    EXPECT_THAT([&] { play_live_run(host, args_); }, RaisesError(c.kind, c.message));
    EXPECT_EQ(host.op_names(), (std::vector<std::string>{"max_bets", "screen_size"})) << c.number;
  }
}

TEST_F(LiveRunTest, TableLimitsAndScreenMustHaveTheirShape) {
  host_.limits = {10, 20, 30, 40, 50};
  EXPECT_THAT([&] { run(); }, RaisesError(ErrorKind::kIndex,
                                          "list index out of range: max_bets gave 5 limits, element 5 was asked for"));
  for (const Value& screen : {Value::array({1920}), Value(1920), Value::array({1920, "1080"})}) {
    test::FakeHost host;
    host.screen = screen;
    EXPECT_THAT([&] { play_live_run(host, args_); }, RaisesError(ErrorKind::kType)) << screen;
  }
}

TEST_F(LiveRunTest, HostFailuresPassThroughUnchanged) {
  for (const char* op : {"max_bets", "is_light", "can_I_bet", "click_on_twelve", "result_check"}) {
    test::FakeHost host;
    host.wheel = {20, 5, 35};
    host.fail_at(op, 1, std::string(op) + " broke");
    EXPECT_THAT([&] { play_live_run(host, args_); }, ThrowsMessage<test::HostFault>(std::string(op) + " broke")) << op;
    EXPECT_EQ(host.count("save_data"), 0) << op;
  }
}

// ---- settings from the host's settings file ----

class LiveRunSettingsTest : public LiveRunTest {
 protected:
  void SetUp() override {
    dir_ = test::make_temp_dir("drovik_live_");
    appdata_.emplace("APPDATA", dir_.string().c_str());
    file_ = dir_ / "Quillfen_Roulette" / "form_data.txt";
    fs::create_directories(file_.parent_path());
    args_.max_loss = 0;  // the run ends before its first spin
  }
  void TearDown() override {
    appdata_.reset();
    fs::remove_all(dir_);
  }
  void write(const std::string& text) { std::ofstream(file_, std::ios::trunc) << text; }
  std::string content() const {
    std::ifstream in(file_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<Value> numbers_clicked() const {
    std::vector<Value> out;
    for (const auto& c : host_.ops("click_on_number")) out.push_back(c["args"][2]);
    return out;
  }

  fs::path dir_, file_;
  std::optional<ScopedEnv> appdata_;
};

const char* const kCustomFive17 =
    R"({"option_menu_drovik_style": "Drovik Custom", "drovik_first_dozen_bet": "1",)"
    R"( "drovik_second_dozen_bet": "2", "drovik_number_1": "5", "drovik_number_2": " ",)"
    R"( "drovik_number_3": "17"})";

TEST_F(LiveRunSettingsTest, ZeroReadsAndConsumesTheSettingsFile) {
  for (const Value& zero : {Value(0), Value(0.0), Value(false)}) {
    write(kCustomFive17);
    host_.calls.clear();
    args_.number = zero;
    args_.max_loss = 1000;
    host_.wheel = {5};  // wins at once: 100 - 12 + 36 + 15 = 139
    args_.goal = 30;
    run();
    EXPECT_EQ(content(), "") << zero;
    EXPECT_EQ(numbers_clicked(), (std::vector<Value>{5, 17})) << zero;
    EXPECT_EQ(record()[6], 139);
  }
}

TEST_F(LiveRunSettingsTest, ASecondRunWaitsUntilTheFormWritesAgain) {
  write(kCustomFive17);
  args_.number = 0;
  run();
  EXPECT_EQ(content(), "");
  host_.calls.clear();
  int reads = 0;
  play_live_run(host_, args_, [&](int n) {
    reads = n;
    EXPECT_EQ(host_.calls.size(), 0u);  // nothing is asked of the host while waiting
    if (n == 4) write(R"({"option_menu_drovik_style": "Drovik KEX Style"})");
  });
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(content(), R"({"option_menu_drovik_style": "Drovik KEX Style"})");  // left in place
  EXPECT_EQ(host_.ops("click_on_twelve").size(), 0u);
  EXPECT_EQ(record()[7], "Tied");
}

TEST_F(LiveRunSettingsTest, ReadySettingsLeaveTheFileAlone) {
  write(kCustomFive17);
  args_.max_loss = 1000;
  args_.goal = 20;
  host_.wheel = {0};  // 100 - 12 + 36 = 124
  run();
  EXPECT_EQ(content(), kCustomFive17);
  EXPECT_EQ(numbers_clicked(), (std::vector<Value>{0, 1}));
}

TEST_F(LiveRunSettingsTest, SettingsFailuresComeBeforeAnyHostOperation) {
  args_.number = 0;
  write(R"({"option_menu_drovik_style": "drovik kex style"})");
  EXPECT_THAT(
      [&] { run(); },
      RaisesError(ErrorKind::kUnsetValue,
                  "winning_numbers has no value: the style \"drovik kex style\" is none of \"Drovik KEX Style\", "
                  "\"Drovik Random\" and \"Drovik Custom\""));
  write(R"({"option_menu_drovik_style": "Drovik Custom", "drovik_number_1": "5", "drovik_number_2": "  "})");
  EXPECT_THAT([&] { run(); },
              RaisesError(ErrorKind::kInvalidValue, "drovik_number_2 holds \"  \", which is not a whole number"));
  EXPECT_TRUE(host_.calls.empty());
  // One number resolves, but the run needs two: that fails once the settings are taken.
  write(R"({"option_menu_drovik_style": "Drovik Custom", "drovik_number_1": "5"})");
  EXPECT_THAT(
      [&] { run(); },
      RaisesError(
          ErrorKind::kIndex,
          "list index out of range: entry 2 (second number) of winning_numbers was asked for; the list's length is 1"));
  EXPECT_EQ(host_.op_names(), (std::vector<std::string>{"max_bets", "screen_size"}));
}

// Stakes that round to 0.00 would book 0.00 on every pass, win or lose,
// and the run would never end: refused as the simulator refuses them,
// before the settings file is read or emptied and before any host call.
TEST_F(LiveRunSettingsTest, StakesOfNothingAreRefusedBeforeTheSettingsAreTaken) {
  struct Case {
    Value base;
    std::string message;
  };
  const Case cases[] = {
      {0, "base_unit 0.0 is too small: its stakes round to 0.00, so a run could never end"},
      {0.0, "base_unit 0.0 is too small: its stakes round to 0.00, so a run could never end"},
      {-0.0009, "base_unit -0.0009 is too small: its stakes round to 0.00, so a run could never end"},
      {0.0001, "base_unit 0.0001 is too small: its stakes round to 0.00, so a run could never end"},
      {0.0009, "base_unit 0.0009 is too small: its stakes round to 0.00, so a run could never end"},
  };
  args_.number = 0;
  for (const Case& c : cases) {
    write(kCustomFive17);
    host_.calls.clear();
    args_.base_unit = c.base;
    EXPECT_THAT([&] { run(); }, RaisesError(ErrorKind::kInvalidValue, c.message));
    EXPECT_EQ(content(), kCustomFive17) << c.base;
    EXPECT_EQ(host_.op_names(), std::vector<std::string>{}) << c.base;
  }
  // A dozen stake of 0.01 beside straight-up stakes of 0.00 doubles after
  // each loss, so that run plays and ends: here on a dozen limit of 0.04.
  write(kCustomFive17);
  host_.calls.clear();
  args_.base_unit = 0.002;
  args_.max_loss = 1000;
  host_.limits = {1e9, 1e9, 1e9, 1e9, 1e9, 0.04};
  host_.wheel = {20, 20, 20};
  run();
  EXPECT_EQ(content(), "");
  EXPECT_EQ(host_.count("result_check"), 3);
  EXPECT_EQ(record()[7], "Table Limit");
}

// A negative base unit is not refused: its stakes move the balance (here the
// host takes negative chips), so the run ends.
TEST_F(LiveRunTest, ANegativeBaseUnitPlaysAndEnds) {
  args_.base_unit = -1;
  host_.wheel = {20, 20, 20, 20};
  run();
  EXPECT_EQ(host_.count("result_check"), 4);
  EXPECT_EQ(orbisk::to_json_text(host_.ops("save_balance")[1]["args"][0]), "[100,112,140.0,204.0,348.0]");
  EXPECT_EQ(record()[7], "Won");
}

TEST_F(LiveRunSettingsTest, UnsetAppdataFailsTheRun) {
  appdata_.reset();
  ScopedEnv unset("APPDATA", nullptr);
  args_.number = 0;
  EXPECT_THAT([&] { run(); },
              RaisesError(ErrorKind::kFile,
                          "the environment variable APPDATA is not set: it names the folder that holds the settings "
                          "folder Quillfen_Roulette"));
  EXPECT_TRUE(host_.calls.empty());
}

// ---- the run end ----

TEST(RunOutcomeTest, FirstMatchingLineGivesTheOutcome) {
  struct Case {
    double balance, bet_amount;
    const char* outcome;
  };
  // initial balance 100, goal 50, max loss 30: the floor is 70
  const Case cases[] = {
      {150, 12, "Won"},   {150, 1000, "Won"},   {81, 12, "Lost"},       {100, 40, "Tied"},
      {100, 12, "Tied"},  {82, 12, "Table Limit"}, {120, 12, "Table Limit"}, {81.99, 12, "Lost"},
  };
  for (const Case& c : cases) {
    SpinState s;
    s.initial_balance = 100;
    s.goal = 50;
    s.max_loss = 30;
    s.balance = c.balance;
    s.bet_amount = c.bet_amount;
    EXPECT_EQ(run_outcome(s), c.outcome) << c.balance << " " << c.bet_amount;
  }
}


// ---- the books against the table ----


// A run's inputs on the simulated table.
struct TableRun {
  double base_unit, balance, goal, max_loss;
  Value settings = kex_settings();
  std::vector<double> limits = {1000, 2000, 3000, 4000, 5000, 10000};
};

orbisk_sim::HostOptions table_options(const TableRun& r, std::optional<std::uint64_t> seed,
                                      std::optional<std::vector<std::int64_t>> wheel) {
  orbisk_sim::HostOptions o;
  o.seed = seed;
  o.wheel = std::move(wheel);
  o.limits = r.limits;
  return o;
}

RunArguments table_args(const TableRun& r) {
  return {"Demo", "Table 1", "USD", r.base_unit, r.balance, r.goal, r.max_loss, r.settings, "user@example.com", 1,
          true};
}

// Plays passes of a run on the simulated table while its loop goes on, at
// most `passes` of them, and checks after every spin that the balance the
// run booked is the table's, that the stake it worked out beforehand (the
// one the loop tested and the graph was given) is what went down, and that
// the table's balance stays on or above the loss floor. Returns the first
// difference, or "".
std::string books_against_table(test::TableHost& host, SpinState& s, std::size_t passes) {
  const orbisk_sim::Cents floor = test::cents(round2(s.initial_balance - s.max_loss).to_value());
  for (std::size_t i = 0; i < passes && loop_continues(s); ++i) {
    const Number predicted = s.bet_amount;
    play_pass(host, s);
    const auto& spins = host.table().spins();
    if (spins.size() != i + 1) return "pass " + std::to_string(i + 1) + " played no spin";
    const orbisk_sim::SpinRecord& spin = spins.back();
    std::string at = "spin " + std::to_string(spin.spin) + " (result " + std::to_string(spin.result) + "): ";
    if (test::cents(predicted.to_value()) != spin.staked)
      return at + "the stake worked out beforehand was " + orbisk::to_json_text(predicted.to_value()) +
             ", the table took " + orbisk_sim::money_text(spin.staked);
    if (test::cents(s.balance.to_value()) != spin.balance)
      return at + "booked " + orbisk::to_json_text(s.balance.to_value()) + ", the table holds " +
             orbisk_sim::money_text(spin.balance);
    if (spin.balance < floor) return at + "the table's balance " + orbisk_sim::money_text(spin.balance) +
                                     " is below the loss floor";
  }
  return "";
}

// A scripted wheel that reaches one way in which the layout on the table
// and the level's stakes part.
struct BooksCase {
  const char* what;
  std::vector<std::int64_t> wheel;
  std::int64_t final_cents;  // the balance after the last spin, on both
};

TEST(BooksFollowTheTable, ScriptedWheels) {
  const TableRun run{1, 100, 5000, 5000};
  const BooksCase cases[] = {
      // 12+28+64+144+320+704 staked, 36*32 back: -20, below the high mark;
      // the repeat control then puts the level-6 layout of 704 down again.
      {"five losses and a 0", {20, 20, 20, 20, 20, 0}, -2000},
      {"the repeat spin after it", {20, 20, 20, 20, 20, 0, 13}, -72400},
      // Lost during the recovery: the level-6 layout doubled, no numbers added.
      {"a loss after a recovery", {20, 20, 20, 20, 20, 0, 20, 20}, -72400 - 140800},
      // 1 on the level-6 layout pays 36*32 + 3*160: a new high mark while the
      // conservative layout is still due; it then stakes 12, not the
      // recovery level's stake.
      {"a high-mark reset while conservative", {20, 20, 20, 20, 20, 0, 1, 20}, 90800 - 1200},
      // 36 is the 7th number: on the table (level 6), not among the 6 that
      // the recovery's level 3 covers. Lost for the progression, paid by the table.
      {"a result covered by the table, not by the books", {20, 20, 20, 20, 20, 0, 36, 20}, 90800 - 140800},
      // The recovery layout doubled once, then a result in its first dozen:
      // 3 times the doubled dozen stake.
      {"a dozen whose chips were doubled", {20, 20, 20, 20, 20, 0, 20, 5}, -72400 - 140800 + 96000},
  };
  for (const BooksCase& c : cases) {
    test::TableHost host(table_options(run, std::nullopt, c.wheel));
    SpinState s = set_up_run(host, table_args(run));
    EXPECT_EQ(books_against_table(host, s, c.wheel.size()), "") << c.what;
    ASSERT_EQ(host.table().spins().size(), c.wheel.size()) << c.what;
    EXPECT_EQ(host.table().balance(), c.final_cents) << c.what;
  }
}


// The simulated table gives whole chips for whole amounts: a run on a whole
// base unit books whole money throughout.
TEST(BooksFollowTheTable, WholeChipsKeepTheMoneyWhole) {
  const TableRun run{1, 100, 200, 2000};
  const std::vector<std::int64_t> wheel = {20, 5, 20, 20, 0, 13, 35};
  test::TableHost host(table_options(run, std::nullopt, wheel));
  RunArguments args = table_args(run);
  args.base_unit = 1, args.initial_balance = 100, args.goal = 200, args.max_loss = 2000;
  SpinState s = set_up_run(host, args);
  ASSERT_EQ(books_against_table(host, s, wheel.size()), "");
  end_run(host, s);
  for (const Value& balance : host.curve) EXPECT_TRUE(balance.is_number_integer()) << host.curve;
  EXPECT_TRUE(host.record[6].is_number_integer()) << host.record;
}

// Where the live run and the simulator play the same strategy (a fresh
// start, a loss, a loss paid by its dozen, a new high mark), the same
// outcomes give the same stakes and the same balances.
TEST(BooksFollowTheTable, TheLiveRunPlaysTheSimulatorsStakesWhereTheyAgree) {
  const TableRun run{1, 100, 150, 100};
  const std::vector<std::int64_t> wheel = {1, 14, 5, 34};
  test::TableHost host(table_options(run, std::nullopt, wheel));
  SpinState live = set_up_run(host, table_args(run));
  SimulationParams p;
  make_sim_params(run.base_unit, run.balance, run.goal, run.max_loss, p);
  SimulationState sim = start_state(p);
  for (std::int64_t outcome : wheel) {
    ASSERT_TRUE(loop_continues(live)) << outcome;
    EXPECT_EQ(live.bet_amount.real(), p.levels[static_cast<std::size_t>(sim.losses)].amount) << outcome;
    EXPECT_EQ(live.bet_dozen.real(), p.levels[static_cast<std::size_t>(sim.losses)].dozen) << outcome;
    EXPECT_EQ(live.bet_straight_up.real(), p.levels[static_cast<std::size_t>(sim.losses)].straight_up) << outcome;
    play_pass(host, live);
    sim = step(sim, outcome, p);
    EXPECT_EQ(live.balance.real(), sim.balance) << outcome;
    EXPECT_EQ(live.losses, sim.losses) << outcome;
    EXPECT_EQ(live.initial_balance_1.real(), sim.reference) << outcome;
  }
  EXPECT_EQ(live.balance, Number(269));  // the worked run: 139, 127, 129, 269
  EXPECT_FALSE(loop_continues(live));
  EXPECT_TRUE(succeeded(sim, p));
}

// Over many seeded runs of several workloads: after every spin the booked
// balance is the table's, and no table balance goes below the loss floor.
TEST(BooksFollowTheTable, SeededRuns) {
  const Value custom = Value::array({"Drovik Custom", 1, 2, Value::array({5, 17, 3, 20, 9, 14, 11, 22})});
  const Value random = Value::array({"Drovik Random", 2, 3, Value::array({13, 25, 14, 26, 15, 27, 16, 28})});
  const TableRun workloads[] = {
      {1, 100, 50, 100},
      {0.5, 300, 60, 250},
      {0.1, 200, 20, 150},
      {1, 1000, 200, 3000, kex_settings(), {1000, 2000, 3000, 4000, 5000, 100}},  // the dozen limit ends runs
      {0.015, 50, 5, 40},  // stakes and half stakes off the cents
      {0.2, 100, 20, 100, custom},
      {0.2, 100, 20, 100, random},
  };
  const std::uint64_t runs = test::kUnderSanitizer ? 60 : 1000;
  for (const TableRun& w : workloads) {
    int won = 0;
    for (std::uint64_t seed = 1; seed <= runs; ++seed) {
      test::TableHost host(table_options(w, seed, std::nullopt));
      SpinState s = set_up_run(host, table_args(w));
      const std::string difference = books_against_table(host, s, 1000000);
      ASSERT_EQ(difference, "") << "base unit " << w.base_unit << ", seed " << seed;
      ASSERT_FALSE(loop_continues(s)) << "base unit " << w.base_unit << ", seed " << seed;
      end_run(host, s);
      ASSERT_EQ(test::cents(host.record[6]), host.table().balance());
      if (host.record[7] == "Won") {
        ++won;
        ASSERT_GE(host.table().balance(), test::cents(Value(w.balance + w.goal)));
      }
    }
    EXPECT_GT(won, 0) << "base unit " << w.base_unit;
  }
}

TEST(FormatDateTest, DayMonthYear) {
  EXPECT_EQ(format_date({2025, 3, 7}), "07/03/2025");
  EXPECT_EQ(format_date({2025, 12, 31}), "31/12/2025");
  EXPECT_EQ(format_date({999, 1, 2}), "02/01/0999");
}

// A fake host whose wall clock gives scripted readings.
class ClockHost : public test::FakeHost {
 public:
  std::deque<double> readings;
  double now() override {
    double t = readings.front();
    readings.pop_front();
    return t;
  }
};

TEST_F(LiveRunTest, DurationDropsTheFraction) {
  ClockHost host;
  host.readings = {1000.0, 1059.9};
  args_.max_loss = 0;
  play_live_run(host, args_);
  EXPECT_EQ(host.ops("format_time")[0]["args"], Value::array({59}));
  EXPECT_TRUE(host.readings.empty());
}

TEST_F(LiveRunTest, FailingEmailLeavesTheEarlierReportsDone) {
  host_.fail_at("send_email", 1, "smtp down");
  args_.max_loss = 0;
  EXPECT_THROW(run(), test::HostFault);
  std::vector<std::string> names = host_.op_names();
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"save_balance", "save_balance", "save_data"}));
  EXPECT_EQ(host_.count("run"), 0);
}

TEST_F(LiveRunTest, SenderAddressComesFromTheEnvironmentWhenSet) {
  args_.max_loss = 0;
  {
    ScopedEnv set("DROVIK_FROM_ADDR", "runs@casino.example");
    EXPECT_EQ(sender_address(), "runs@casino.example");
    run();
    EXPECT_EQ(host_.ops("send_email")[0]["kwargs"], Value({{"from_addr", "runs@casino.example"}}));
  }
  ScopedEnv empty("DROVIK_FROM_ADDR", "");
  EXPECT_EQ(sender_address(), default_sender_address());
  EXPECT_FALSE(default_sender_address().empty());
}

}  // namespace
}  // namespace drovik
