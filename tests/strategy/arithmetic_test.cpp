// Dozens, number picking and the progression tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "arithmetic/dozens.h"
#include "arithmetic/progression.h"
#include "orbisk/error.h"
#include "support/expect_error.h"
#include "support/fake_host.h"

namespace drovik {
namespace {

using orbisk::Value;
using test::RaisesError;

// Both ends are included, and from greater than to gives an empty array. The order matters,
// because the results are compared as arrays element by element.
Value range(int from, int to) {
  Value v = Value::array();
  for (int n = from; n <= to; ++n) v.push_back(n);
  return v;
}

// A double counts when it equals a whole dozen, so 2.0 selects 13 to 24. The string "1", the
// fraction 2.5 and null are no dozens and give null instead of an error.
TEST(Dozens, GetNumbersByNumericEquality) {
  EXPECT_EQ(get_numbers(1), range(1, 12));
  EXPECT_EQ(get_numbers(2.0), range(13, 24));
  EXPECT_EQ(get_numbers(3), range(25, 36));
  for (const Value& v : {Value(0), Value(4), Value(-1), Value("1"), Value(2.5), Value()})
    EXPECT_TRUE(get_numbers(v).is_null()) << v;
}

// The pair (-1, -1) is both equal and out of range, and it must give the range message, which
// fixes the order of the two checks. Equality is numeric as well: 2.0 and 2 count as the same
// dozen.
TEST(Dozens, RandomizeNumbersChecksRangeBeforeDifference) {
  test::FakeHost host;
  struct Case {
    Value first, second;
    const char* message;
  };
  const Case cases[] = {{1, 1, "The two dozen bets must be different."},
                        {2.0, 2, "The two dozen bets must be different."},
                        {0, 2, "Each dozen bet must be 1, 2, or 3."},
                        {2, 4, "Each dozen bet must be 1, 2, or 3."},
                        {-1, -1, "Each dozen bet must be 1, 2, or 3."},
                        {"1", 2, "Each dozen bet must be 1, 2, or 3."}};
  for (const Case& c : cases) {
    // The call sits in a lambda so that the matcher runs it and sees the error. Capturing by
    // reference works because the lambda is used up within this iteration.
    EXPECT_THAT([&] { randomize_numbers(c.first, c.second, host); },
                RaisesError(orbisk::ErrorKind::kInvalidValue, c.message))
        << c.first << " " << c.second;
  }
}

TEST(Dozens, RandomizeNumbersGivesBothDozensOnce) {
  test::FakeHost host;
  for (auto [a, b] : {std::pair{1, 3}, std::pair{3, 1}}) {
    std::vector<int> got = randomize_numbers(a, b, host).get<std::vector<int>>();
    // The order is random, so sorting leaves just the contents to compare. A missing, repeated or
    // foreign number then shows up as a difference, and both argument orders must give the same 24
    // numbers.
    std::sort(got.begin(), got.end());
    std::vector<int> want;
    for (int n = 1; n <= 12; ++n) want.push_back(n);
    for (int n = 25; n <= 36; ++n) want.push_back(n);
    EXPECT_EQ(got, want);
  }
}

TEST(Dozens, RandomizeNumbersIsUniformOverPositions) {
  // Every number at every position: binomial(N, 1/24) counts. A bound of
  // 6.1 standard deviations per cell keeps the chance of a false failure
  // over all 576 cells below one in a million.
  test::FakeHost host;
  // With 100000 runs a cell expects about 4166.7 hits with a standard deviation of about 63.2, so
  // a count may stray by roughly 385. Changing the number of runs rescales both figures below.
  const int kRuns = 100000;
  // Rows are positions 0 to 23 and columns are the numbers themselves, so 25 columns are needed to
  // index 24. Column 0 is not checked.
  std::vector<std::vector<int>> count(24, std::vector<int>(25, 0));
  for (int r = 0; r < kRuns; ++r) {
    Value v = randomize_numbers(1, 2, host);
    for (int pos = 0; pos < 24; ++pos) ++count[pos][v[pos].get<int>()];
  }
  const double p = 1.0 / 24, mean = kRuns * p, sd = std::sqrt(kRuns * p * (1 - p));
  for (int pos = 0; pos < 24; ++pos)
    for (int n = 1; n <= 24; ++n)
      EXPECT_LT(std::fabs(count[pos][n] - mean), 6.1 * sd) << "number " << n << " at position " << pos;
}

TEST(Dozens, DrawTwoDozensCoversTheSixOrderedPairsEvenly) {
  test::FakeHost host;
  std::map<std::pair<int, int>, int> seen;
  const int kRuns = 60000;
  for (int i = 0; i < kRuns; ++i) ++seen[draw_two_dozens(host)];
  // A pair that was never drawn has no entry in the map, so the loop below could not notice it;
  // the size check has to come first.
  ASSERT_EQ(seen.size(), 6u);
  // The mean is 10000 and the standard deviation about 91.3, so a pair may be off by about 502.
  // Dividing by 6.0 keeps the fractions real, where 1 / 6 in whole numbers would be 0.
  const double mean = kRuns / 6.0, sd = std::sqrt(kRuns * (1 / 6.0) * (5 / 6.0));
  for (auto& [pair, n] : seen) {
    EXPECT_NE(pair.first, pair.second);
    EXPECT_LT(std::fabs(n - mean), 5.5 * sd);
  }
}

TEST(Progression, GenerateSequence) {
  // Three entries are the minimum, even for zero or negative n. From 2 upwards the result has n +
  // 1 entries.
  for (std::int64_t n : {-5, 0, 1, 2}) EXPECT_EQ(generate_sequence(n), Value::array({2, 8, 24})) << n;
  EXPECT_EQ(generate_sequence(3), Value::array({2, 8, 24, 64}));
  EXPECT_EQ(generate_sequence(8), Value::array({2, 8, 24, 64, 160, 384, 896, 2048, 4608}));
  // Every entry is (k+1)*2^(k+1), up to the last that fits 64 bits.
  Value longest = generate_sequence(56);
  ASSERT_EQ(longest.size(), 57u);
  // 57 * 2^57 is about 8.2e18, below the 64-bit limit of about 9.2e18. The next entry, 58 * 2^58,
  // would be about 1.7e19.
  EXPECT_EQ(longest[56].get<std::int64_t>(), 57 * (std::int64_t{1} << 57));
}

// Three separate limits are covered: a sequence entry that is too large, a stake that is too large
// although its sequence fits, and a level below 1. For the second, base 2^40 at level 30 would
// need 35 * 2^70.
TEST(Progression, LevelsBeyondSixtyFourBitsFailNamingTheLevel) {
  ASSERT_THAT([&] { generate_sequence(57); },
              RaisesError(orbisk::ErrorKind::kInvalidValue,
                          "level 57 is too high: its progression entry does not fit a 64-bit whole number"));
  EXPECT_THAT([] { bet_amount_per_level(Number(1), 58); }, RaisesError(orbisk::ErrorKind::kInvalidValue));
  // The stake itself can overflow before the sequence does.
  EXPECT_THAT([] { bet_amount_per_level(Number(std::int64_t{1} << 40), 30); },
              RaisesError(orbisk::ErrorKind::kInvalidValue));
  EXPECT_THAT([] { bet_amount_per_level(Number(1), 0); }, RaisesError(orbisk::ErrorKind::kInvalidValue));
}

TEST(Progression, WorkedStakesAndProfits) {
  struct Row {
    double base;
    std::int64_t level;
    double stake, profit;
  };
  // The rows follow stake = base * (L + 5) * 2^L and profit = base * (41 - 2L) * 2^(L - 1). Level
  // 3 at base 1 gives 8 * 8 = 64 and 35 * 4 = 140. Every figure here is exact in a double, so the
  // checks below can use plain equality.
  const Row rows[] = {
      {1, 1, 12, 39},    {1, 2, 28, 74},    {1, 3, 64, 140},   {1, 4, 144, 264},  {1, 5, 320, 496},
      {0.5, 1, 6, 19.5}, {0.5, 2, 14, 37},  {0.5, 3, 32, 70},  {0.5, 4, 72, 132}, {0.5, 5, 160, 248},
      {2, 1, 24, 78},    {2, 2, 56, 148},   {2, 3, 128, 280},  {2, 4, 288, 528},  {2, 5, 640, 992},
  };
  for (const Row& r : rows) {
    // The kind of the stake follows the kind of the base, not its value: base 0.5 at level 1
    // stakes 6, yet that 6 must stay a real number.
    bool whole = r.base == std::floor(r.base);
    Number base = whole ? Number(static_cast<std::int64_t>(r.base)) : Number(r.base);
    Number stake = bet_amount_per_level(base, r.level);
    EXPECT_EQ(stake.is_whole(), whole) << r.base << " level " << r.level;
    EXPECT_EQ(stake.real(), r.stake) << r.base << " level " << r.level;
    EXPECT_EQ(profit_per_level(base, r.level), r.profit) << r.base << " level " << r.level;
  }
}

// The dumped text shows the kind: a whole stake prints as 28, a real one as 6.0, and a profit is
// real even for a whole base.
TEST(Progression, ResultKinds) {
  EXPECT_EQ(bet_amount_per_level(Number(1), 2).to_value().dump(), "28");
  EXPECT_EQ(bet_amount_per_level(Number(0.5), 1).to_value().dump(), "6.0");
  EXPECT_EQ(Value(profit_per_level(Number(1), 1)).dump(), "39.0");
  // Doubles as the host's language computes them: 1.0 + 0.2 and (1.5 + 3.6) - 1.2.
  EXPECT_EQ(bet_amount_per_level(Number(0.1), 1).real(), 1.0 + 0.2);
  // The order of operations is part of the expected value. In doubles this sum lands just under
  // 3.9, so regrouping the terms could change the result and with it the level that nearest_level
  // picks for a diff of 3.9.
  EXPECT_EQ(profit_per_level(Number(0.1), 1), (1.5 + 3.6) - 1.2);
  EXPECT_LT(profit_per_level(Number(0.1), 1), 3.9);
  // Level 21: the profit turns negative; the stake is 26 * 2^21, whole.
  EXPECT_EQ(profit_per_level(Number(1), 21), -std::ldexp(1.0, 20));
  Number stake21 = bet_amount_per_level(Number(1), 21);
  EXPECT_TRUE(stake21.is_whole());
  EXPECT_EQ(stake21.whole(), 26 * (std::int64_t{1} << 21));
}

// A real result that overflows, or is not a number, is refused naming the
// inputs: it would otherwise reach the host as null, as if it were a result.
TEST(Progression, ResultsThatAreNotFiniteFailNamingTheInputs) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The call text labels a failure, fn delays the call until the matcher runs it, and message is
  // the error text expected.
  struct Case {
    const char* call;
    std::function<void()> fn;
    const char* message;
  };
  // The stake is checked before the profit, so profit_per_level(1e308, 1) names the stake. In the
  // search from 1e306, levels 1 and 2 yield 3.9e307 and 7.4e307, both short of 1e308, so level 3
  // is tried. Its net profit of 1.4e308 would fit a double, but a sum on the way to it overflows.
  const Case cases[] = {
      {"bet_amount_per_level(1e308, 2)", [] { bet_amount_per_level(Number(1e308), 2); },
       "level 2 with base unit 1e+308: the stake is inf, not a finite amount"},
      {"bet_amount_per_level(-1e308, 2)", [] { bet_amount_per_level(Number(-1e308), 2); },
       "level 2 with base unit -1e+308: the stake is -inf, not a finite amount"},
      {"bet_amount_per_level(inf, 1)", [] { bet_amount_per_level(Number(kInf), 1); },
       "level 1 with base unit inf: the stake is inf, not a finite amount"},
      {"bet_amount_per_level(nan, 3)", [] { bet_amount_per_level(Number(kNaN), 3); },
       "level 3 with base unit nan: the stake is nan, not a finite amount"},
      // The stake 1.2e308 still fits; the returns of a win do not.
      {"profit_per_level(1e307, 1)", [] { profit_per_level(Number(1e307), 1); },
       "level 1 with base unit 1e+307: the profit is inf, not a finite amount"},
      {"profit_per_level(1e308, 1)", [] { profit_per_level(Number(1e308), 1); },
       "level 1 with base unit 1e+308: the stake is inf, not a finite amount"},
      {"profit_per_level(-1e307, 1)", [] { profit_per_level(Number(-1e307), 1); },
       "level 1 with base unit -1e+307: the profit is -inf, not a finite amount"},
      {"profit_per_level(nan, 2)", [] { profit_per_level(Number(kNaN), 2); },
       "level 2 with base unit nan: the stake is nan, not a finite amount"},
      {"nearest_level(1e307, 1)", [] { nearest_level(Number(1e307), Number(1)); },
       "level 1 with base unit 1e+307: the profit is inf, not a finite amount"},
      // Levels 1 and 2 still fit; the search fails at the first level that does not.
      {"nearest_level(1e306, 1e308)", [] { nearest_level(Number(1e306), Number(1e308)); },
       "level 3 with base unit 1e+306: the profit is inf, not a finite amount"},
      {"nearest_level(1, nan)", [] { nearest_level(Number(1), Number(kNaN)); },
       "diff is nan, not an amount: no level's profit can be compared with it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_THAT(c.fn, RaisesError(orbisk::ErrorKind::kInvalidValue, c.message));
  }
  // Amounts that stay finite are results as before, the largest ones too.
  EXPECT_EQ(bet_amount_per_level(Number(1e307), 1).real(), 1.2e308);
  // Scaling by 1e306 rounds, so a few units in the last place are allowed here.
  EXPECT_DOUBLE_EQ(profit_per_level(Number(1e306), 2), 74e306);
  // An infinite diff is accepted, unlike nan, since it can still be compared; no profit covers it
  // and the answer is the top level, 12.
  EXPECT_EQ(nearest_level(Number(1), Number(kInf)), 12);  // beyond every profit
  EXPECT_EQ(nearest_level(Number(1e300), Number(1e301)), 1);
}

TEST(Progression, NearestLevelIsTheFirstWhoseProfitCoversDiff) {
  struct Case {
    Number base, diff;
    std::int64_t level;
  };
  // A profit equal to diff is enough: 39 gives level 1, while 39.01 needs level 2. A diff of 120
  // lies between 74 and 140 and gives level 3. Base 0.1 with 3.9 gives level 2, because the level
  // 1 profit falls just short in doubles. When no level suffices, as with 1e12, the result is 12.
  const Case cases[] = {
      {Number(1), Number(0), 1},      {Number(1), Number(39), 1},       {Number(1), Number(39.01), 2},
      {Number(1), Number(120), 3},    {Number(1), Number(264), 4},      {Number(0.1), Number(3.9), 2},
      {Number(1), Number(1e12), 12},  {Number(2), Number(148), 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nearest_level(c.base, c.diff), c.level) << c.base.real() << " " << c.diff.real();
}

}  // namespace
}  // namespace drovik
