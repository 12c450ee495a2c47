// Why a live run stopped, as orbisk-sim tells it from what it saw: the next
// spin's stakes after the last spin on the table, and the sentence that
// names the test the run failed, with figures only where they explain the
// saved outcome.
#include "reports/stop_reason.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orbisk_sim {
namespace {

// The recovery level of the strategy for base unit 1 (a stand-in with a
// known answer), and the diffs it is asked for.
Progression unit_progression(std::vector<double>* asked_diffs = nullptr) {
  return {[asked_diffs](double diff) {
    if (asked_diffs) asked_diffs->push_back(diff);
    return 3;
  }};
}

const std::vector<int> kKex = {0, 1, 2, 34, 3, 35, 36, 26, 32, 12, 28, 4, 7, 25, 29, 6, 9, 27, 31, 11, 33, 30, 5, 8};

// A spin at `level` of base unit 1 (dozens 1 and 3, the first 2L numbers
// of the KEX list) with `result`.
SpinRecord spin_at(int level, int result) {
  SpinRecord s;
  s.result = result;
  Cents unit = 100LL << (level - 1);
  s.layout.add_dozen(1, 5 * unit);
  s.layout.add_dozen(3, 5 * unit);
  for (int i = 0; i < 2 * level && i < 24; ++i) s.layout.add_number(kKex[static_cast<std::size_t>(i)], unit);
  return s;
}

TEST(NextStakes, FollowTheProgressionThroughTheSpins) {
  std::vector<double> diffs;
  Progression p = unit_progression(&diffs);
  struct Case {
    const char* what;
    std::vector<SpinRecord> spins;
    std::vector<double> curve;
    double total, dozen, number;
  };
  const std::vector<SpinRecord> recovered = {spin_at(1, 20), spin_at(2, 20), spin_at(3, 20), spin_at(4, 0)};
  auto then = [&recovered](SpinRecord next) {
    std::vector<SpinRecord> spins = recovered;
    spins.push_back(next);
    return spins;
  };
  const Case cases[] = {
      {"no spin: level 1", {}, {100}, 12, 5, 1},
      {"lost at level 1: the layout repeated, two numbers added, doubled", {spin_at(1, 20)}, {100, 88}, 28, 10, 2},
      {"lost at level 3 with a dozen return", {spin_at(1, 35), spin_at(2, 5), spin_at(3, 5)}, {100, 103, 105, 101},
       144, 40, 8},
      {"won to the high mark: level 1", {spin_at(1, 20), spin_at(2, 5), spin_at(3, 35)}, {100, 88, 90, 230}, 12, 5, 1},
      {"won below the high mark: the last layout again, as it stands", recovered, {100, 88, 60, -4, 70}, 144, 40, 8},
      {"lost after the recovery: the last layout doubled, no numbers added", then(spin_at(4, 20)),
       {100, 88, 60, -4, 70, -74}, 288, 80, 16},
      // 36 is on the level-4 layout (the table pays it) but not among the six
      // numbers of the recovery level 3: lost, though above the high mark.
      {"a result of the layout beyond the recovery level's numbers is lost", then(spin_at(4, 36)),
       {100, 88, 60, -4, 70, 334}, 288, 80, 16},
      {"a new high mark while the recovery's layout was due: the level-1 layout", then(spin_at(4, 1)),
       {100, 88, 60, -4, 70, 300}, 12, 5, 1},
  };
  for (const Case& c : cases) {
    diffs.clear();
    std::optional<NextStakes> next = next_stakes(c.spins, c.curve, 1, kKex, false, p);
    ASSERT_TRUE(next) << c.what;
    EXPECT_DOUBLE_EQ(next->total, c.total) << c.what;
    EXPECT_DOUBLE_EQ(next->dozen, c.dozen) << c.what;
    EXPECT_DOUBLE_EQ(next->number, c.number) << c.what;
  }
  diffs.clear();
  next_stakes(recovered, {100, 88, 60, -4, 70}, 1, kKex, false, p);
  EXPECT_EQ(diffs, std::vector<double>{30}) << "the distance from 70 to the high mark 100";

  EXPECT_FALSE(next_stakes({spin_at(1, 20)}, {100}, 1, kKex, false, p)) << "a curve that does not match the spins";
  EXPECT_FALSE(next_stakes({spin_at(1, 20)}, {100, 88}, 1, std::nullopt, false, p)) << "numbers not known";
  EXPECT_TRUE(next_stakes({spin_at(1, 1)}, {100, 139}, 1, kKex, true, p)) << "new numbers, not needed yet";
  EXPECT_FALSE(next_stakes({spin_at(1, 1), spin_at(1, 20)}, {100, 139, 127}, 1, kKex, true, p))
      << "the numbers drawn at the high mark are not known";
}

TEST(StopReason, NamesTheTestAndItsFiguresOnlyWhereTheyExplainTheOutcome) {
  RunEnd lost{"Lost", 100, 100, 101, 100.0, 1000.0, 10000.0, NextStakes{144, 80, 16}};
  EXPECT_EQ(stop_reason(lost),
            "the next stake (144) no longer fits above the loss limit: 101 - 144 = -43 is below 0 (100 minus the loss "
            "limit of 100)");
  RunEnd unexplained = lost;
  unexplained.next = NextStakes{12, 5, 1};  // 101 - 12 stays above 0: this stake did not stop the run
  EXPECT_EQ(stop_reason(unexplained),
            "the next stake no longer fits above the loss limit: 101 leaves only 101 above 0 (100 minus the loss "
            "limit of 100)");
  unexplained.max_loss.reset();
  EXPECT_EQ(stop_reason(unexplained), "the next stake no longer fits above the loss limit");

  RunEnd won{"Won", 100, 100, 230, 1000.0, 1000.0, 10000.0, std::nullopt};
  EXPECT_EQ(stop_reason(won), "it reached the goal: the balance 230 is at least 200 (100 plus the goal of 100)");

  RunEnd limit{"Table Limit", 100, 100, -468, 2000.0, 1000.0, 100.0, NextStakes{704, 160, 32}};
  EXPECT_EQ(stop_reason(limit), "the next dozen stake (160) would exceed the table's dozen limit of 100");
  limit.max_dozen = 10000;
  limit.max_straight_up = 20;
  EXPECT_EQ(stop_reason(limit), "the next straight-up stake (32) would exceed the table's straight-up limit of 20");
  limit.max_straight_up = 1000;
  EXPECT_EQ(stop_reason(limit), "a stake of the next spin would exceed the table's limits (straight-up 1000, dozen "
                                "10000)");

  RunEnd tied{"Tied", 100, 50, 100, 10.0, 1000.0, 10000.0, NextStakes{12, 5, 1}};
  EXPECT_EQ(stop_reason(tied),
            "the balance is where it started, and the next stake (12) no longer fits above the loss limit: 100 - 12 "
            "= 88 is below 90 (100 minus the loss limit of 10)");
  tied.max_loss = 1000;
  tied.max_dozen = 4;
  EXPECT_EQ(stop_reason(tied),
            "the balance is where it started, and the next dozen stake (5) would exceed the table's dozen limit of 4");
  EXPECT_EQ(stop_reason(RunEnd{"Bust", 100, 50, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}), "");
}

TEST(StopReason, AmountsAreShownInCents) {
  EXPECT_EQ(amount_text(1.2000000000000002), "1.2");
  EXPECT_EQ(amount_text(-43), "-43");
  EXPECT_EQ(amount_text(0.05), "0.05");
}

}  // namespace
}  // namespace orbisk_sim
