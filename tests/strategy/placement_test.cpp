// Tests of the bet placement: the normal, conservative and repeat
// placements, their chip maps, clicks and pauses.
#include "live_run/placement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live_run/run_setup.h"
#include "live_run/spin_loop.h"
#include "orbisk/error.h"
#include "settings/resolution.h"
#include "support/expect_error.h"
#include "support/fake_host.h"
#include "support/kex_trace.h"

namespace drovik {
namespace {

using orbisk::Value;
using Lines = std::vector<std::string>;
using test::RaisesError;

// The tests run place_layout against a fake host that records each call, then compare the recorded
// trace, the counts or the pauses with what the placement should have done. The usual path is
// run_args, then set_up, then place_layout; tests of the repeat path either let settle_spin book a
// lost spin first or set the SpinState flags by hand. Calls are cleared before the step under
// test, so the trace holds the placement alone. The last tests call chip_counts directly and need
// no host.
RunArguments run_args(const Value& casino = "Demo", const Value& base_unit = 1) {
  return {casino,  "Table 1", "USD", base_unit, 100, 200, 1000,
          Value::array({"Drovik KEX Style", 1, 3, kex_numbers()}), "user@example.com", "v2", false};
}

class PlacementTest : public ::testing::Test {
 protected:
  // A freshly set up run, with the setup's host calls cleared.
  SpinState set_up(const RunArguments& args = run_args()) {
    SpinState s = set_up_run(host_, args);
    host_.calls.clear();
    return s;
  }
  std::vector<double> sleeps() const {
    std::vector<double> out;
    for (const auto& c : host_.ops("sleep")) out.push_back(c["args"][0].get<double>());
    return out;
  }
  // GoogleTest builds a new fixture per test, so a chip map, screen size or failure set here
  // cannot leak into another test. Passes of a loop inside one test do share it.
  test::FakeHost host_;
};

TEST_F(PlacementTest, FreshSpinPlacesDozensThenNumbersChipByChip) {
  SpinState s = set_up();
  place_layout(host_, s);
  EXPECT_EQ(host_.trace_lines(), test::kex_first_layout("v2"));
}

// The number 20 loses because it lies in the second dozen, while run_args covers dozens 1 and 3.
// The first stake is two dozens at 5 plus two numbers at 1, so 12, which leaves 88 of 100. The
// added pair is 2 and 34, asked for at 1.0 each.
TEST_F(PlacementTest, AfterALostFirstSpinRepeatsAddsTheNewPairAndDoubles) {
  SpinState s = set_up();
  s.balance = 88;  // as booked after the first stake
  settle_spin(host_, s, 20);
  host_.calls.clear();
  place_layout(host_, s);
  EXPECT_EQ(host_.trace_lines(), test::kex_repeat_layout("1.0", "88", 2, 34));
}

TEST_F(PlacementTest, StakeUsRepeatPausesAreLonger) {
  SpinState s = set_up(run_args("Stake_us"));
  settle_spin(host_, s, 20);
  host_.calls.clear();
  place_layout(host_, s);
  // The 0.01 belongs to the opening click. The four long pauses are one for the repeat click, one
  // per added number and one more before the doubling, which itself has no pause after it.
  EXPECT_EQ(sleeps(), (std::vector<double>{0.01, 0.3, 0.3, 0.3, 0.3}));
  EXPECT_EQ(host_.op_names().back(), "click_at_double");
}

TEST_F(PlacementTest, StakeUsTargetPausesStayShort) {
  SpinState s = set_up(run_args("Stake_us"));
  place_layout(host_, s);
  // Four targets, two dozens and two numbers, give four pauses. The longer Stake_us pause applies
  // to repeating, not to a fresh layout.
  EXPECT_EQ(sleeps(), (std::vector<double>{0.01, 0.1, 0.1, 0.1, 0.1}));
}

// Same steps as the Stake_us repeat test, but the lower-case name gets the short pauses, so the
// comparison is case sensitive.
TEST_F(PlacementTest, CasinoTestIsExact) {
  SpinState s = set_up(run_args("stake_us"));
  settle_spin(host_, s, 20);
  host_.calls.clear();
  place_layout(host_, s);
  EXPECT_EQ(sleeps(), (std::vector<double>{0.01, 0.1, 0.1, 0.1, 0.1}));
}

// With base unit 0.1 the placement asks for 0.1 per number and 0.5 per dozen, then doubles once
// per loss. Two doublings give 0.4 and 2.0, the same stakes the level holds, but reached from the
// base unit.
TEST_F(PlacementTest, ConservativeBuildsFromTheBaseUnitAndDoublesPerLevel) {
  struct Case {
    const char* casino;
    double pause;
  };
  for (const Case& c : {Case{"Demo", 0.2}, Case{"Stake_us", 0.5}}) {
    host_.calls.clear();
    SpinState s = set_up(run_args(c.casino, 0.1));
    s.conservative = true;
    s.losses = 2;
    s.bet_straight_up = 0.4;  // the level's stakes are not used
    s.bet_dozen = 2.0;
    s.straight_up_numbers = Value::array({0, 1, 2, 34, 3, 35});
    place_layout(host_, s);
    // The flag is used up by one placement, so the next one is not conservative unless it is set
    // again.
    EXPECT_FALSE(s.conservative);
    auto fbc = host_.ops("find_best_combination");
    ASSERT_EQ(fbc.size(), 2u);
    EXPECT_EQ(orbisk::to_json_text(fbc[0]["args"][3]), "0.1");
    EXPECT_EQ(orbisk::to_json_text(fbc[1]["args"][3]), "0.5");
    EXPECT_EQ(host_.count("click_on_twelve"), 2);
    EXPECT_EQ(host_.count("click_on_number"), 6);
    EXPECT_EQ(host_.count("click_at_double"), 2);
    std::vector<double> want = {0.01};
    // Two dozens and six numbers make eight target pauses, short for both casinos; only the
    // doubling pause depends on the casino.
    want.insert(want.end(), 8, 0.1);
    want.insert(want.end(), {c.pause, c.pause});
    EXPECT_EQ(sleeps(), want) << c.casino;
    Lines tail = host_.trace_lines(host_.calls.size() - 4);
    EXPECT_EQ(tail, (Lines{
        R"({"op":"click_at_double","args":[")" + std::string(c.casino) + R"(","Table 1",100,"v2"]})",
        R"({"op":"sleep","args":[)" + orbisk::to_json_text(c.pause) + "]}",
        R"({"op":"click_at_double","args":[")" + std::string(c.casino) + R"(","Table 1",100,"v2"]})",
        R"({"op":"sleep","args":[)" + orbisk::to_json_text(c.pause) + "]}",
    }));
  }
}

TEST_F(PlacementTest, ConservativeAtLevelOneDoublesNothing) {
  SpinState s = set_up();
  s.conservative = true;
  place_layout(host_, s);
  EXPECT_FALSE(s.conservative);
  EXPECT_EQ(host_.count("click_at_double"), 0);
  EXPECT_EQ(host_.count("click_on_number"), 2);
}

TEST_F(PlacementTest, RepeatComesBeforeConservative) {
  SpinState s = set_up();
  s.repeat = true;
  s.conservative = true;
  s.add_two_numbers = false;
  place_layout(host_, s);
  // The repeat branch leaves the conservative flag standing, so it is still pending for a later
  // placement.
  EXPECT_TRUE(s.conservative);
  EXPECT_EQ(host_.count("click_at_repeat"), 1);
  EXPECT_EQ(host_.count("find_best_combination"), 0);
}

TEST_F(PlacementTest, RepeatWithoutAddedNumbers) {
  for (bool double_bets : {false, true}) {
    host_.calls.clear();
    SpinState s = set_up();
    s.repeat = true;
    s.add_two_numbers = false;
    s.double_bets = double_bets;
    place_layout(host_, s);
    // Both 0.1 pauses occur even when nothing is added or doubled: the second comes after the step
    // for added numbers, whether or not a doubling follows.
    Lines want = {
        R"({"op":"click_at","args":[960.0,540.0]})",
        R"({"op":"sleep","args":[0.01]})",
        R"({"op":"click_at","args":[960.0,540.0]})",
        R"({"op":"click_at_repeat","args":["Demo","Table 1",100,"v2"]})",
        R"({"op":"sleep","args":[0.1]})",
        R"({"op":"sleep","args":[0.1]})",
    };
    if (double_bets) want.push_back(R"({"op":"click_at_double","args":["Demo","Table 1",100,"v2"]})");
    EXPECT_EQ(host_.trace_lines(), want);
  }
}

TEST_F(PlacementTest, ChipMapsWithSeveralChipsReselectForEveryTarget) {
  // The dozen stake of 5 becomes two chips of 2 and one of 1, the number stake of 1 two chips of
  // 0.5. Since a target ends on the last chip of its map, the next must select the first chip
  // again.
  host_.chips = [](const Value& amount) {
    return amount == Value(5) ? Value::array({Value::array({2, 2}), Value::array({1, 1})})
                              : Value::array({Value::array({0.5, 2})});
  };
  SpinState s = set_up();
  s.straight_up_numbers = Value::array({7});
  place_layout(host_, s);
  Lines want = {
      R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",2,100,100,"v2"]})",
      R"({"op":"click_on_twelve","args":["Demo","Table 1",1]})",
      R"({"op":"click_on_twelve","args":["Demo","Table 1",1]})",
      R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",1,100,100,"v2"]})",
      R"({"op":"click_on_twelve","args":["Demo","Table 1",1]})",
      R"({"op":"sleep","args":[0.1]})",
      R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",2,100,100,"v2"]})",
      R"({"op":"click_on_twelve","args":["Demo","Table 1",3]})",
      R"({"op":"click_on_twelve","args":["Demo","Table 1",3]})",
      R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",1,100,100,"v2"]})",
      R"({"op":"click_on_twelve","args":["Demo","Table 1",3]})",
      R"({"op":"sleep","args":[0.1]})",
      R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",0.5,100,100,"v2"]})",
      R"({"op":"click_on_number","args":["Demo","Table 1",7]})",
      R"({"op":"click_on_number","args":["Demo","Table 1",7]})",
      R"({"op":"sleep","args":[0.1]})",
  };
  // The first five calls are the opening click, pause and click, and the two find_best_combination
  // queries. Both maps are therefore fetched before the first chip is selected.
  EXPECT_EQ(host_.trace_lines(5), want);
}

TEST_F(PlacementTest, EmptyMapsZeroCountsAndNoNumbersAreNoErrors) {
  host_.chips = [](const Value& amount) {
    return amount == Value(5) ? Value::array() : Value::array({Value::array({1, 0})});
  };
  SpinState s = set_up();
  s.straight_up_numbers = Value::array({4});
  place_layout(host_, s);
  EXPECT_EQ(host_.count("click_on_twelve"), 0);
  EXPECT_EQ(host_.count("click_on_number"), 0);
  EXPECT_EQ(host_.count("click_at_base_unit"), 1);  // the number's chip, chosen for no click
  // A target keeps its pause even when its map leads to no click: two dozens and one number.
  EXPECT_EQ(sleeps(), (std::vector<double>{0.01, 0.1, 0.1, 0.1}));

  host_.calls.clear();
  s.straight_up_numbers = Value::array();
  host_.chips = [](const Value& amount) { return Value::array({Value::array({amount, 1})}); };
  // The same state places a full layout again, because place_layout does not switch to repeating
  // by itself; settle_spin does that.
  place_layout(host_, s);
  EXPECT_EQ(host_.count("click_on_number"), 0);
  EXPECT_EQ(host_.count("click_on_twelve"), 2);
  EXPECT_EQ(host_.count("find_best_combination"), 2);
}

// The added pair goes down at half the stake, 4 / 2 = 2.0, because the doubling that follows
// brings it up to the full amount.
TEST_F(PlacementTest, RepeatAsksForTheHalfStakeEvenWithAnEmptyPair) {
  SpinState s = set_up();
  s.repeat = true;
  s.double_bets = true;
  s.bet_straight_up = 4;
  s.straight_up_numbers = Value::array();
  place_layout(host_, s);
  auto fbc = host_.ops("find_best_combination");
  ASSERT_EQ(fbc.size(), 1u);
  EXPECT_EQ(orbisk::to_json_text(fbc[0]["args"][3]), "2.0");
  EXPECT_EQ(host_.count("click_on_number"), 0);
  EXPECT_EQ(sleeps(), (std::vector<double>{0.01, 0.1, 0.1}));
}

TEST_F(PlacementTest, HalfStakeIsRoundedToCents) {
  SpinState s = set_up(run_args("Demo", 0.01));
  s.repeat = true;
  s.bet_straight_up = 0.03;  // half is a double just below 0.015
  place_layout(host_, s);
  EXPECT_EQ(orbisk::to_json_text(host_.ops("find_best_combination")[0]["args"][3]), "0.01");
}

TEST_F(PlacementTest, UnsetDozenIsClickedAsItIs) {
  RunArguments args = run_args();
  args.number = Value::array({"Drovik Custom", -1, 2, Value::array({13, 14})});
  SpinState s = set_up(args);
  place_layout(host_, s);
  auto twelves = host_.ops("click_on_twelve");
  ASSERT_EQ(twelves.size(), 2u);
  // The -1 reaches the host unchanged; the placement neither skips nor rejects it.
  EXPECT_EQ(twelves[0]["args"][2], -1);
  EXPECT_EQ(twelves[1]["args"][2], 2);
}

TEST_F(PlacementTest, ScreenCentreIsARealDivision) {
  host_.screen = Value::array({1367, 767});
  SpinState s = set_up();
  place_layout(host_, s);
  // 1367 / 2 and 767 / 2 must keep their halves; integer division would click at 683 and 383.
  EXPECT_EQ(host_.trace_lines(0)[0], R"({"op":"click_at","args":[683.5,383.5]})");
}

TEST_F(PlacementTest, HostFailurePassesThroughAndStopsThePlacement) {
  host_.fail_at("click_on_number", 2, "table gone");
  SpinState s = set_up();
  try {
    place_layout(host_, s);
    FAIL() << "no failure";
  } catch (const test::HostFault& e) {
    EXPECT_STREQ(e.what(), "table gone");
  }
  // The failing click is not recorded, so the trace ends with the chip selection for the second
  // number, and nothing follows it.
  EXPECT_EQ(host_.op_names().back(), "click_at_base_unit");
}

TEST(ChipCountsTest, ListPairsAndObjectKeys) {
  auto pairs = chip_counts(Value::array({Value::array({5, 2}), Value::array({0.5, 1}), Value::array({1, -3})}));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(orbisk::to_json_text(pairs[1].first), "0.5");
  EXPECT_EQ(pairs[0].second, 2);
  // A negative count is raised to zero, so it means no clicks and not an error.
  EXPECT_EQ(pairs[2].second, 0);

  Value map = Value::object();
  map["25"] = 1;
  map["0.5"] = 3;
  map["1e1"] = true;
  auto keyed = chip_counts(map);
  ASSERT_EQ(keyed.size(), 3u);
  EXPECT_EQ(orbisk::to_json_text(keyed[0].first), "25");  // the map's own order
  EXPECT_EQ(orbisk::to_json_text(keyed[1].first), "0.5");
  EXPECT_EQ(keyed[1].second, 3);
  // Object keys are text and are parsed as numbers: "25" stays an integer, while the exponent form
  // "1e1" becomes the real 10.0. The count true is taken as 1.
  EXPECT_EQ(orbisk::to_json_text(keyed[2].first), "10.0");
  EXPECT_EQ(keyed[2].second, 1);
}

TEST(ChipCountsTest, AnythingElseIsTypeError) {
  // In turn: null, a bare number, an entry that is no pair, a fractional count, a triple, and a
  // chip value that is not numeric. The message quotes the whole answer, not just the bad entry.
  for (const Value& bad : {Value(), Value(5), Value::array({5}), Value::array({Value::array({5, 1.5})}),
                           Value::array({Value::array({5, 1, 1})}), Value({{"five", 1}})}) {
    EXPECT_THAT([&] { chip_counts(bad); },
                RaisesError(orbisk::ErrorKind::kType,
                            "the answer of find_best_combination must be a chip map (a list of [chip value, count] "
                            "pairs), not " + orbisk::kind_and_text(bad)))
        << orbisk::describe(bad);
  }
}

}  // namespace
}  // namespace drovik
