// The simulated table of orbisk-sim: its betting-window cycle, its chips,
// the repeat and double controls, the payouts and its own balance.
#include "table/table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbisk/error.h"
#include "reference_host.h"
#include "support/expect_error.h"
#include "support/portable.h"
#include "table/chips.h"
#include "table/table_ops.h"

namespace orbisk_sim {
namespace {

using drovik::test::RaisesError;
using orbisk::Value;
namespace fs = std::filesystem;

// Keeps its own copies in the order the table reports them, so a test can compare whole sequences
// after the calls are done.
class RecordingObserver : public TableObserver {
 public:
  void on_spin(const SpinRecord& s) override { spins.push_back(s); }
  void on_notice(const std::string& text) override { notices.push_back(text); }
  std::vector<SpinRecord> spins;
  std::vector<std::string> notices;
};

// Clicks and questions go through the host's operation call by name, as a plug-in's would, so
// argument checks and trace lines are exercised too. Tests use table_ directly for the clock, the
// balance and the layout.
class SimTableTest : public ::testing::Test {
 protected:
  // Three scripted results, one in each dozen: 20 in dozen 2, 5 in dozen 1, 35 in dozen 3. A test
  // that wants another script calls start() again before anything else, because start() does not
  // clear observer_.
  void SetUp() override { start({20, 5, 35}); }
  // The table was built on a reference to the host, so it goes first. The directory goes last,
  // once the host that may be writing a trace into it is gone.
  void TearDown() override {
    table_.reset();
    host_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A fresh host and table; the wheel plays `script`.
  void start(std::vector<std::int64_t> script, int light = 0, bool trace = false) {
    // Without these resets, assigning the new host below would destroy the old one while the old
    // table still refers to it.
    table_.reset();
    host_.reset();
    // SetUp has already run start() once when a test calls it again; the second call reuses the
    // directory, so TearDown has a single one to remove.
    if (dir_.empty()) dir_ = drovik::test::make_temp_dir("sim_table_");
    HostOptions o;
    o.wheel = std::move(script);
    o.light = light;
    o.data_dir = dir_;
    if (trace) o.trace = (dir_ / "trace.jsonl").string();
    host_ = std::make_unique<ReferenceHost>(o);
    table_ = std::make_unique<Table>(*host_);
    add_table_ops(*host_, *table_);
    table_->add_observer(&observer_);
  }

  // The empty object is the set of named values; the operations take their values by position.
  Value op(const std::string& name, Value args) { return host_->orbisk(name, args, Value::object()); }
  // Puts the casino and table names in front of the operation's own values: at({1}) gives
  // ["Demo","Table 1",1].
  static Value at(std::initializer_list<Value> rest) {
    Value args = Value::array({"Demo", "Table 1"});
    for (const Value& v : rest) args.push_back(v);
    return args;
  }
  // More than a query: it can move the table's clock on to the next window, and it marks that
  // window as reported, so a second call before the result answers false.
  bool can_bet() { return op("can_I_bet", at({})).get<bool>(); }
  // Waits for the end of the window that can_bet() reported and answers true; with no window held
  // it answers false and the clock stays where it is.
  bool closed() { return op("bet_time_closed", at({})).get<bool>(); }
  // Reads one spin and uses it up. Another read needs a new can_bet() first, otherwise the
  // operation raises.
  Value result() { return op("result_check", at({1})); }
  // The third value is the balance the strategy has booked and stays 100 here whatever the table
  // holds, so tests about that figure call op() themselves. The fourth becomes the starting
  // balance at the first selection, 100 being 10000 cents, unless one was set beforehand.
  void select(Value chip, Value initial_balance = 100) {
    op("click_at_base_unit", at({"USD", chip, 100, initial_balance, 1}));
  }
  // Takes a Value rather than an int so that tests can also pass strings, null and fractions.
  void dozen(Value d) { op("click_on_twelve", at({d})); }
  void number(Value n) { op("click_on_number", at({n})); }
  void repeat() { op("click_at_repeat", at({100, 1})); }
  void double_all() { op("click_at_double", at({100, 1})); }
  Value chips_for(Value amount) { return op("find_best_combination", at({"USD", amount, 1})); }

  fs::path dir_;
  std::unique_ptr<ReferenceHost> host_;
  std::unique_ptr<Table> table_;
  // The table keeps a pointer to this member. As the last one declared it would be destroyed
  // before table_, which is why TearDown resets the table explicitly.
  RecordingObserver observer_;
};

// The questions of one pass of the strategy's loop: a betting pass, then
// the close, the fresh window and the result.
TEST_F(SimTableTest, EachBettingPassIsFollowedByExactlyOneResult) {
  double t0 = table_->now();
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_TRUE(can_bet()) << pass;
    EXPECT_FALSE(can_bet()) << "the same window is not reported open twice";
    EXPECT_TRUE(closed());
    EXPECT_DOUBLE_EQ(table_->now() - t0, 20.0 * pass + Table::kBettingSeconds);
    // Opens the window at 20 x (pass + 1) seconds. Once the result is read, the can_bet() that
    // starts the next pass reports this same window again: pass 0 ends at 20, and pass 1 closes at
    // 20 + 15 = 35.
    EXPECT_TRUE(can_bet()) << "the result shows as the next window opens";
    EXPECT_EQ(result(), Value(std::vector<int>{20, 5, 35}[pass]));
    EXPECT_DOUBLE_EQ(table_->now() - t0, 20.0 * (pass + 1));
  }
  // No chip was put down in any pass, yet each spin is recorded and reported to the observer.
  EXPECT_EQ(table_->spins().size(), 3u);
  EXPECT_EQ(observer_.spins.size(), 3u);
  EXPECT_THAT(
      [&] { result(); },
      RaisesError(orbisk::ErrorKind::kHost,
                  "result_check: no spin to read: no betting window has been reported open (can_I_bet) since the "
                  "last result"));
}

TEST_F(SimTableTest, TheTableWaitsForItsWindowsAndThePausesCountTowardsThem) {
  double t0 = table_->now();
  // This call and the next leave the clock alone, as the check for exactly 3 seconds after the
  // pause shows.
  EXPECT_FALSE(closed()) << "no window is held before the first betting pass";
  EXPECT_TRUE(can_bet());
  host_->sleep(3);  // the plug-in's pauses while it places its chips
  EXPECT_DOUBLE_EQ(table_->now() - t0, 3);
  EXPECT_TRUE(closed());
  EXPECT_DOUBLE_EQ(table_->now() - t0, 15) << "betting closes when the window ends, not after the pause";
  // The clock stands at 15 when this is called, and the read itself carries it to 20, when the
  // next window opens.
  EXPECT_EQ(result(), Value(20)) << "a result may be read without the fresh can_I_bet: the table waits for it";
  EXPECT_DOUBLE_EQ(table_->now() - t0, 20);
  // The clock goes from 20 to 36, one second after window 2 closed at 35, so the next can_bet()
  // has to wait for window 3.
  host_->sleep(16);  // past the close of window 2: the ball spins without the player's chips
  EXPECT_TRUE(can_bet());
  EXPECT_DOUBLE_EQ(table_->now() - t0, 40) << "the next window opens at 40";
  EXPECT_TRUE(closed());
  EXPECT_DOUBLE_EQ(table_->now() - t0, 55);
}

TEST_F(SimTableTest, TheTablesWaitsAreNotTracedAsSleeps) {
  // One scripted result is enough, because a single spin is read.
  start({20}, 0, true);
  can_bet();
  // The one pause that the plug-in itself asks for. The table then waits 14.9 seconds for the
  // close and 5 more for the next window, and neither wait may appear in the trace.
  host_->sleep(0.1);
  closed();
  can_bet();
  result();
  // The host is still alive and holds the trace, so its lines have to be written out before the
  // file is read.
  host_->trace().flush();
  std::ifstream in(dir_ / "trace.jsonl");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
                       R"({"op":"sleep","args":[0.1]})",
                       R"({"op":"bet_time_closed","args":["Demo","Table 1"],"result":true})",
                       R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
                       R"({"op":"result_check","args":["Demo","Table 1",1],"result":20})",
                   }));
}

TEST_F(SimTableTest, ChipsGoDownOnlyWhileBettingIsOpen) {
  // Selecting a chip is accepted before any window is open; it is putting the chip down that needs
  // one.
  select(1);
  EXPECT_THAT(
      [&] { number(5); },
      RaisesError(orbisk::ErrorKind::kHost,
                  "click_on_number(5): betting is not open: no betting window has been reported open (can_I_bet)"));
  EXPECT_TRUE(can_bet());
  number(5);
  host_->sleep(Table::kBettingSeconds);  // too slow: the window closed meanwhile
  EXPECT_THAT([&] { dozen(1); },
              RaisesError(orbisk::ErrorKind::kHost, "click_on_twelve(1): betting has closed for this spin"));
  EXPECT_TRUE(closed());
  EXPECT_THAT([&] { double_all(); },
              RaisesError(orbisk::ErrorKind::kHost, "click_at_double: betting has closed for this spin"));
  // There is no previous spin to repeat either, so this message also fixes the order of the
  // checks: the window comes before the history.
  EXPECT_THAT([&] { repeat(); },
              RaisesError(orbisk::ErrorKind::kHost, "click_at_repeat: betting has closed for this spin"));
  EXPECT_EQ(table_->layout().total(), 100) << "only the chip put down in time is on the table";
}

TEST_F(SimTableTest, BadClicksAreHostErrorsNamingWhatWasClicked) {
  // With the window open, the errors below come from the clicks themselves and not from closed
  // betting.
  ASSERT_TRUE(can_bet());
  EXPECT_THAT([&] { dozen(1); }, RaisesError(orbisk::ErrorKind::kHost,
                                             "click_on_twelve(1): no chip is selected (select one with "
                                             "click_at_base_unit first)"));
  EXPECT_THAT([&] { repeat(); },
              RaisesError(orbisk::ErrorKind::kHost, "click_at_repeat: there is no previous spin to repeat"));
  // A chip has to be selected here, or the bad dozens and numbers could be reported as a missing
  // chip instead.
  select(5);
  struct Case {
    // Wrapped in a function so that the click happens inside the matcher, which catches its error,
    // and not while the table of cases is being built.
    std::function<void()> click;
    const char* message;
  };
  const Case cases[] = {
      {[&] { dozen("1"); }, "click_on_twelve: there is no dozen \"1\" on the table (the dozens are 1, 2 and 3)"},
      {[&] { dozen(nullptr); }, "click_on_twelve: there is no dozen null on the table (the dozens are 1, 2 and 3)"},
      {[&] { number(37); }, "click_on_number: there is no number 37 on the table (the numbers are 0 to 36)"},
      {[&] { number(-1); }, "click_on_number: there is no number -1 on the table (the numbers are 0 to 36)"},
      {[&] { number(nullptr); }, "click_on_number: there is no number null on the table (the numbers are 0 to 36)"},
      {[&] { select(0.03); }, "click_at_base_unit: this table has no chip of 0.03 (its chips: 0.01, 0.05, 0.1, "
                              "0.25, 0.5, 1, 2, 5, 10, 25, 100, 500, 1000, 5000)"},
      {[&] { select(3); }, "click_at_base_unit: this table has no chip of 3 (its chips: 0.01, 0.05, 0.1, 0.25, "
                           "0.5, 1, 2, 5, 10, 25, 100, 500, 1000, 5000)"},
      {[&] { op("click_at", Value::array({"x", 1})); }, "click_at: x must be a number, not string \"x\""},
      {[&] { op("click_at", Value::array({1, true})); }, "click_at: y must be a number, not boolean true"},
  };
  for (const Case& c : cases) EXPECT_THAT(c.click, RaisesError(orbisk::ErrorKind::kHost, c.message));
  EXPECT_TRUE(table_->layout().empty()) << "no bad click put a chip down";
  // The 500 cents also show that the refused selections of 0.03 and 3 left the chip of 5 selected.
  dozen(2.0);  // a whole number written as a real is that dozen
  EXPECT_EQ(table_->layout().dozen(2), 500);
}

// A custom run with an unset dozen clicks on dozen -1: on a screen that
// click lands beside the table. Nothing goes down, the table says so, and
// the spin is played with the chips that did go down.
TEST_F(SimTableTest, AClickOnADozenThatDoesNotExistLandsBesideTheTable) {
  start({20}, 0, true);
  ASSERT_TRUE(can_bet());
  select(5);
  // These are all numbers, which is what separates them from the string and the null that raise an
  // error. 1.5 is not rounded to a neighbouring dozen.
  for (Value d : {Value(-1), Value(0), Value(4), Value(1.5)}) dozen(d);
  EXPECT_TRUE(table_->layout().empty());
  EXPECT_EQ(table_->clicks_beside(), 4);
  ASSERT_EQ(observer_.notices.size(), 4u);
  EXPECT_EQ(observer_.notices[0],
            "click_on_twelve(-1): there is no such dozen, the click lands beside the table and places nothing");
  // The four misses neither used up the selected chip nor closed the window, so this click still
  // puts 5 down.
  dozen(2);
  EXPECT_TRUE(closed());
  EXPECT_TRUE(can_bet());
  EXPECT_EQ(result(), Value(20));
  ASSERT_EQ(table_->spins().size(), 1u);
  EXPECT_EQ(table_->spins()[0].staked, 500);
  EXPECT_EQ(table_->spins()[0].returned, 1500) << "20 lies in dozen 2";
  // The starting 10000 less the stake of 500 plus the return of 1500, which includes the stake,
  // makes 11000.
  EXPECT_EQ(table_->balance(), 100 * 100 + 1000);

  host_->trace().flush();
  std::ifstream in(dir_ / "trace.jsonl");
  std::vector<std::string> twelves;
  for (std::string line; std::getline(in, line);)
    if (line.find("click_on_twelve") != std::string::npos) twelves.push_back(line);
  // The misses are traced just like the click that landed, with the value as it was passed.
  EXPECT_EQ(twelves, (std::vector<std::string>{
                         R"({"op":"click_on_twelve","args":["Demo","Table 1",-1]})",
                         R"({"op":"click_on_twelve","args":["Demo","Table 1",0]})",
                         R"({"op":"click_on_twelve","args":["Demo","Table 1",4]})",
                         R"({"op":"click_on_twelve","args":["Demo","Table 1",1.5]})",
                         R"({"op":"click_on_twelve","args":["Demo","Table 1",2]})",
                     }));
}

TEST_F(SimTableTest, AmountsSplitIntoTheTablesChipsLargestFirst) {
  struct Case {
    Value amount;
    const char* chips;
  };
  // The long case adds up as 1000 + 200 + 25 + 5 + 4 + 0.5 + 0.05 + 0.01 = 1234.56. Zero gives an
  // empty list and no error.
  const Case cases[] = {
      {1, "[[1,1]]"},
      {5, "[[5,1]]"},
      {12, "[[10,1],[2,1]]"},
      {28.0, "[[25,1],[2,1],[1,1]]"},
      {0.1, "[[0.1,1]]"},
      {0.3, "[[0.25,1],[0.05,1]]"},
      {1.25, "[[1,1],[0.25,1]]"},
      {1234.56, "[[1000,1],[100,2],[25,1],[5,1],[2,2],[0.5,1],[0.05,1],[0.01,1]]"},
      {12000, "[[5000,2],[1000,2]]"},
      {0, "[]"},
  };
  // Comparing the JSON text also pins how chips are written: 1 and not 1.0, even for an amount
  // given as 28.0. No window or selected chip is needed to ask.
  for (const Case& c : cases) EXPECT_EQ(orbisk::to_json_text(chips_for(c.amount)), c.chips) << c.amount;
}

TEST_F(SimTableTest, AnAmountThatCannotBeMadeExactlyIsRefused) {
  struct Case {
    Value amount;
    const char* message;
  };
  // An amount has to be the very double that its cents give: 0.3 splits into chips, while 0.1 +
  // 0.2 is a slightly larger double and is refused rather than rounded. 1e300 must be caught
  // before it is turned into cents, which a 64-bit integer could not hold.
  const Case cases[] = {
      {-1, "find_best_combination: -1 cannot be made from this table's chips (negative)"},
      {-0.5, "find_best_combination: -0.5 cannot be made from this table's chips (negative)"},
      {2.675, "find_best_combination: 2.675 cannot be made from this table's chips (not a whole number of cents)"},
      {0.1 + 0.2, "find_best_combination: 0.30000000000000004 cannot be made from this table's chips (not a "
                  "whole number of cents)"},
      {0.001, "find_best_combination: 0.001 cannot be made from this table's chips (not a whole number of cents)"},
      {"5", "find_best_combination: \"5\" cannot be made from this table's chips (not a number)"},
      {true, "find_best_combination: true cannot be made from this table's chips (not a number)"},
      {nullptr, "find_best_combination: null cannot be made from this table's chips (not a number)"},
      {1e300, "find_best_combination: 1e+300 cannot be made from this table's chips (too large)"},
  };
  for (const Case& c : cases)
    EXPECT_THAT([&] { chips_for(c.amount); }, RaisesError(orbisk::ErrorKind::kHost, c.message));
}

// The chip set is canonical: the largest chip that fits, again and again,
// gives the fewest chips. Checked against a full search up to the sum of
// the two largest chips, beyond which no counterexample can first appear.
TEST(SimTableChips, TheSplitIsExactAndTheFewestChipsForEveryAmount) {
  const Cents limit = kChipCents[kChipCents.size() - 1] + kChipCents[kChipCents.size() - 2];
  // fewest[a] is the smallest number of chips that make a cents. Entry 0 is the base the others
  // build on: no chips for nothing.
  std::vector<std::int32_t> fewest(static_cast<std::size_t>(limit) + 1, 0);
  // Works upwards, so the remainder after taking one chip is already solved. For 30 cents, a 25
  // leaves 5 (one chip) and gives 2, while a 10 leaves 20 (two chips) and gives 3, so 2 is kept.
  for (Cents a = 1; a <= limit; ++a) {
    // The one-cent chip fits every amount in this loop, so this placeholder is replaced before it
    // is stored and 1 is never added to it.
    std::int32_t best = INT32_MAX;
    for (Cents chip : kChipCents)
      if (chip <= a) best = std::min(best, fewest[static_cast<std::size_t>(a - chip)] + 1);
    fewest[static_cast<std::size_t>(a)] = best;
  }
  for (Cents a = 0; a <= limit; ++a) {
    std::vector<ChipCount> split = split_into_chips(a);
    // Starts above any chip, so the first one passes the strict comparison; after that an equal or
    // larger chip fails, which rules out both a wrong order and a chip listed twice.
    Cents sum = 0, previous = INT64_MAX;
    std::int64_t count = 0;
    for (const ChipCount& c : split) {
      ASSERT_TRUE(is_chip(c.chip));
      ASSERT_LT(c.chip, previous) << "largest chip first, each chip once";
      ASSERT_GT(c.count, 0);
      previous = c.chip;
      sum += c.chip * c.count;
      count += c.count;
    }
    ASSERT_EQ(sum, a);
    ASSERT_EQ(count, fewest[static_cast<std::size_t>(a)]) << a << " cents";
  }
}

// The worked example of the strategy (dozens 1 and 3, numbers 0, 1, 2, 34,
// 3, 35, base unit 1, results 20, 5, 35), clicked as the strategy clicks it.
TEST_F(SimTableTest, RepeatDoubleAndPayoutsKeepTheTablesBalance) {
  ASSERT_TRUE(can_bet());
  // The comma makes the selection and the click one statement, so both run for each dozen.
  for (int d : {1, 3}) select(5), dozen(d);
  for (int n : {0, 1}) select(1), number(n);
  EXPECT_EQ(table_->starting_balance(), 10000) << "from the first chip selection's initial balance";
  // Stakes leave the balance as the chips go down: 10000 - 2 x 500 - 2 x 100 = 8800.
  EXPECT_EQ(table_->balance(), 8800);
  closed(), can_bet();
  EXPECT_EQ(result(), Value(20));
  EXPECT_EQ(table_->balance(), 8800) << "20 lies in dozen 2: nothing comes back";

  // Needed although can_bet() was called just before the result: reading the result ends that
  // pass, and the window has to be reported again before chips may go down.
  ASSERT_TRUE(can_bet());
  repeat();
  EXPECT_EQ(table_->layout(), table_->spins().back().layout);
  for (int n : {2, 34}) select(1), number(n);
  // Doubling covers the repeated chips and the two new ones alike: 1200 + 200 = 1400 becomes 2800,
  // which takes the balance from 8800 to 6000.
  double_all();
  Layout expected;
  for (int d : {1, 3}) expected.add_dozen(d, 1000);
  for (int n : {0, 1, 2, 34}) expected.add_number(n, 200);
  EXPECT_EQ(table_->layout(), expected);
  EXPECT_EQ(table_->balance(), 6000);
  closed(), can_bet();
  EXPECT_EQ(result(), Value(5));
  EXPECT_EQ(table_->balance(), 9000) << "dozen 1 returns 3 x 10";

  ASSERT_TRUE(can_bet());
  repeat();
  // The new numbers go down at 2, the stake the repeated numbers already have, so the doubling
  // leaves all six at 4: 2800 + 400 = 3200 becomes 6400.
  for (int n : {3, 35}) select(2), number(n);
  double_all();
  EXPECT_EQ(table_->layout().total(), 6400);
  EXPECT_EQ(table_->balance(), 2600);
  closed(), can_bet();
  EXPECT_EQ(result(), Value(35));
  // In cents that is 36 x 400 + 3 x 2000 = 20400 on top of 2600. Both factors include the stake
  // itself.
  EXPECT_EQ(table_->balance(), 23000) << "35 returns 36 x 4 and dozen 3 returns 3 x 20";

  ASSERT_EQ(observer_.spins.size(), 3u);
  std::vector<Cents> staked, returned, balances;
  for (const SpinRecord& s : observer_.spins)
    staked.push_back(s.staked), returned.push_back(s.returned), balances.push_back(s.balance);
  EXPECT_EQ(staked, (std::vector<Cents>{1200, 2800, 6400}));
  EXPECT_EQ(returned, (std::vector<Cents>{0, 3000, 20400}));
  // The balance in a record is the one after that spin's payout.
  EXPECT_EQ(balances, (std::vector<Cents>{8800, 9000, 23000}));
  EXPECT_TRUE(table_->layout().empty()) << "the chips leave the table with the result";
}

TEST_F(SimTableTest, TheFirstPassWhoseBookedBalanceIsNotTheTablesIsKept) {
  ASSERT_TRUE(can_bet());
  op("click_at_base_unit", at({"USD", 5, 100, 100, 1}));
  dozen(1);
  // The 5 on dozen 1 has already left the table's balance, yet booking 100 is no disagreement: the
  // figure is compared with the balance the pass began with.
  op("click_at_base_unit", at({"USD", 1, 100, 100, 1}));  // the balance before this pass's chips
  number(0);
  closed(), can_bet(), result();
  EXPECT_FALSE(table_->first_disagreement());
  ASSERT_TRUE(can_bet());
  // The first pass lost 6, so the table stands at 94 while the strategy books 90.5. The 80 that
  // follows is further off but must not replace this entry.
  op("click_at_base_unit", at({"USD", 1, 90.5, 100, 1}));
  op("click_at_base_unit", at({"USD", 1, 80, 100, 1}));
  ASSERT_TRUE(table_->first_disagreement());
  EXPECT_EQ(table_->first_disagreement()->spin, 2);
  EXPECT_EQ(table_->first_disagreement()->table, 9400);
  EXPECT_EQ(table_->first_disagreement()->strategy, 9050) << "the first one is kept";
}

TEST_F(SimTableTest, ZeroPaysItsNumberAndNoDozen) {
  start({0, 0});
  // Set before the first selection, which would otherwise make the 100 it names the starting
  // balance.
  table_->set_starting_balance(5000);
  ASSERT_TRUE(can_bet());
  select(5, 100);
  dozen(1);
  select(1);
  number(0);
  closed(), can_bet(), result();
  EXPECT_EQ(table_->starting_balance(), 5000) << "a balance set beforehand stays";
  // The dozen's 500 is lost, because zero belongs to no dozen, and the 100 on zero returns 36 x
  // 100: 8000 in all.
  EXPECT_EQ(table_->balance(), 5000 - 600 + 3600);
  ASSERT_TRUE(can_bet());
  // Doubling an empty table is accepted quietly, unlike repeating when there is no previous spin,
  // which raises.
  double_all();  // nothing on the table: nothing to double
  EXPECT_TRUE(table_->layout().empty());
  closed(), can_bet(), result();
  EXPECT_EQ(table_->spins().back().staked, 0);
  EXPECT_EQ(table_->balance(), 8000);
}

TEST_F(SimTableTest, LightStateMuteAndPrompt) {
  // The empty script does no harm, since no spin is read here. The 2 is how many times is_light
  // answers true before it turns false.
  start({}, 2);
  std::vector<bool> answers;
  for (int i = 0; i < 4; ++i) answers.push_back(op("is_light", at({})).get<bool>());
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(table_->muted());
  EXPECT_EQ(op("mute", at({})), Value());
  op("speak_message", Value::array());
  op("speak_message", Value::array());
  EXPECT_TRUE(table_->muted());
  EXPECT_EQ(table_->prompts_spoken(), 2);
  // The list is compared whole, so it also shows that asking for the light gives no notice.
  EXPECT_EQ(observer_.notices,
            (std::vector<std::string>{"table muted", "the table speaks its prompt", "the table speaks its prompt"}));
}

TEST_F(SimTableTest, OperationsTakeTheirValuesByPositionOnly) {
  EXPECT_THAT([&] { op("can_I_bet", Value::array({"Demo"})); },
              RaisesError(orbisk::ErrorKind::kHost, "can_I_bet takes 2 values (casino, table), not 1"));
  EXPECT_THAT([&] { op("speak_message", Value::array({1})); },
              RaisesError(orbisk::ErrorKind::kHost, "speak_message takes 0 values, not 1"));
  // No window is open and there is nothing to repeat, yet the error is about the number of values:
  // that check comes before the state of the table is looked at.
  EXPECT_THAT([&] { op("click_at_repeat", at({})); },
              RaisesError(orbisk::ErrorKind::kHost,
                          "click_at_repeat takes 4 values (casino, table, initial_balance, version), not 2"));
  EXPECT_THAT(
      [&] {
        host_->orbisk("mute", at({}), Value{{"loud", false}});
      },
      RaisesError(orbisk::ErrorKind::kHost, "mute takes no named values"));
  EXPECT_THAT([&] { op("result_check", at({})); },
              RaisesError(orbisk::ErrorKind::kHost, "result_check takes 3 values (casino, table, 1), not 2"));
}

TEST(SimTableMoney, ValuesAndTexts) {
  EXPECT_EQ(orbisk::to_json_text(money_value(100)), "1");
  EXPECT_EQ(orbisk::to_json_text(money_value(5)), "0.05");
  EXPECT_EQ(orbisk::to_json_text(money_value(-250)), "-2.5");
  EXPECT_EQ(money_text(123456), "1234.56");
  EXPECT_EQ(money_text(-34600), "-346");
  EXPECT_EQ(money_text(50), "0.5");
  // Dividing -5 by 100 as integers gives 0, which has no sign, so amounts between -1 and 0 are
  // where a minus could get lost.
  EXPECT_EQ(money_text(-5), "-0.05");
}

// The cents a live run rounds an amount to, from its double's exact value.
TEST(SimTableMoney, AmountsRoundToCentsAsTheRunRoundsThem) {
  // Exact ties go to the even cent: 0.625 is stored exactly and gives 62. 0.015 is stored slightly
  // below its decimal value and gives 1, 0.635 slightly above and gives 64. Multiplying by 100 in
  // doubles first would lose this, as 0.015 x 100 comes out as exactly 1.5. At 1e14 + 0.125 the
  // product, 10000000000000012.5, no longer fits a double, yet the tie must still go to 12.
  const std::pair<double, Cents> cases[] = {
      {0.625, 62},   {0.635, 64},
      {0.015, 1},    {0.075, 7},
      {2.675, 267},  {100.456, 10046},
      {-0.625, -62}, {-2.675, -267},
      {0.005, 1},    {0.0049, 0},
      {-0.001, 0},   {1e14 + 0.125, 10000000000000012},
      {1, 100},      {1e15, 100000000000000000},
  };
  for (const auto& [amount, cents] : cases) EXPECT_EQ(rounded_cents(amount), cents) << amount;
}

}  // namespace
}  // namespace orbisk_sim
