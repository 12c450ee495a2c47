// Tests of the merged exact chain (strategy/simulation/exact_merged) against
// the chain over all states, which plays every transition with step().
#include "simulation/exact_merged.h"
#include "simulation/exact_tally.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "simulation/exact_percentage.h"
#include "simulation/spin_step.h"
#include "support/expect_error.h"

namespace drovik {
namespace {

using test::RaisesError;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Workload {
  double base, balance, goal, loss;
  double straight_up_limit;  // element 0 of max_bets; element 5 is 10000
};

std::ostream& operator<<(std::ostream& os, const Workload& w) {
  return os << "(" << w.base << ", " << w.balance << ", " << w.goal << ", " << w.loss << ") limit "
            << w.straight_up_limit;
}

// Small workloads of every kind: stakes that are and are not whole cents,
// goals and loss limits off the cents, table limits that end runs.
std::vector<Workload> small_workloads() {
  std::vector<Workload> out;
  for (double base : {0.2, 0.35, 0.355, 1.0, 2.5})
    for (double balance : {50.0, 120.45, 200.0})
      for (double goal : {10.0, 40.005, 75.0})
        for (double loss : {30.0, 90.333, 250.0})
          for (double limit : {8.0, 1000.0}) out.push_back({base, balance, goal, loss, limit});
  return out;
}

ExactResult solve(const Workload& w, ExactMethod method) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
  const RunLimits limits = make_run_limits(*p, w.straight_up_limit, 10000);
  return exact_success(*p, limits, {}, 0, method);
}

void expect_same_figures(const ExactResult& merged, const ExactResult& all, const Workload& w) {
  SCOPED_TRACE(::testing::Message() << w);
  EXPECT_NEAR(merged.percentage, all.percentage, 1e-10);
  EXPECT_NEAR(merged.goal, all.goal, 1e-10);
  EXPECT_NEAR(merged.loss_limit, all.loss_limit, 1e-10);
  EXPECT_NEAR(merged.table_limit, all.table_limit, 1e-10);
  EXPECT_NEAR(merged.expected_profit, all.expected_profit, 1e-9 * (1 + std::fabs(all.expected_profit)));
  EXPECT_NEAR(merged.expected_staked, all.expected_staked, 1e-9 * (1 + all.expected_staked));
  EXPECT_NEAR(merged.expected_spins, all.expected_spins, 1e-9 * (1 + all.expected_spins));
  ASSERT_EQ(merged.final_balance.size(), all.final_balance.size());
  for (std::size_t i = 0; i < all.final_balance.size(); ++i) {
    // Binned, an entry is the mean balance of its bin: of a bin that holds
    // next to nothing, it is as uncertain as the probabilities are.
    const double p = all.final_balance[i].second;
    EXPECT_NEAR(merged.final_balance[i].first, all.final_balance[i].first, 1e-9 + 1e-11 / p);
    EXPECT_NEAR(merged.final_balance[i].second, all.final_balance[i].second, 1e-12);
  }
}

TEST(ExactMerged, GivesTheFiguresOfTheChainOverAllStates) {
  int merged_runs = 0, table_ends = 0;
  for (const Workload& w : small_workloads()) {
    auto p = std::make_unique<SimulationParams>();
    make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
    const RunLimits limits = make_run_limits(*p, w.straight_up_limit, 10000);
    if (!continues(start_state(*p), *p, limits)) continue;
    const ExactResult all = solve(w, ExactMethod::kAllStates);
    const ExactResult best = solve(w, ExactMethod::kBest);
    if (merged_chain_applies(*p, limits)) {
      ++merged_runs;
      expect_same_figures(solve(w, ExactMethod::kMerged), all, w);
    } else {
      // A start off the cents: the chain over all states answers.
      EXPECT_NE(std::round(w.balance * 100), w.balance * 100) << w;
      EXPECT_EQ(best.states, all.states) << w;
    }
    expect_same_figures(best, all, w);
    if (all.table_limit > 1e-6) ++table_ends;
  }
  // The table covers both chains, and runs that end at a table limit.
  EXPECT_GT(merged_runs, 100);
  EXPECT_GT(table_ends, 20);
}

TEST(ExactMerged, AppliesOnlyToRunsThatStartOnWholeCents) {
  for (double balance : {120.456, 100.001}) {
    auto p = std::make_unique<SimulationParams>();
    make_sim_params(1, balance, 50, 100, *p);
    const RunLimits limits = make_run_limits(*p, 1000, 10000);
    EXPECT_FALSE(merged_chain_applies(*p, limits)) << balance;
    EXPECT_THAT([&] { exact_success(*p, limits, {}, 0, ExactMethod::kMerged); },
                RaisesError(orbisk::ErrorKind::kInvalidValue))
        << balance;
  }
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(1, 120.45, 50, 100, *p);
  EXPECT_TRUE(merged_chain_applies(*p, make_run_limits(*p, 1000, 10000)));
}

TEST(ExactMerged, AMidSizeRun) {
  // Balance 2000 at a base unit of 0.1: far beyond the chain over all
  // states in time, with rounds that reach the loss limit at every depth.
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(0.1, 2000, 200, 2000, *p);
  const RunLimits limits = make_run_limits(*p, 1000, 10000);
  std::vector<ExactProgress> seen;
  const ExactResult r =
      exact_success(*p, limits, [&](const ExactProgress& e) { seen.push_back(e); }, 0, ExactMethod::kMerged);
  EXPECT_LT(r.error_bound, 1e-10);
  EXPECT_NEAR(r.goal + r.loss_limit + r.table_limit, 100, 1e-9);
  EXPECT_NEAR(r.expected_profit, -r.expected_staked / 37, 1e-9 * r.expected_staked);
  // Progress comes now and then, never goes back, and ends settled.
  ASSERT_GE(seen.size(), 3u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(seen[i].rounds_done, seen[i - 1].rounds_done);
    EXPECT_GE(seen[i].passes, seen[i - 1].passes);
    EXPECT_GE(seen[i].settled, seen[i - 1].settled);
  }
  EXPECT_NEAR(seen.back().settled, 1.0, 1e-12);
}

TEST(ExactMerged, RefusesAtOnceWhatItCannotHold) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(0.01, 1e6, 1e6, 1e6, *p);
  const RunLimits limits = make_run_limits(*p, 1000, 10000);
  ASSERT_TRUE(merged_chain_applies(*p, limits));
  EXPECT_THAT([&] { exact_success(*p, limits, {}, 0, ExactMethod::kMerged); },
              RaisesError(orbisk::ErrorKind::kInvalidValue,
                          AllOf(StartsWith("the exact probability needs about "),
                                HasSubstr("more than the limit of " + grouped_count(kMaxMergedStates)),
                                HasSubstr("Drovik_Percentage"))));
}

TEST(ExactMerged, TheEstimateNeverFallsAsTheRunGrows) {
  auto estimate = [](double base, double balance, double goal, double loss) {
    auto p = std::make_unique<SimulationParams>();
    make_sim_params(base, balance, goal, loss, *p);
    const RunLimits limits = make_run_limits(*p, 1000, 10000);
    EXPECT_TRUE(merged_chain_applies(*p, limits));
    return merged_states_estimate(*p, limits);
  };
  for (double base : {0.1, 0.2, 1.0}) {
    double last_scaled = 0, last_goal = 0, last_loss = 0;
    for (double balance = 1000; balance <= 2e6; balance *= 1.25) {
      const double whole = std::round(balance);
      SCOPED_TRACE(::testing::Message() << base << " " << whole);
      // Everything grows together; the goal alone; the loss limit alone.
      const double scaled = estimate(base, whole, whole / 10, whole);
      const double goal = estimate(base, 1000, whole / 10, 1000);
      const double loss = estimate(base, 1000, 100, whole);
      EXPECT_GE(scaled, last_scaled);
      EXPECT_GE(goal, last_goal);
      EXPECT_GE(loss, last_loss);
      last_scaled = scaled, last_goal = goal, last_loss = loss;
    }
    // And the largest are beyond the limit.
    EXPECT_GT(last_scaled, static_cast<double>(kMaxMergedStates));
  }
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// The address space this process holds, in bytes.
double address_space() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0;
  statm >> pages;
  return pages * static_cast<double>(sysconf(_SC_PAGESIZE));
}
#endif

TEST(ExactMerged, ARunFarTooLargeIsRefusedBeforeAnythingIsBuilt) {
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs fork and an address-space limit";
#else
  // Building the shape of its rounds alone would take hundreds of MB: in a
  // child allowed 48 MB more than it holds, the refusal must come first.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto limit = static_cast<rlim_t>(address_space() + 48.0 * (1 << 20));
    const rlimit room{limit, limit};
    if (setrlimit(RLIMIT_AS, &room) != 0) _exit(3);
    try {
      auto p = std::make_unique<SimulationParams>();
      make_sim_params(0.1, 200000, 20000, 200000, *p);
      exact_success(*p, make_run_limits(*p, 1000, 10000), {}, 0, ExactMethod::kMerged);
    } catch (const orbisk::Error& e) {
      _exit(std::string(e.what()).find("the exact probability needs about") != std::string::npos ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(2);
    }
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another error, 2: out of memory first, 4: no refusal";
#endif
}

}  // namespace
}  // namespace drovik
