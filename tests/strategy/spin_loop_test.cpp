// Tests of the spin loop: its condition, the betting and result steps of a
// pass, and the settling of won and lost spins.
#include "live_run/spin_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "live_run/placement.h"
#include "live_run/run_setup.h"
#include "orbisk/error.h"
#include "settings/resolution.h"
#include "support/expect_error.h"
#include "support/fake_host.h"

namespace drovik {
namespace {

using orbisk::Value;
using test::RaisesError;

// GoogleTest builds a new fixture for each test, so answer scripts, the random state and recorded
// calls do not carry over between tests. Cases looped inside one test do share host_, which is why
// they set the wheel script again each time.
class SpinLoopTest : public ::testing::Test {
 protected:
  // The settings hold the style, the first and second dozen and the number list. The run starts at
  // balance 100, with a profit goal of 200 and a maximum loss of 1000.
  SpinState set_up(const Value& settings = Value::array({"Drovik KEX Style", 1, 3, kex_numbers()})) {
    RunArguments args{"Demo", "Table 1", "USD", 1, 100, 200, 1000, settings, "user@example.com", "v2", false};
    SpinState s = set_up_run(host_, args);
    // Setup records host calls of its own; they are dropped so that counts cover only what the
    // test does next.
    host_.calls.clear();
    return s;
  }
  // Puts the state's layout on the table without booking it: the chips
  // that a settled spin is paid by.
  void lay_out(SpinState& s) {
    // The stake is not deducted here, so a balance set by a test counts as the balance after
    // betting.
    place_layout(host_, s);
    host_.calls.clear();
  }
  // The loop's own host questions, in order.
  std::vector<std::string> loop_ops() const {
    std::vector<std::string> out;
    for (const auto& name : host_.op_names())
      if (name == "can_I_bet" || name == "bet_time_closed" || name == "result_check") out.push_back(name);
    return out;
  }
  test::FakeHost host_;
};

TEST_F(SpinLoopTest, NoResultUntilBettingHasClosedAndTheNextWindowOpens) {
  SpinState s = set_up();
  // Pass 1 takes true and false, pass 2 takes false, true, false, and pass 3 takes false, true,
  // true. Each pass asks can_I_bet first and asks it again only once betting has closed.
  host_.can_bet_answers = {true, false, false, false, true};
  host_.closed_answers = {false, true, true};
  host_.wheel = {20};
  play_pass(host_, s);  // bets; betting not closed yet
  play_pass(host_, s);  // closed, but the next window is not open
  EXPECT_EQ(s.spin, 1);
  play_pass(host_, s);  // no window to bet in; closed and open: the result
  EXPECT_EQ(loop_ops(), (std::vector<std::string>{"can_I_bet", "bet_time_closed", "can_I_bet", "bet_time_closed",
                                                  "can_I_bet", "can_I_bet", "bet_time_closed", "can_I_bet",
                                                  "result_check"}));
  EXPECT_EQ(host_.count("click_at"), 2);  // one layout
  EXPECT_EQ(s.spin, 2);
  EXPECT_EQ(orbisk::to_json_text(s.balances), "[100]");
  EXPECT_EQ(s.balance, Number(88));
}

// Zero belongs to no dozen, so neither dozen stake of 5 comes back. The 124 still beats the
// starting 100 and becomes the new high mark.
TEST_F(SpinLoopTest, ZeroAmongTheNumbersCreditsTheStraightUpOnly) {
  SpinState s = set_up();
  host_.wheel = {0};
  play_pass(host_, s);
  EXPECT_EQ(s.balance, Number(124));  // 88 + 36 * 1
  EXPECT_EQ(s.initial_balance_1, Number(124));
  EXPECT_EQ(s.losses, 0);
}

// Both scripts of window answers are empty and so answer true: one pass bets 12 and settles the
// loss, which asks for the layout to be repeated and doubled.
TEST_F(SpinLoopTest, ZeroNotAmongTheNumbersIsLostWithoutDozenReturn) {
  SpinState s = set_up(Value::array({"Drovik Custom", 1, 2, Value::array({5, 17})}));
  host_.wheel = {0};
  play_pass(host_, s);
  EXPECT_EQ(s.balance, Number(88));
  EXPECT_EQ(s.losses, 1);
  EXPECT_TRUE(s.repeat && s.double_bets);
  EXPECT_EQ(orbisk::to_json_text(s.straight_up_numbers), "[]");  // the list has no second pair
}

TEST_F(SpinLoopTest, WinExactlyAtTheHighMarkResetsOneCentBelowRecovers) {
  struct Case {
    double balance_before;
    bool reset;
  };
  // The sums are 100, 99.99 and 100.004 against a high mark of 100. Reaching the mark is enough
  // for a reset; 99.99 is still a recovery, which keeps repeat and turns conservative on.
  for (const Case& c : {Case{49, true}, Case{48.99, false}, Case{49.004, true}}) {
    SpinState s = set_up();
    s.balance = c.balance_before;  // + 36 * 1 + 3 * 5 = 51
    lay_out(s);
    s.repeat = true;
    settle_spin(host_, s, 1);
    EXPECT_EQ(!s.repeat, c.reset) << c.balance_before;
    EXPECT_EQ(s.conservative, !c.reset) << c.balance_before;
    EXPECT_EQ(s.add_two_numbers, c.reset) << c.balance_before;
    EXPECT_FALSE(s.double_bets);
  }
}

// After a win below the high mark, losses serves as the level index, so 1 means level 2. The
// number list grows to that level's four, while the stakes stay at 5 and 1 and the amount at 2 * 5
// + 2 * 1 = 12.
TEST_F(SpinLoopTest, RecoveryPicksTheLevelForTheDistanceAndLeavesTheStakes) {
  SpinState s = set_up();
  s.balance = 0;  // 0 + 51 = 51, 49 below the high mark of 100: level 2
  lay_out(s);
  s.repeat = true;
  settle_spin(host_, s, 1);
  EXPECT_EQ(s.losses, 1);
  EXPECT_EQ(s.bet_amount, Number(12)) << "the repeat control puts the last layout down again";
  EXPECT_EQ(orbisk::to_json_text(s.straight_up_numbers), "[0,1,2,34]");
  EXPECT_EQ(s.bet_dozen, Number(5));
  EXPECT_EQ(s.bet_straight_up, Number(1));
  EXPECT_TRUE(s.repeat);
}

// A reset returns to level 1 but does not cancel a conservative layout already due. The next
// betting pass puts that layout down and clears the flag.
TEST_F(SpinLoopTest, ConservativeLayoutFollowsAResetThatCameWhileItWasDue) {
  SpinState s = set_up();
  s.bet_straight_up = 4;
  s.bet_dozen = 20;
  s.straight_up_numbers = Value::array({0, 1, 2, 34, 3, 35});
  lay_out(s);  // the level-3 layout
  s.conservative = true;
  s.repeat = true;
  s.losses = 2;
  s.balance = 60;
  // Zero pays the straight-up stake of 4 only: 36 * 4 = 144, with nothing from the dozens.
  settle_spin(host_, s, 0);  // 60 + 144 = 204: a new high mark
  EXPECT_EQ(s.losses, 0);
  EXPECT_FALSE(s.repeat);
  EXPECT_TRUE(s.conservative);
  EXPECT_EQ(s.bet_amount, Number(12)) << "the conservative layout of the first pair";
  EXPECT_EQ(orbisk::to_json_text(s.straight_up_numbers), "[0,1]");
  host_.closed_answers = {false};  // a betting pass only
  play_pass(host_, s);
  EXPECT_FALSE(s.conservative);
  // Argument 3 is the amount, so chips are worked out for 1 on a number and then 5 on a dozen.
  // Together with the absent double and repeat clicks, this shows a layout built afresh.
  auto fbc = host_.ops("find_best_combination");
  ASSERT_EQ(fbc.size(), 2u);
  EXPECT_EQ(fbc[0]["args"][3], 1);
  EXPECT_EQ(fbc[1]["args"][3], 5);
  EXPECT_EQ(host_.count("click_at_double"), 0);
  EXPECT_EQ(host_.count("click_at_repeat"), 0);
  // The list takes the balance before the stake, 204, and the balance then drops by 12 to 192.
  EXPECT_EQ(orbisk::to_json_text(s.balances), "[204]");
  EXPECT_EQ(s.balance, Number(192)) << "booked with the level-1 layout that went down";
}

TEST_F(SpinLoopTest, CustomStyleRedrawsAfterANewHighMark) {
  std::set<std::pair<int, int>> seen;
  for (int seed = 0; seed < 20; ++seed) {
    // Seeding before set_up makes all the draws of a round follow from its seed.
    host_.rng.seed(seed);
    SpinState s = set_up(Value::array({"Drovik Custom", 1, 2, Value::array({5, 17, 3, 20})}));
    host_.wheel = {5};
    play_pass(host_, s);
    // The 5 wins as a number and in the first dozen: 88 + 36 * 1 + 3 * 5 = 139, above the mark of
    // 100, which triggers the redraw.
    EXPECT_EQ(s.balance, Number(139));
    int first = s.first_dozen_bet.get<int>(), second = s.second_dozen_bet.get<int>();
    ASSERT_NE(first, second);
    seen.insert({first, second});
    ASSERT_EQ(s.winning_numbers.size(), 24u);
    std::set<int> numbers;
    for (const auto& n : s.winning_numbers) {
      // Integer division maps 1 to 36 onto dozens 1 to 3: 12 gives 11 / 12 + 1 = 1 and 13 gives 12
      // / 12 + 1 = 2.
      int d = (n.get<int>() - 1) / 12 + 1;
      EXPECT_TRUE(d == first || d == second) << n;
      numbers.insert(n.get<int>());
    }
    EXPECT_EQ(numbers.size(), 24u);
    EXPECT_EQ(s.straight_up_numbers, Value::array({s.winning_numbers[0], s.winning_numbers[1]}));
  }
  // The pair is stored in drawn order, so the same two dozens swapped count as different.
  EXPECT_GT(seen.size(), 1u);
}

TEST_F(SpinLoopTest, OtherStylesKeepTheirDozensAndNumbers) {
  for (const char* style : {"Drovik KEX Style", "Drovik Random"}) {
    Value settings = Value::array({style, 2, 3, Value::array({13, 25, 14, 26})});
    SpinState s = set_up(settings);
    host_.wheel = {13};
    play_pass(host_, s);
    // A mark of 139 proves that the win was a new high, the case in which the custom style
    // redraws.
    EXPECT_EQ(s.initial_balance_1, Number(139)) << style;
    EXPECT_EQ(s.first_dozen_bet, 2);
    EXPECT_EQ(s.second_dozen_bet, 3);
    EXPECT_EQ(s.winning_numbers, settings[3]);
  }
}

TEST_F(SpinLoopTest, FourCustomNumbersLeaveTheThirdPairEmpty) {
  SpinState s = set_up(Value::array({"Drovik Custom", 1, 2, Value::array({5, 17, 3, 20})}));
  // 30 and 31 lie in the third dozen and lose twice, raising the level to 3. The stakes are 2 * 1
  // + 2 * 5 = 12, 4 * 2 + 2 * 10 = 28 and 4 * 4 + 2 * 20 = 56; six numbers would have made the
  // last one 64.
  host_.wheel = {30, 31, 20};
  play_pass(host_, s);
  play_pass(host_, s);
  EXPECT_EQ(orbisk::to_json_text(s.straight_up_numbers), "[]");
  // Only calls from this index on belong to the third pass.
  std::size_t from = host_.calls.size();
  play_pass(host_, s);
  int fbc = 0, numbers = 0;
  for (std::size_t i = from; i < host_.calls.size(); ++i) {
    fbc += host_.calls[i]["op"] == "find_best_combination";
    numbers += host_.calls[i]["op"] == "click_on_number";
  }
  EXPECT_EQ(fbc, 1);
  EXPECT_EQ(numbers, 0);
  // 20 is the fourth number: won. Four numbers are on the table, not the
  // six of the level: 100 - 12 - 28 - 56 + 36 * 4 + 3 * 20 = 208
  EXPECT_EQ(s.balance, Number(208));
  EXPECT_EQ(s.losses, 0);
}

TEST_F(SpinLoopTest, UnsetDozenFailsTheFirstLostSpinThatTestsIt) {
  const std::string message = "get_numbers(-1) gave no value: no dozen list to look for the result in";
  struct Case {
    Value first, second;
    std::int64_t result;
    bool fails;
  };
  // The dozens are tested in order. With the first unset, 20 fails although the second dozen holds
  // it; 7 is found in the first dozen, so the unset second is not reached; 20 misses the first and
  // fails on the second.
  for (const Case& c : {Case{-1, 2, 20, true}, Case{1, -1, 7, false}, Case{1, -1, 20, true}}) {
    SpinState s = set_up(Value::array({"Drovik Custom", c.first, c.second, Value::array({5, 17})}));
    lay_out(s);
    if (c.fails) {
      EXPECT_THAT([&] { settle_spin(host_, s, c.result); }, RaisesError(orbisk::ErrorKind::kType, message)) << c.result;
    } else {
      settle_spin(host_, s, c.result);
      EXPECT_EQ(s.balance, Number(115)) << c.result;  // the first dozen's stake returned 3 times
    }
  }
}

TEST_F(SpinLoopTest, LoopConditionTestsInTurn) {
  struct Case {
    double balance, bet_straight_up, bet_dozen;
    bool continues;
  };
  // initial 100, goal 200, max loss 1000, bet_amount 12; limits 2 and 10
  const Case cases[] = {
      {-888, 1, 5, true},  {-888.01, 1, 5, false}, {299.99, 1, 5, true}, {300, 1, 5, false},
      {100, 2, 10, true},  {100, 2.01, 5, false},  {100, 1, 10.01, false},
  };
  // The next stake counts towards the loss: -888 - 12 = -900 is exactly 1000 below the start and
  // goes on, one cent less stops. A profit of exactly 200 stops, while stakes equal to their
  // limits may still be played.
  for (const Case& c : cases) {
    SpinState s = set_up();
    s.max_straight_up = 2;
    s.max_dozen = 10;
    s.balance = c.balance;
    s.bet_straight_up = c.bet_straight_up;
    s.bet_dozen = c.bet_dozen;
    EXPECT_EQ(loop_continues(s), c.continues) << c.balance << " " << c.bet_straight_up << " " << c.bet_dozen;
  }
}

}  // namespace
}  // namespace drovik
