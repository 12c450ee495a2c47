// Tests of the exact success probability (strategy/simulation/exact_percentage).
#include "simulation/exact_percentage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "simulation/exact_tally.h"
#include "simulation/simulator.h"
#include "simulation/spin_step.h"
#include "support/expect_error.h"
#include "support/fake_host.h"
#include "support/param_name.h"

namespace drovik {
namespace {

using orbisk::Value;
using test::FakeHost;
using test::RaisesError;

// The caller owns the parameters and must keep them alive for as long as they are used, since the
// helpers below take them by reference.
std::unique_ptr<SimulationParams> params(double base, double balance, double goal, double max_loss) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(base, balance, goal, max_loss, *p);
  return p;
}

// Elements 0 and 5 of the table limits 1000, 2000, 3000, 4000, 5000, 10000.
RunLimits table(const SimulationParams& p) { return make_run_limits(p, 1000, 10000); }

// Uses the fixed limits of table(), so a test that needs another straight-up or dozen limit builds
// its own RunLimits and calls exact_success itself. A test that forces a method must also spell
// out progress and max_states, which come before it.
ExactResult exact(double base, double balance, double goal, double max_loss,
                  const ExactProgressFn& progress = {}, std::uint64_t max_states = kMaxExactStates,
                  ExactMethod method = ExactMethod::kBest) {
  auto p = params(base, balance, goal, max_loss);
  return exact_success(*p, table(*p), progress, max_states, method);
}

// A plain second method for small chains: every state (balance, reference,
// losses) reachable with any of the 37 outcomes, then the probability of
// "yes" by Gauss-Seidel sweeps until nothing changes.
struct Solved {
  double percentage;
  std::size_t states;
};

// Works from step(), continues() and succeeded() alone, so it shares the rules of a spin with
// exact_success but not its way of solving. The start must be a state that still spins: the result
// is read from value[0], which exists only then.
Solved solve_plainly(double base, double balance, double goal, double max_loss) {
  auto p = params(base, balance, goal, max_loss);
  const RunLimits limits = table(*p);
  using Key = std::tuple<double, double, int>;
  // Gives each key its position in states; the same position is used in next and value, so the
  // three vectors must stay in step.
  std::map<Key, int> index;
  std::vector<SimulationState> states;
  std::vector<std::vector<int>> next;  // -1: "yes", -2: "no"
  auto find = [&](const SimulationState& s) {
    // Ended states get a code instead of a position, so states.size() counts only the states that
    // still spin. That is the count compared with ExactResult::states.
    if (!continues(s, *p, limits)) return succeeded(s, *p) ? -1 : -2;
    // If the key is already there, emplace leaves the old position alone and the new number is
    // dropped. Balances are compared as exact doubles, so two that differ in the last bit are two
    // states.
    auto [it, fresh] = index.emplace(Key{s.balance, reference_of(s), s.losses}, static_cast<int>(states.size()));
    if (fresh) states.push_back(s);
    return it->second;
  };
  find(start_state(*p));
  // states grows while this loop runs, as find appends every state not met before; the loop ends
  // when all successors are known. It goes by index because an append may move the storage, which
  // would break an iterator or a kept reference.
  for (std::size_t i = 0; i < states.size(); ++i) {
    std::vector<int> to;
    for (int outcome = 0; outcome <= 36; ++outcome) to.push_back(find(step(states[i], outcome, *p)));
    next.push_back(to);
  }
  std::vector<double> value(states.size(), 0.0);
  // Starts at 1 only to enter the loop. Doubles of 1/16 and more lie further apart than 1e-17, so
  // such values must repeat exactly before the sweeps stop; smaller ones may still move by less
  // than that.
  for (double change = 1; change > 1e-17;) {
    change = 0;
    // Goes from the last state found to the first, so an earlier state already uses the values its
    // later successors got in this same sweep. The test comes before the decrement, so the
    // unsigned i runs from size - 1 down to 0 and does not wrap inside the body.
    for (std::size_t i = states.size(); i-- > 0;) {
      double v = 0;
      // Each outcome weighs 1/37. A state with 12 outcomes that end in "yes" and 25 that end in
      // "no" gets 12/37, about 0.324.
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
                                           Known{0.1, 1000, 100, 1000, 73.826828963094}),
                         [](const ::testing::TestParamInfo<Known>& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs each to be unique, so a base unit such as 0.1 cannot
                           // be put in as it is printed.
                           const Known& k = param_info.param;
                           return "base_" + test::name_of(k.base) + "_balance_" + test::name_of(k.balance) + "_goal_" +
                                  test::name_of(k.goal) + "_loss_" + test::name_of(k.loss);
                         });

TEST(ExactPercentage, AgreesWithAPlainSolutionOfAllStates) {
  struct Case {
    double base, balance, goal, loss;
  };
  // The start of 120.456 is not on whole cents, so one case covers balances that the merged chain
  // does not take.
  for (const Case& c : {Case{1, 100, 50, 100}, Case{1, 1000, 200, 1000}, Case{0.5, 300, 60, 250},
                        Case{0.35, 120.456, 40, 90}, Case{2.5, 2000, 300, 1500}}) {
    const Solved plain = solve_plainly(c.base, c.balance, c.goal, c.loss);
    // The method is forced here because the state counts can be compared only when both sides
    // count every single state. The kBest result below may come from the merged chain, so only its
    // percentage is checked.
    const ExactResult r = exact(c.base, c.balance, c.goal, c.loss, {}, kMaxExactStates, ExactMethod::kAllStates);
    EXPECT_NEAR(r.percentage, plain.percentage, 1e-10) << c.base << " " << c.balance;
    EXPECT_EQ(r.states, plain.states) << c.base << " " << c.balance;
    const ExactResult best = exact(c.base, c.balance, c.goal, c.loss);
    EXPECT_NEAR(best.percentage, plain.percentage, 1e-10) << c.base << " " << c.balance;
  }
}

TEST(ExactPercentage, AboutTwoMillionStatesForATenthBaseUnit) {
  std::vector<ExactProgress> seen;
  const ExactResult r = exact(0.1, 1000, 100, 1000, [&](const ExactProgress& p) { seen.push_back(p); },
                              kMaxExactStates, ExactMethod::kAllStates);
  EXPECT_GT(r.states, 1900000u);
  EXPECT_LT(r.states, 2100000u);
  // Within the bracket worked out elsewhere (exact_bound_test), as is its
  // bound: its totals keep the small masses added to them late.
  EXPECT_GE(r.percentage, 73.826828963091955);
  // The bracket is about 4.5e-12 wide, far narrower than the 1e-9 allowed in KnownValues.
  EXPECT_LE(r.percentage, 73.826828963096432);
  // The interval of error_bound on both sides of the percentage must overlap the bracket too. A
  // bound that is NaN fails both comparisons.
  EXPECT_LE(r.percentage - r.error_bound, 73.826828963096432);
  EXPECT_GE(r.percentage + r.error_bound, 73.826828963091955);
  // Progress comes now and then, never goes back and ends at the totals.
  ASSERT_GE(seen.size(), 5u);
  // Two reports may show the same number of states, but rounds_done must rise with each report. It
  // may not pass the number of resets found so far, and the two must be equal in the last report.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].states, seen[i - 1].states);
    EXPECT_GT(seen[i].rounds_done, seen[i - 1].rounds_done);
    EXPECT_GE(seen[i].resets, seen[i].rounds_done);
  }
  EXPECT_EQ(seen.back().states, r.states);
  EXPECT_EQ(seen.back().resets, r.resets);
  EXPECT_EQ(seen.back().rounds_done, r.resets);
}

// ---- the whole outcome ----

// One run through the simulator on a seeded fair wheel, and what the
// outcomes it drew come to when played again step by step.
struct SampledRun {
  bool yes = false;
  RunEnd way = RunEnd::kGoal;
  double final_balance = 0, staked = 0;
  std::int64_t spins = 0;
};

// drawn must be the vector that the host's spin_source appends to: play_run fills it, and the loop
// then replays those outcomes with step(). It is cleared first, or the outcomes of the run before
// would be replayed.
SampledRun sample_run(FakeHost& host, std::vector<std::int64_t>& drawn, const SimulationParams& p,
                      const RunLimits& limits) {
  drawn.clear();
  SampledRun out;
  out.yes = play_run(host, p);
  SimulationState s = start_state(p);
  std::size_t used = 0;
  while (continues(s, p, limits)) {
    // ADD_FAILURE records the failure but does not leave the function, so the break below is
    // needed to keep drawn[used] within the vector.
    if (used == drawn.size()) ADD_FAILURE() << "the simulator stopped before the rules do";
    if (used == drawn.size()) break;
    // The stake belongs to the level before the spin, so it must be added before step() replaces s
    // and its count of losses.
    out.staked += p.levels[static_cast<std::size_t>(s.losses)].amount;
    s = step(s, drawn[used++], p);
  }
  EXPECT_EQ(used, drawn.size()) << "the simulator went on after the rules stop";
  EXPECT_EQ(out.yes, succeeded(s, p));
  out.way = run_end(s, p);
  out.final_balance = s.balance;
  out.spins = static_cast<std::int64_t>(used);
  return out;
}

// A sampled mean and the bound within which the exact mean must lie: six
// standard errors from the sampled variance, which a correct figure leaves
// by chance far less than once in a million such tests.
struct Mean {
  // Only the two sums are kept, so 100000 runs need no stored samples; mean and variance are
  // worked out at the end.
  double sum = 0, squares = 0;
  void add(double x) {
    sum += x;
    squares += x * x;
  }
  void expect_near(double exact, double n, const char* what) const {
    // When all samples are equal, rounding can make the difference slightly negative, and its root
    // would be NaN; hence the max with 0. For a goal reached in 22.74% of 100000 runs, sampled as
    // 0 or 100, the variance is about 1757, the standard error 0.133 and the allowed distance
    // 0.80. The 1e-12 leaves room for rounding when the variance is 0.
    const double mean = sum / n, variance = std::max(squares / n - mean * mean, 0.0);
    EXPECT_NEAR(exact, mean, 6 * std::sqrt(variance / n) + 1e-12) << what;
  }
};

TEST(ExactAnalysis, AgreesWithSampledRunsOfTheSimulator) {
  struct Case {
    double base, balance, goal, loss;
    double limit_straight_up;  // element 0 of max_bets; element 5 stays 10000
  };
  // The third case has a goal and a loss limit off the cents; the last lowers the straight-up
  // limit to 8, to bring ends at the table limit within reach.
  for (const Case& c : {Case{1, 100, 50, 100, 1000}, Case{0.5, 300, 60, 250, 1000},
                        Case{0.35, 120, 40.005, 90.333, 1000}, Case{1, 1000, 200, 1000, 8}}) {
    auto p = params(c.base, c.balance, c.goal, c.loss);
    const RunLimits limits = make_run_limits(*p, c.limit_straight_up, 10000);
    const ExactResult r = exact_success(*p, limits);
    FakeHost host;
    // Elements 0 and 5 must equal the values given to make_run_limits above, or the simulator and
    // the replay in sample_run would stop by different rules.
    host.limits = {c.limit_straight_up, 2000, 3000, 4000, 5000, 10000};
    host.record_spins = false;
    std::vector<std::int64_t> drawn;
    // Seeded anew for each case, so a case does not depend on those before it. The standard fixes
    // the engine's numbers but not how uniform_int_distribution maps them, so another standard
    // library may draw other spins.
    std::mt19937_64 wheel(20240611);
    host.spin_source = [&] {
      const auto outcome = static_cast<std::int64_t>(std::uniform_int_distribution<int>(0, 36)(wheel));
      drawn.push_back(outcome);
      return outcome;
    };
    constexpr int kRuns = 100000;
    Mean way[3], profit, staked, spins;
    std::map<double, double> finals;
    for (int i = 0; i < kRuns; ++i) {
      const SampledRun run = sample_run(host, drawn, *p, limits);
      // Each run adds 100 to its own way and 0 to the two others, so the means are percentages.
      // The index relies on the RunEnd values 0, 1 and 2 being goal, loss limit and table limit,
      // in the order checked below.
      for (int w = 0; w < 3; ++w) way[w].add(static_cast<int>(run.way) == w ? 100.0 : 0.0);
      profit.add(run.final_balance - c.balance);
      staked.add(run.staked);
      spins.add(static_cast<double>(run.spins));
      // Rounded to cents because these keys are looked up below in the exact distribution, where
      // only an equal double is found.
      finals[round_cents(run.final_balance)] += 1;
    }
    SCOPED_TRACE(::testing::Message() << c.base << " " << c.balance << " " << c.goal << " " << c.loss);
    way[0].expect_near(r.goal, kRuns, "goal");
    way[1].expect_near(r.loss_limit, kRuns, "loss_limit");
    way[2].expect_near(r.table_limit, kRuns, "table_limit");
    profit.expect_near(r.expected_profit, kRuns, "expected_profit");
    staked.expect_near(r.expected_staked, kRuns, "expected_staked");
    spins.expect_near(r.expected_spins, kRuns, "expected_spins");
    EXPECT_NEAR(r.goal + r.loss_limit + r.table_limit, 100, 1e-9);
    EXPECT_NEAR(r.goal, r.percentage, 1e-9);
    // Every final balance the runs met is in the distribution, and the
    // common ones as often as it says.
    ASSERT_LE(r.final_balance.size(), kMaxFinalBalances);
    std::map<double, double> exact_finals(r.final_balance.begin(), r.final_balance.end());
    for (const auto& [balance, count] : finals) {
      ASSERT_EQ(exact_finals.count(balance), 1u) << balance;
      const double q = exact_finals[balance];
      // With fewer than 100 runs expected, that is q below 0.001, only the presence of the balance
      // is checked, not its frequency. For q = 0.25 the distance allowed below is about 0.0082.
      if (q * kRuns < 100) continue;
      EXPECT_NEAR(count / kRuns, q, 6 * std::sqrt(q * (1 - q) / kRuns)) << balance;
    }
  }
}

TEST(ExactAnalysis, OnAFairWheelARunLosesAThirtySeventhOfWhatItStakes) {
  // Every bet returns 36/37 of its stake on average; with amounts in whole
  // cents no rounding changes a balance, so the mean result is exactly
  // -1/37 of the mean amount staked.
  struct Case {
    double base, balance, goal, loss;
  };
  for (const Case& c : {Case{1, 100, 50, 100}, Case{1, 1000, 200, 1000}, Case{0.5, 300, 60, 250},
                        Case{0.35, 120, 40.01, 90.33}, Case{2.5, 2000, 300, 1500}, Case{0.2, 500, 50, 500}}) {
    const ExactResult r = exact(c.base, c.balance, c.goal, c.loss);
    EXPECT_NEAR(r.expected_profit, -r.expected_staked / 37, 1e-9 * r.expected_staked) << c.base << " " << c.balance;
    double total = 0;
    for (std::size_t i = 0; i < r.final_balance.size(); ++i) {
      total += r.final_balance[i].second;
      if (i > 0) {
        // Strictly less: the entries must be sorted, and no balance may appear twice.
        EXPECT_LT(r.final_balance[i - 1].first, r.final_balance[i].first);
      }
    }
    EXPECT_NEAR(total, 1, 1e-12);
  }
}

TEST(ExactAnalysis, TheSmallRunInFull) {
  const ExactResult r = exact(1, 100, 50, 100);
  EXPECT_NEAR(r.goal, 22.742056672653, 1e-9);
  // Goal and loss limit share the whole 100 percent here, so table_limit below must be exactly
  // zero and not just small.
  EXPECT_NEAR(r.loss_limit, 100 - 22.742056672653, 1e-9);
  EXPECT_EQ(r.table_limit, 0.0);
  // By the 1/37 rule of the test above, a mean loss of 2.49 means that a run stakes about 92 on
  // average, over its 2.89 spins.
  EXPECT_NEAR(r.expected_profit, -2.49, 0.005);
  EXPECT_NEAR(r.expected_spins, 2.89, 0.005);
  // A stake is paid only when it fits above the loss limit, 100 - 100.
  for (const auto& [balance, probability] : r.final_balance) {
    EXPECT_GE(balance, 0);
    EXPECT_GT(probability, 0);
  }
}

TEST(ExactAnalysis, ManyFinalBalancesComeInBins) {
  // Balances from 0 to 2499.5 in steps of 0.5, all equally likely, so their mean is 1249.75.
  std::vector<std::pair<double, double>> ends;
  for (int i = 0; i < 5000; ++i) ends.emplace_back(i * 0.5, 1.0 / 5000);
  ends.emplace_back(0.0, 0.0);  // nothing: left out
  const auto bins = final_balance_entries(ends);
  ASSERT_EQ(bins.size(), kMaxFinalBalances);
  double total = 0, mean = 0;
  for (const auto& [balance, probability] : bins) {
    total += probability;
    // Works because the first element of an entry is the mean balance of its bin, weighted by
    // probability, and not an edge or the middle of the bin.
    mean += balance * probability;
  }
  EXPECT_NEAR(total, 1, 1e-12);
  EXPECT_NEAR(mean, 4999 * 0.5 / 2, 1e-9);  // the bins keep the mean
  // The input is unsorted and holds the balance 2 twice: its entries become one of 0.25 + 0.25 =
  // 0.5, sorted after 1. These fractions are exact in binary, so the pairs can be compared with
  // EXPECT_EQ.
  const auto few = final_balance_entries({{2, 0.25}, {1, 0.5}, {2, 0.25}});
  ASSERT_EQ(few.size(), 2u);
  EXPECT_EQ(few[0], (std::pair<double, double>{1, 0.5}));
  EXPECT_EQ(few[1], (std::pair<double, double>{2, 0.5}));
}

// ---- edge cases ----

TEST(ExactPercentage, RunsThatNeverSpin) {
  struct Case {
    double base, balance, goal, loss, percentage;
  };
  // A goal of 0 or less is already met at the start, even with a loss limit of 0. No case reaches
  // a spin, so no state is counted.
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
  // The straight-up limit of 1e9 is out of the way, so only the dozen limit decides: 10005 is over
  // it, while 10000 equals it and is still allowed.
  EXPECT_EQ(exact_success(*above, make_run_limits(*above, 1e9, 10000)).percentage, 0.0);
  EXPECT_GT(exact_success(*at, make_run_limits(*at, 1e9, 10000)).percentage, 0.0);
}

TEST(ExactPercentage, StakesOfNothingFail) {
  ASSERT_THAT([&] { exact(0.0001, 100, 50, 100); },
              RaisesError(orbisk::ErrorKind::kInvalidValue,
                          "base_unit 0.0001 is too small: its stakes round to 0.00, so a run could never end"));
}

// Reads "the exact probability needs about N states, more than the limit
// of M; ..." into N and M; false when the text has another form.
bool read_too_many(const std::string& text, double& needed, std::string& limit) {
  const std::string head = "the exact probability needs about ", middle = " states, more than the limit of ",
                    tail = "; the sampled percentage (Drovik_Percentage) estimates it instead";
  // rfind from position 0 can match only at the start, so it is a prefix test. The size check must
  // come before the compare, whose start position would wrap round for a text shorter than tail.
  if (text.rfind(head, 0) != 0 || text.size() < tail.size() ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::size_t at = text.find(middle);
  if (at == std::string::npos) return false;
  const std::string n = text.substr(head.size(), at - head.size());
  limit = text.substr(at + middle.size(), text.size() - tail.size() - at - middle.size());
  // Counts are grouped by threes: 16,900,189,515.
  const auto plain = [](std::string count) {
    if (count.empty() || count.find_first_not_of("0123456789,") != std::string::npos) return std::string();
    // Goes from the right, and each step must land on the comma before three digits. For "16,900",
    // c goes from 6 to 2, the comma there is erased, and "16900" is left. "1000" fails, since c
    // becomes 0 and finds a digit.
    for (std::size_t c = count.size(); c > 3;) {
      c -= 4;
      if (count[c] != ',') return std::string();
      count.erase(c, 1);
    }
    // Catches a comma within the first three characters, which the loop does not look at, as in
    // "1,2".
    return count.find(',') == std::string::npos ? count : std::string();
  };
  const std::string digits = plain(n);
  limit = plain(limit);
  if (digits.empty() || limit.empty()) return false;
  // A double may lose the last digits of a very large count, which does no harm as it is only
  // compared with a lower bound.
  needed = std::stod(digits);
  return true;
}

// The refusal of an exact computation too large, read by read_too_many:
// more states needed than `more_than`, against the limit `limit`.
MATCHER_P2(AsksForTooManyStates, more_than, limit,
           "asks for more than " + ::testing::PrintToString(more_than) + " states, beyond the limit of " +
               std::string(limit)) {
  // The limit is compared as text with its commas taken out, so tests pass it ungrouped. A message
  // of another form does not match, whatever numbers it holds.
  double needed = 0;
  std::string actual_limit;
  if (!read_too_many(arg, needed, actual_limit)) return false;
  *result_listener << "asks for " << needed << " states, beyond the limit of " << actual_limit;
  return needed > more_than && actual_limit == limit;
}

TEST(ExactPercentage, TheStateLimit) {
  EXPECT_THAT([] { exact(1, 1000, 200, 1000, {}, 1000); },
              RaisesError(orbisk::ErrorKind::kInvalidValue, AsksForTooManyStates(1000.0, "1000")));
}

TEST(ExactPercentage, AHopelessSizeFailsAtOnce) {
  int progress_calls = 0;
  // The factor 4.0 makes the product a double, so it cannot overflow an integer type. The estimate
  // must be well past the limit, not just over it.
  EXPECT_THAT([&] { exact(0.01, 1e6, 1e6, 1e6, [&](const ExactProgress&) { ++progress_calls; }); },
              RaisesError(orbisk::ErrorKind::kInvalidValue,
                          AsksForTooManyStates(4.0 * kMaxExactStates, std::to_string(kMaxExactStates))));
  EXPECT_EQ(progress_calls, 0);  // failed on the first round
}

TEST(ExactPercentage, ABalanceNoStakeCanChange) {
  // Level 10 breaks the straight-up limit; until then every spin leaves
  // 1.7e308 as it is: the run ends there, short of its goal.
  const ExactResult r = exact(1, 1.7e308, 1e308, 1);
  // Neighbouring doubles near 1.7e308 are about 2e292 apart, so a stake vanishes in rounding. With
  // one balance throughout, the states differ only in their losses, 0 to 9, which makes ten.
  EXPECT_EQ(r.percentage, 0.0);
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
  // Checked before exact_percentage gets the same host below, as that may add to the recorded
  // calls.
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0]["op"], "max_bets");
  EXPECT_EQ(host.calls[0]["args"], Value::array({"Stake_us", "StakeUs Roulette"}));
  const ExactResult r = exact_percentage(host, 1, 100, 50, 100);
  auto p = params(1, 100, 50, 100);
  EXPECT_EQ(r.states, exact_success(*p, table(*p)).states);
  EXPECT_GT(r.states, r.resets);
}

TEST(DrovikExactPercentage, TheAnalysisHasEveryFigure) {
  FakeHost host;
  host.limits = {1000, 2000, 3000, 4000, 5000, 10000};
  const Value v = exact_analysis_value(exact_percentage(host, 1, 100, 50, 100));
  // Figures that happen to be whole must stay floats as well: for this run table_limit is exactly
  // 0.
  for (const char* key : {"percentage", "error_bound", "goal", "loss_limit", "table_limit", "expected_profit",
                          "expected_staked", "expected_spins"})
    EXPECT_TRUE(v.at(key).is_number_float()) << key;
  EXPECT_TRUE(v.at("states").is_number_unsigned());
  EXPECT_TRUE(v.at("resets").is_number_unsigned());
  ASSERT_TRUE(v.at("final_balance").is_array());
  // Entries are pairs of balance and probability in rising order. The lowest final balance is 11,
  // one short of the first stake of 12. The probability is copied from the value itself, so only
  // the balance and the form of the pair are tested.
  EXPECT_EQ(v.at("final_balance").at(0), Value::array({11.0, v.at("final_balance").at(0).at(1)}));
}

TEST(DrovikExactPercentage, MoneyArgumentsMustBeNumbers) {
  FakeHost host;
  ASSERT_THAT([&] { drovik_exact_percentage(host, 1, 100, "50", 100); },
              RaisesError(orbisk::ErrorKind::kType, "goal must be a number, not string \"50\""));
  // The arguments must be checked before the host is asked for its limits.
  EXPECT_TRUE(host.calls.empty());
}

TEST(DrovikExactPercentage, FewerThanSixLimitsIsAnIndexError) {
  FakeHost host;
  // Element 5, the dozen limit, does not exist in a list of three, and this must come out as an
  // index error.
  host.limits = {1, 2, 3};
  EXPECT_THAT([&] { drovik_exact_percentage(host, 1, 100, 50, 100); }, RaisesError(orbisk::ErrorKind::kIndex));
}

}  // namespace
}  // namespace drovik
