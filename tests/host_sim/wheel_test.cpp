// Tests of the reference host's wheel and random source (host_sim/wheel).
#include "wheel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "orbisk/error.h"
#include "support/expect_error.h"

namespace orbisk_sim {
namespace {

using drovik::test::RaisesError;

// The chi-square statistic of counts against equal expectations.
double chi_square(const std::vector<std::int64_t>& counts) {
  double total = 0;
  for (std::int64_t c : counts) total += static_cast<double>(c);
  const double expected = total / static_cast<double>(counts.size());
  double sum = 0;
  for (std::int64_t c : counts) sum += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected);
  return sum / expected;
}

// Upper points of the chi-square distribution that a fair source exceeds
// with probability below 1e-6: 36 and 5 degrees of freedom.
constexpr double kChi36 = 91.6;
constexpr double kChi5 = 35.9;

TEST(Wheel, EveryPocketEquallyLikely) {
  Wheel wheel(12345);
  std::vector<std::int64_t> counts(37, 0);
  for (int i = 0; i < 37 * 20000; ++i) {
    const std::int64_t o = wheel.draw();
    ASSERT_GE(o, 0);
    ASSERT_LE(o, 36);
    ++counts[static_cast<std::size_t>(o)];
  }
  EXPECT_LT(chi_square(counts), kChi36);
}

// Bounds just above a power of two are where a modulo would favour the low
// results most (by half, for 3 * 2^30 on 32 bits): six equal bands of the
// range must fill equally.
TEST(Wheel, BelowIsUnbiasedForAwkwardBounds) {
  for (std::uint64_t n : {std::uint64_t{3} << 30, std::uint64_t{3} << 62, std::uint64_t{6}}) {
    Wheel wheel(777);
    std::vector<std::int64_t> bands(6, 0);
    const std::uint64_t band = n / 6;
    for (int i = 0; i < 600000; ++i) {
      const std::uint64_t x = wheel.below(n);
      ASSERT_LT(x, n);
      ++bands[static_cast<std::size_t>(x / band)];
    }
    EXPECT_LT(chi_square(bands), kChi5) << n;
  }
}

TEST(Wheel, BelowOneAndZero) {
  Wheel wheel(1);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(wheel.below(1), 0u);
  ASSERT_THAT([&] { wheel.below(0); }, RaisesError(orbisk::ErrorKind::kHost, "random_below needs a bound above 0"));
}

TEST(Wheel, AScriptComesFirstAndInOrder) {
  Wheel wheel(5, std::vector<std::int64_t>{5, 0, 36, 5});
  EXPECT_TRUE(wheel.scripted());
  EXPECT_EQ(wheel.script_left(), 4u);
  std::vector<std::int64_t> drawn;
  for (int i = 0; i < 4; ++i) drawn.push_back(wheel.draw());
  EXPECT_EQ(drawn, (std::vector<std::int64_t>{5, 0, 36, 5}));
  EXPECT_EQ(wheel.script_left(), 0u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT([&] { wheel.draw(); }, RaisesError(orbisk::ErrorKind::kHost, "wheel script exhausted"));
  }
}

TEST(Wheel, AnEmptyScriptIsExhaustedAtOnce) {
  Wheel wheel(std::nullopt, std::vector<std::int64_t>{});
  EXPECT_THAT([&] { wheel.draw(); }, RaisesError(orbisk::ErrorKind::kHost, "wheel script exhausted"));
  EXPECT_LT(wheel.below(10), 10u);  // the random source is not scripted
}

std::vector<std::int64_t> draws(Wheel& wheel, int n) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(wheel.draw());
  return out;
}

TEST(Wheel, ASeedRepeatsItsOutcomes) {
  Wheel a(42), b(42), c(43);
  const std::vector<std::int64_t> first = draws(a, 500);
  EXPECT_EQ(first, draws(b, 500));
  EXPECT_NE(first, draws(c, 500));
}

TEST(Wheel, TheRandomSourceLeavesTheOutcomesAlone) {
  Wheel plain(42), busy(42);
  std::vector<std::int64_t> interleaved;
  for (int i = 0; i < 500; ++i) {
    busy.below(1000 + static_cast<std::uint64_t>(i));
    interleaved.push_back(busy.draw());
  }
  EXPECT_EQ(draws(plain, 500), interleaved);
  Wheel x(9), y(9);
  std::vector<std::uint64_t> xs, ys;
  for (int i = 0; i < 100; ++i) {
    xs.push_back(x.below(1u << 20));
    ys.push_back(y.below(1u << 20));
  }
  EXPECT_EQ(xs, ys);
}

TEST(Wheel, UnseededWheelsDiffer) {
  Wheel a, b;
  EXPECT_FALSE(a.scripted());
  EXPECT_NE(draws(a, 100), draws(b, 100));
}

}  // namespace
}  // namespace orbisk_sim
