// Tests that the exact computation's error bound bounds: its percentage,
// widened by error_bound, must overlap a bracket worked out apart from it,
// from below and from above with every rounding directed outwards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "simulation/exact_merged.h"
#include "simulation/exact_percentage.h"
#include "simulation/spin_step.h"

namespace drovik {
namespace {

struct Workload {
  double base, balance, goal, loss;
  double straight_up_limit;  // element 0 of max_bets; element 5 is 10000
};

std::ostream& operator<<(std::ostream& os, const Workload& w) {
  return os << "(" << w.base << ", " << w.balance << ", " << w.goal << ", " << w.loss << ") limit "
            << w.straight_up_limit;
}

double down(double x) { return std::nextafter(x, -std::numeric_limits<double>::infinity()); }
double up(double x) { return std::nextafter(x, std::numeric_limits<double>::infinity()); }

struct Bracket {
  double lo = 0, hi = 100;  // in percent
};
constexpr Bracket kTenthBracket{73.826828963091955, 73.826828963096432};  // (0.1, 1000, 100, 1000)

// The probability of "yes" from below and from above, by value iteration
// over every state (balance, reference, losses): from 0 every sweep stays
// below the true values, from 1 above them, as long as every sum and
// quotient is rounded away from the side it bounds.
Bracket bracket_of(const Workload& w) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
  const RunLimits limits = make_run_limits(*p, w.straight_up_limit, 10000);
  constexpr int kYes = -1, kNo = -2;
  using Key = std::tuple<double, double, std::int64_t>;
  std::map<Key, int> index;
  std::vector<SimulationState> states;
  auto find = [&](const SimulationState& s) {
    if (!continues(s, *p, limits)) return succeeded(s, *p) ? kYes : kNo;
    auto [it, fresh] = index.emplace(Key{s.balance, reference_of(s), s.losses}, static_cast<int>(states.size()));
    if (fresh) states.push_back(s);
    return it->second;
  };
  find(start_state(*p));
  // Per state, where each outcome leads, with how many outcomes lead there.
  std::vector<std::map<int, int>> next;
  for (std::size_t i = 0; i < states.size(); ++i) {
    std::map<int, int> to;
    for (int outcome = 0; outcome <= 36; ++outcome) ++to[find(step(states[i], outcome, *p))];
    next.push_back(to);
  }
  std::vector<double> lo(states.size(), 0.0), hi(states.size(), 1.0);
  // Both sides move monotonically; they stop where the rounding they are
  // pushed by outweighs what a sweep still brings.
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t i = states.size(); i-- > 0;) {
      double l = 0, h = 0;
      for (const auto& [t, count] : next[i]) {
        const double vl = t == kYes ? 1.0 : t == kNo ? 0.0 : lo[static_cast<std::size_t>(t)];
        const double vh = t == kYes ? 1.0 : t == kNo ? 0.0 : hi[static_cast<std::size_t>(t)];
        l = down(l + down(count * vl));
        h = up(h + up(count * vh));
      }
      l = down(l / 37);
      h = up(h / 37);
      if (l > lo[i]) lo[i] = l, moved = true;
      if (h < hi[i]) hi[i] = h, moved = true;
    }
  }
  return {down(100 * lo[0]), up(100 * hi[0])};
}

ExactResult solve(const Workload& w, ExactMethod method) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
  return exact_success(*p, make_run_limits(*p, w.straight_up_limit, 10000), {}, 0, method);
}

// The bound is honest when the true value, somewhere in the bracket, can
// lie within it of the percentage.
void expect_within_bound(const ExactResult& r, const Bracket& b, const char* chain) {
  EXPECT_LE(r.percentage - r.error_bound, b.hi) << chain;
  EXPECT_GE(r.percentage + r.error_bound, b.lo) << chain;
  // And it says something: far below a millionth of a percent.
  EXPECT_LT(r.error_bound, 1e-9) << chain;
}

TEST(ExactBound, BothChainsLieWithinTheirBoundOfABracketFromBothSides) {
  // Whole cents (both chains), a start off the cents (the chain over all
  // states alone), goals and loss limits off the cents, a table limit
  // that ends runs.
  for (const Workload& w : {Workload{1, 100, 50, 100, 1000}, Workload{0.5, 300, 60, 250, 1000},
                            Workload{1, 1000, 200, 1000, 8}, Workload{0.35, 120.456, 40, 90, 1000},
                            Workload{0.2, 200, 40.005, 90.333, 8}, Workload{2.5, 2000, 300, 1500, 1000}}) {
    SCOPED_TRACE(::testing::Message() << w);
    const Bracket b = bracket_of(w);
    ASSERT_LT(b.hi - b.lo, 1e-11);  // tight enough to test a bound of 1e-12
    expect_within_bound(solve(w, ExactMethod::kAllStates), b, "all states");
    auto p = std::make_unique<SimulationParams>();
    make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
    if (merged_chain_applies(*p, make_run_limits(*p, w.straight_up_limit, 10000)))
      expect_within_bound(solve(w, ExactMethod::kMerged), b, "merged");
  }
}

// Worked out elsewhere, from below and from above. Totals that drop the
// small masses added to them late fall below it. (The chain over all states
// is checked against it where it is worked out anyway, in
// exact_percentage_test.)
TEST(ExactBound, ATenthBaseUnitLiesWithinItsKnownBracket) {
  const ExactResult r = solve({0.1, 1000, 100, 1000, 1000}, ExactMethod::kMerged);
  EXPECT_GE(r.percentage, kTenthBracket.lo);
  EXPECT_LE(r.percentage, kTenthBracket.hi);
  expect_within_bound(r, kTenthBracket, "merged");
}

}  // namespace
}  // namespace drovik
