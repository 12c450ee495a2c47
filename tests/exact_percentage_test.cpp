// Tests of the exact success probability (strategy/simulation/exact_percentage).
#include "simulation/exact_percentage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "simulation/simulator.h"
#include "simulation/spin_step.h"
#include "support/fake_host.h"

namespace drovik {
namespace {

using orbisk::Value;
using testing::FakeHost;

std::unique_ptr<SimParams> params(double base, double balance, double goal, double max_loss) {
  auto p = std::make_unique<SimParams>();
  make_sim_params(base, balance, goal, max_loss, *p);
  return p;
}

// Elements 0 and 5 of the table limits 1000, 2000, 3000, 4000, 5000, 10000.
RunLimits table(const SimParams& p) { return make_run_limits(p, 1000, 10000); }

ExactResult exact(double base, double balance, double goal, double max_loss,
                  const ExactProgressFn& progress = {}, std::uint64_t max_states = kMaxExactStates) {
  auto p = params(base, balance, goal, max_loss);
  return exact_success(*p, table(*p), progress, max_states);
}

// A plain second method for small chains: every state (balance, reference,
// losses) reachable with any of the 37 outcomes, then the probability of
// "yes" by Gauss-Seidel sweeps until nothing changes.
struct Solved {
  double percentage;
  // Counts the states in which the run still spins; the final "yes" and "no" are not among them.
  std::size_t states;
};

// Numbers the reachable states, lists the 37 successors of each, then iterates on the
// probabilities. The run must spin at least once: with no state to number, value[0] at the end
// would not exist.
Solved solve_plainly(double base, double balance, double goal, double max_loss) {
  auto p = params(base, balance, goal, max_loss);
  const RunLimits limits = table(*p);
  using Key = std::tuple<double, double, int>;
  std::map<Key, int> index;
  std::vector<SimState> states;
  std::vector<std::vector<int>> next;  // -1: "yes", -2: "no"
  auto find = [&](const SimState& s) {
    if (!continues(s, *p, limits)) return succeeded(s, *p) ? -1 : -2;
    // The doubles in the key compare exactly, so two paths share a state just when they arrive at
    // the same balance, reference and losses. emplace() leaves an existing entry alone; a new one
    // gets the position its state is about to take in `states`.
    auto [it, fresh] = index.emplace(Key{s.balance, reference_of(s), s.losses}, static_cast<int>(states.size()));
    if (fresh) states.push_back(s);
    return it->second;
  };
  find(start_state(*p));
  // `states` doubles as the queue: find() appends to it while the loop runs, so the size is read
  // anew each time and states are reached by index, as an iterator might not survive the growth.
  // Afterwards next[i] belongs to states[i].
  for (std::size_t i = 0; i < states.size(); ++i) {
    std::vector<int> to;
    for (int outcome = 0; outcome <= 36; ++outcome) to.push_back(find(step(states[i], outcome, *p)));
    next.push_back(to);
  }
  std::vector<double> value(states.size(), 0.0);
  for (double change = 1; change > 1e-17;) {
    change = 0;
    // Going backwards lets a state use the values this sweep has just given to successors with
    // higher numbers, so "yes" can spread far towards the start in one sweep.
    for (std::size_t i = states.size(); i-- > 0;) {
      double v = 0;
      // Each of the 37 outcomes is equally likely. With 24 leading to "yes" and 13 to "no", v ends
      // as 24 / 37, about 0.6486.
      for (int t : next[i]) v += t == -1 ? 1.0 : t == -2 ? 0.0 : value[t];
      v /= 37;
      change = std::max(change, std::fabs(v - value[i]));
      value[i] = v;
    }
  }
  return {100 * value[0], states.size()};
}

// ---- known values ----

struct Known {
  double base, balance, goal, loss, percentage;
};

class KnownValues : public ::testing::TestWithParam<Known> {};

TEST_P(KnownValues, MatchToTenDigits) {
  const Known k = GetParam();
  ExactResult r = exact(k.base, k.balance, k.goal, k.loss);
  EXPECT_NEAR(r.percentage, k.percentage, 1e-9);
  EXPECT_LT(r.error_bound, 1e-10);
  EXPECT_GT(r.states, r.resets);
}

INSTANTIATE_TEST_SUITE_P(Workloads, KnownValues,
                         ::testing::Values(Known{1, 100, 50, 100, 22.742056672653},
                                           Known{1, 1000, 200, 1000, 52.807346415764},
                                           Known{0.1, 1000, 100, 1000, 73.826828963094}));

TEST(ExactPercentage, AgreesWithAPlainSolutionOfAllStates) {
  struct Case {
    double base, balance, goal, loss;
  };
  for (const Case& c : {Case{1, 100, 50, 100}, Case{1, 1000, 200, 1000}, Case{0.5, 300, 60, 250},
                        Case{0.35, 120.456, 40, 90}, Case{2.5, 2000, 300, 1500}}) {
    const Solved plain = solve_plainly(c.base, c.balance, c.goal, c.loss);
    const ExactResult r = exact(c.base, c.balance, c.goal, c.loss);
    EXPECT_NEAR(r.percentage, plain.percentage, 1e-10) << c.base << " " << c.balance;
    // The counts must match exactly: a state missed or counted twice could change the probability
    // too little for the check above to notice.
    EXPECT_EQ(r.states, plain.states) << c.base << " " << c.balance;
  }
}

TEST(ExactPercentage, AboutTwoMillionStatesForATenthBaseUnit) {
  std::vector<ExactProgress> seen;
  const ExactResult r = exact(0.1, 1000, 100, 1000, [&](const ExactProgress& p) { seen.push_back(p); });
  EXPECT_GT(r.states, 1900000u);
  EXPECT_LT(r.states, 2100000u);
  // Progress comes now and then, never goes back and ends at the totals.
  ASSERT_GE(seen.size(), 5u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].states, seen[i - 1].states);
    // `states` may stand still between two reports, but each report needs at least one more
    // finished round. Resets found and not yet worked through can keep `resets` above
    // `rounds_done`; the last report must have them equal.
    EXPECT_GT(seen[i].rounds_done, seen[i - 1].rounds_done);
    EXPECT_GE(seen[i].resets, seen[i].rounds_done);
  }
  EXPECT_EQ(seen.back().states, r.states);
  EXPECT_EQ(seen.back().resets, r.resets);
  EXPECT_EQ(seen.back().rounds_done, r.resets);
}

// ---- edge cases ----

TEST(ExactPercentage, RunsThatNeverSpin) {
  struct Case {
    double base, balance, goal, loss, percentage;
  };
  // In the first two cases the balance of 100 already meets the initial balance plus the goal, 100
  // and 99, so they succeed without a spin; the others are stopped by their first stakes.
  for (const Case& c : {Case{1, 100, 0, 100, 100.0}, Case{1, 100, -1, 0, 100.0},
                        Case{1, 100, 50, 11.99, 0.0},   // the first stake of 12 does not fit
                        Case{1001, 1e6, 50, 1e6, 0.0},  // above the straight-up limit
                        Case{2001, 1e6, 50, 1e6, 0.0}}) {
    const ExactResult r = exact(c.base, c.balance, c.goal, c.loss);
    EXPECT_EQ(r.percentage, c.percentage);
    EXPECT_EQ(r.states, 0u);
  }
  // 5 x 2001 is above the dozen limit of 10000; 2000 x 5 is not.
  auto above = params(2001, 1e6, 50, 1e6), at = params(2000, 1e6, 50, 1e6);
  // A straight-up limit of 1e9 leaves the decision to the dozen limit; under table() both base
  // units would already fail at 1000. A stake equal to its limit is allowed, so 5 x 2000 = 10000
  // still spins.
  EXPECT_EQ(exact_success(*above, make_run_limits(*above, 1e9, 10000)).percentage, 0.0);
  EXPECT_GT(exact_success(*at, make_run_limits(*at, 1e9, 10000)).percentage, 0.0);
}

TEST(ExactPercentage, StakesOfNothingFail) {
  try {
    // Both stakes vanish, 0.0001 and 5 x 0.0001 = 0.0005 alike, and doubling 0.00 after a loss
    // never brings them back.
    exact(0.0001, 100, 50, 100);
    FAIL() << "no error";
  } catch (const orbisk::Error& e) {
    EXPECT_EQ(e.kind(), orbisk::ErrorKind::kInvalidValue);
    EXPECT_STREQ(e.what(), "base_unit 0.0001 is too small: its stakes round to 0.00, so a run could never end");
  }
}

// Reads "the exact probability needs about N states, more than the limit
// of M; ..." into N and M; false when the text has another form.
bool read_too_many(const std::string& text, double& needed, std::string& limit) {
  const std::string head = "the exact probability needs about ", middle = " states, more than the limit of ",
                    tail = "; the sampled percentage (Drovik_Percentage) estimates it instead";
  // The size test comes before the comparison, whose subtraction would wrap around for a text
  // shorter than `tail`.
  if (text.rfind(head, 0) != 0 || text.size() < tail.size() ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::size_t at = text.find(middle);
  if (at == std::string::npos) return false;
  const std::string n = text.substr(head.size(), at - head.size());
  // What lies between `middle` and `tail`. It stays text so that the tests can compare it digit
  // for digit, and it is already set when a later check returns false.
  limit = text.substr(at + middle.size(), text.size() - tail.size() - at - middle.size());
  if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return false;
  if (limit.empty() || limit.find_first_not_of("0123456789") != std::string::npos) return false;
  needed = std::stod(n);
  return true;
}

TEST(ExactPercentage, TheStateLimit) {
  try {
    // The known values include this same run under the default limit; only the 1000 makes it fail.
    exact(1, 1000, 200, 1000, {}, 1000);
    FAIL() << "no error";
  } catch (const orbisk::Error& e) {
    EXPECT_EQ(e.kind(), orbisk::ErrorKind::kInvalidValue);
    double needed = 0;
    std::string limit;
    ASSERT_TRUE(read_too_many(e.what(), needed, limit)) << e.what();
    EXPECT_GT(needed, 1000);
    EXPECT_EQ(limit, "1000");
  }
}

TEST(ExactPercentage, AHopelessSizeFailsAtOnce) {
  int progress_calls = 0;
  try {
    exact(0.01, 1e6, 1e6, 1e6, [&](const ExactProgress&) { ++progress_calls; });
    FAIL() << "no error";
  } catch (const orbisk::Error& e) {
    double needed = 0;
    std::string limit;
    ASSERT_TRUE(read_too_many(e.what(), needed, limit)) << e.what();
    EXPECT_GT(needed, 4.0 * kMaxExactStates);
    EXPECT_EQ(limit, std::to_string(kMaxExactStates));
  }
  EXPECT_EQ(progress_calls, 0);  // failed on the first round
}

TEST(ExactPercentage, ABalanceNoStakeCanChange) {
  // Level 10 breaks the straight-up limit; until then every spin leaves
  // 1.7e308 as it is: the run ends there, short of its goal.
  const ExactResult r = exact(1, 1.7e308, 1e308, 1);
  EXPECT_EQ(r.percentage, 0.0);
  // One state for each straight-up stake from 1 to 512, doubled nine times; 1024 would exceed
  // 1000. A win leads back to the first of them, as the balance is still the same double, hence a
  // single reset.
  EXPECT_EQ(r.states, 10u);
  EXPECT_EQ(r.resets, 1u);
}

// ---- the entry point ----

TEST(DrovikExactPercentage, AsksTheSimulatedTableOnce) {
  FakeHost host;
  host.limits = {1000, 2000, 3000, 4000, 5000, 10000};
  const Value v = drovik_exact_percentage(host, 1, 100, 50, 100);
  ASSERT_TRUE(v.is_number_float());
  EXPECT_NEAR(v.get<double>(), 22.742056672653, 1e-9);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0]["op"], "max_bets");
  EXPECT_EQ(host.calls[0]["args"], Value::array({"Stake_us", "StakeUs Roulette"}));
  const ExactResult r = exact_percentage(host, 1, 100, 50, 100);
  EXPECT_EQ(r.states, 35u);
}

TEST(DrovikExactPercentage, MoneyArgumentsMustBeNumbers) {
  FakeHost host;
  try {
    drovik_exact_percentage(host, 1, 100, "50", 100);
    FAIL() << "no error";
  } catch (const orbisk::Error& e) {
    EXPECT_EQ(e.kind(), orbisk::ErrorKind::kType);
    EXPECT_STREQ(e.what(), "goal must be a number, not string \"50\"");
  }
  // The arguments are checked before the table is asked for, so a bad one costs no host call.
  EXPECT_TRUE(host.calls.empty());
}

TEST(DrovikExactPercentage, FewerThanSixLimitsIsAnIndexError) {
  FakeHost host;
  // The dozen limit is element 5, which three limits cannot supply.
  host.limits = {1, 2, 3};
  EXPECT_THROW(drovik_exact_percentage(host, 1, 100, 50, 100), orbisk::Error);
}

}  // namespace
}  // namespace drovik
