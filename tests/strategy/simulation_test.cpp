// Tests of strategy/simulation: the spin step, one simulated run, the success
// percentage and the optimal base unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "arithmetic/rounding.h"
#include "simulation/exact_percentage.h"
#include "simulation/simulator.h"
#include "simulation/spin_step.h"
#include "support/expect_error.h"
#include "support/fake_host.h"
#include "support/param_name.h"
#include "wheel.h"

// Counts the allocations made while a test asks for it.
namespace {
std::atomic<bool> g_count_allocations{false};
std::atomic<long> g_allocations{0};

[[gnu::noinline]] void* counted_alloc(std::size_t n) {
  if (g_count_allocations.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void counted_free(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
// The nothrow forms too (std::stable_sort's buffer takes them): otherwise
// the runtime's own would allocate what the ones above free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_count_allocations.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace drovik {
namespace {

using orbisk::Value;
using test::FakeHost;
using test::HostFault;
using test::RaisesError;

constexpr double kWide = 1e9;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The rules of a simulated run as they are written, in plain doubles with
// the stakes kept as variables: the reference for the fast step.
class Oracle {
 public:
  Oracle(double base, double balance, double goal, double max_loss, double max_su, double max_dozen)
      : base_(base), initial_(balance), goal_(goal), max_loss_(max_loss), max_su_(max_su),
        max_dozen_(max_dozen) {
    balance_ = initial_;
    reference_ = initial_;
    su_ = round_cents(base_);
    dozen_ = round_cents(5 * base_);
    amount_ = stake();
  }

  bool continues() const {
    return balance_ >= initial_ - max_loss_ + amount_ && balance_ < initial_ + goal_ &&
           su_ <= max_su_ && dozen_ <= max_dozen_;
  }

  void spin(std::int64_t result) {
    static const std::vector<std::int64_t> kNumbers = {0,  1,  2,  34, 3,  35, 36, 26,
                                                       32, 12, 28, 4,  7,  25, 29, 6,
                                                       9,  27, 31, 11, 33, 30, 5,  8};
    const bool in_dozen = (1 <= result && result <= 12) || (25 <= result && result <= 36);
    const auto covered = static_cast<long>(losses_ <= 10 ? 2 * (losses_ + 1) : 24);
    balance_ = balance_ - amount_;
    if (std::find(kNumbers.begin(), kNumbers.begin() + covered, result) != kNumbers.begin() + covered) {
      balance_ = balance_ + (in_dozen ? 36 * su_ + 3 * dozen_ : 36 * su_);
      balance_ = round_cents(balance_);
      if (round_cents(balance_) >= round_cents(reference_))
        reset();
      else if (losses_ <= 10 && result == 0)
        reset();
    } else {
      losses_ += 1;
      if (in_dozen) balance_ = round_cents(balance_ + 3 * dozen_);
      dozen_ = round_cents(2 * dozen_);
      su_ = round_cents(2 * su_);
    }
    amount_ = stake();
  }

  double balance() const { return balance_; }
  double reference() const { return round_cents(reference_); }
  int losses() const { return losses_; }
  double dozen() const { return dozen_; }
  double su() const { return su_; }
  double amount() const { return amount_; }

 private:
  double stake() const { return round_cents(2 * dozen_ + 2 * (losses_ + 1) * su_); }
  void reset() {
    losses_ = 0;
    dozen_ = round_cents(5 * base_);
    su_ = round_cents(base_);
    reference_ = round_cents(balance_);
  }

  double base_, initial_, goal_, max_loss_, max_su_, max_dozen_;
  double balance_, reference_, su_, dozen_, amount_;
  int losses_ = 0;
};

std::unique_ptr<SimulationParams> params(double base, double balance, double goal, double max_loss) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(base, balance, goal, max_loss, *p);
  return p;
}

// Plays the outcomes from the start with the library's step.
SimulationState play(const SimulationParams& p, const std::vector<std::int64_t>& outcomes) {
  SimulationState s = start_state(p);
  for (std::int64_t o : outcomes) s = step(s, o, p);
  return s;
}

// ---- the step against the rules as written ----

struct Workload {
  double base, balance, goal, max_loss, max_su, max_dozen;
};

class StepMatchesRules : public ::testing::TestWithParam<Workload> {};

TEST_P(StepMatchesRules, SpinBySpin) {
  const Workload w = GetParam();
  auto p = params(w.base, w.balance, w.goal, w.max_loss);
  const RunLimits limits = make_run_limits(*p, w.max_su, w.max_dozen);
  std::mt19937_64 rng(std::hash<double>{}(w.base) ^ std::hash<double>{}(w.balance));
  std::uniform_int_distribution<int> pocket(0, 39);  // 37..39: outcomes no bet covers
  long spins = 0, runs_ended = 0;
  for (int run = 0; run < 400; ++run) {
    Oracle o(w.base, w.balance, w.goal, w.max_loss, w.max_su, w.max_dozen);
    SimulationState s = start_state(*p);
    for (int spin = 0; spin < 5000; ++spin, ++spins) {
      ASSERT_EQ(continues(s, *p, limits), o.continues()) << "run " << run << " spin " << spin;
      if (!o.continues()) {
        ++runs_ended;
        break;
      }
      int outcome = pocket(rng);
      if (outcome == 39) outcome = -1;
      o.spin(outcome);
      s = step(s, outcome, *p);
      ASSERT_EQ(s.balance, o.balance()) << "run " << run << " spin " << spin << " outcome " << outcome;
      ASSERT_EQ(reference_of(s), o.reference());
      ASSERT_EQ(s.losses, o.losses());
      const Level& v = p->levels[s.losses];
      ASSERT_EQ(v.amount, o.amount());
      ASSERT_EQ(v.dozen, o.dozen());
      ASSERT_EQ(v.straight_up, o.su());
    }
  }
  EXPECT_GT(spins, 400);
  EXPECT_GT(runs_ended, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Workloads, StepMatchesRules,
    ::testing::Values(
        Workload{1, 100, 50, 100, kWide, kWide}, Workload{0.1, 1000, 100, 1000, 1000, 10000},
        Workload{0.25, 100.456, 30, 80, kWide, kWide},                                           // unrounded start
        Workload{0.07, 50.005, 20, 50, kWide, kWide}, Workload{0.003, 10, 5, 10, kWide, kWide},  // straight-ups of 0.00
        Workload{2.675, 1000.1, 500, 900, 40, 400}, Workload{1.005, 200.1, 100, 200, kWide, kWide},
        Workload{1000, 6.8719e10, 1e6, 5e7, kInf, kInf},                                             // around 2^36
        Workload{3e4, 6.87e10, 3e8, 6e8, kInf, kInf}, Workload{1e5, 2.7e11, 2e9, 1e10, kInf, kInf},  // around 2^38
        Workload{1e7, 1.6e13, 1e11, 1e12, kInf, kInf},                                               // 2^43 .. 2^45
        Workload{100, 3.6e13, 1e6, 1e7, kInf, kInf},                                            // cents near the ulp
        Workload{0.01, 0x1p45, 5, 10, kInf, kInf}, Workload{1, 0x1p52, 100, 1000, kInf, kInf},  // whole doubles only
        Workload{1e6, 1e15, 1e9, 1e10, kInf, kInf}, Workload{1e290, 1e300, 1e299, 1e300, kInf, kInf}),
    [](const ::testing::TestParamInfo<Workload>& param_info) {
      const Workload& w = param_info.param;
      std::string name = "base_" + test::name_of(w.base) + "_balance_" + test::name_of(w.balance) + "_goal_" +
                         test::name_of(w.goal) + "_loss_" + test::name_of(w.max_loss);
      if (w.max_su == kInf && w.max_dozen == kInf) return name + "_no_limits";
      if (w.max_su == kWide && w.max_dozen == kWide) return name;
      return name + "_limits_" + test::name_of(w.max_su) + "_" + test::name_of(w.max_dozen);
    });

// The run in cents against the rules in doubles, spin by spin: from every
// state that can go on in cents, advance_cents() and settle() give the very
// state that step() gives, and the cents tests decide as continues() does.
// `undecided` counts the cents runs whose cents could not tell whether they
// go on (a balance within the margin of the least balance that plays).
struct CentsRunsChecked {
  long spins = 0, undecided = 0;
};

CentsRunsChecked check_cents_runs(const Workload& w, int runs, std::uint64_t seed) {
  CentsRunsChecked out;
  auto p = params(w.base, w.balance, w.goal, w.max_loss);
  const RunLimits limits = make_run_limits(*p, w.max_su, w.max_dozen);
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> pocket(-1, 38);  // -1, 37, 38: outcomes no bet covers
  for (int run = 0; run < runs; ++run) {
    SimulationState s = start_state(*p);
    for (int spin = 0; spin < 5000 && continues(s, *p, limits); ++spin) {
      if (!cents_run_can_start(s, *p)) {
        s = step(s, pocket(rng), *p);
        continue;
      }
      const SimulationState from = s;
      CentsRun r = cents_run_of(s, *p);
      for (;; ++spin) {
        const int outcome = pocket(rng);
        advance_cents(r, outcome, p->hot);
        s = step(s, outcome, *p);
        ++out.spins;
        const SimulationState settled = settle(r, from, *p);
        EXPECT_EQ(settled.balance, s.balance) << "run " << run << " spin " << spin << " outcome " << outcome;
        EXPECT_EQ(settled.reference, s.reference) << "run " << run << " spin " << spin;
        EXPECT_EQ(settled.losses, s.losses) << "run " << run << " spin " << spin;
        if (!cents_run_continues(r, limits.rows_end, p->hot)) break;
        EXPECT_TRUE(continues(s, *p, limits)) << "run " << run << " spin " << spin;
        if (::testing::Test::HasFailure()) return out;
      }
      if (cents_run_stops(r, limits.rows_end, p->hot)) {
        EXPECT_FALSE(continues(s, *p, limits)) << "run " << run << " spin " << spin;
        EXPECT_EQ(r.cents >= p->hot.goal_cents, succeeded(s, *p));
      } else {
        ++out.undecided;
      }
      if (::testing::Test::HasFailure()) return out;
    }
  }
  return out;
}

TEST_P(StepMatchesRules, CentsRunSpinBySpin) {
  const Workload w = GetParam();
  const CentsRunsChecked c = check_cents_runs(w, 1000, std::hash<double>{}(w.max_loss));
  if (params(w.base, w.balance, w.goal, w.max_loss)->start_in_cents) {
    EXPECT_GE(c.spins, 1000);  // each run plays in cents from its start
  }
}

// Whole runs through the host against the rules as written: the answer and
// the outcomes drawn for each, on random outcomes (some that no bet covers).
// `edges` counts the spins that left the balance within half a cent of the
// least balance that plays on, where the run's cents alone cannot decide.
struct RunsCompared {
  long runs = 0, spins = 0, edges = 0;
};

RunsCompared compare_runs(const Workload& w, int runs, std::uint64_t seed) {
  RunsCompared out;
  auto p = params(w.base, w.balance, w.goal, w.max_loss);
  FakeHost host;
  host.record_spins = false;
  host.limits = {w.max_su, kWide, kWide, kWide, kWide, w.max_dozen};
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> pocket(0, 39);
  std::vector<std::int64_t> drawn;
  host.spin_source = [&] {
    std::int64_t outcome = pocket(rng);
    if (outcome == 39) outcome = -1;
    drawn.push_back(outcome);
    return outcome;
  };
  RunLimits limits;
  limits.playable = -1;
  for (int run = 0; run < runs; ++run) {
    drawn.clear();
    const bool yes = play_run(host, *p, limits);
    Oracle o(w.base, w.balance, w.goal, w.max_loss, w.max_su, w.max_dozen);
    std::size_t n = 0;
    while (o.continues() && n < drawn.size()) {
      o.spin(drawn[n++]);
      const double least = w.balance - w.max_loss + o.amount();
      out.edges += std::fabs(o.balance() - least) < 0.005 ? 1 : 0;
    }
    const bool same = !o.continues() && n == drawn.size() && yes == (o.balance() >= w.balance + w.goal);
    EXPECT_TRUE(same) << w.base << " " << w.balance << ": run " << run << " answered " << yes << " after "
                      << drawn.size() << " outcomes, the rules " << (o.balance() >= w.balance + w.goal)
                      << " after " << n << (o.continues() ? " and not ended" : "");
    if (!same) break;
    out.spins += static_cast<long>(n);
    ++out.runs;
  }
  return out;
}

TEST_P(StepMatchesRules, WholeRuns) {
  const Workload w = GetParam();
  const RunsCompared c = compare_runs(w, 300, std::hash<double>{}(w.goal));
  EXPECT_EQ(c.runs, 300);
  EXPECT_GT(c.spins, 300);
}

// Balances that land on the least balance that plays on, in whole cents and
// after stakes that binary doubles cannot hold exactly: each loss limit is
// the sum of the first two or three stakes (12 + 28, 1.2 + 2.8 + 6.4, ...).
TEST(StepMatchesRulesAt, BalancesOnTheLossLimit) {
  for (const Workload& w : {Workload{1, 100, 50, 40, kWide, kWide}, Workload{0.1, 10.3, 5, 4, kWide, kWide},
                            Workload{0.1, 20.3, 5, 10.4, kWide, kWide}, Workload{0.3, 20.1, 9.9, 12, kWide, kWide},
                            Workload{0.07, 12.34, 3, 2.8, kWide, kWide}}) {
    const RunsCompared c = compare_runs(w, 3000, 17);
    EXPECT_EQ(c.runs, 3000) << w.base << " " << w.balance;
    EXPECT_GT(c.edges, 0) << w.base << " " << w.balance;
    EXPECT_GT(check_cents_runs(w, 3000, 17).undecided, 0) << w.base << " " << w.balance;
  }
}

// A loss limit and a goal far beyond the cents domain: the balance leaves
// the domain downward with the last spin in cents, far above the least
// balance that plays on, and the run must go on from there.
TEST(StepMatchesRulesAt, ALossLimitFarBeyondTheCentsDomain) {
  const Workload w{27, 218, 1.7897706736672011e19, 8.105582723365323e307, 1e9, kInf};
  const std::vector<std::int64_t> outcomes = {15, 42, 42, 1,  -1, -1, -1, -1, -1, 20, 20, 20, 20, 20, 20, 20, 20,
                                              20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 0,  0,  0,  36, 20,
                                              20, 20, 20, 20, 27, 5,  32, 11, 32, 32, 32, 32, 5,  21};
  FakeHost host;
  host.record_spins = false;
  host.limits = {w.max_su, kWide, kWide, kWide, kWide, w.max_dozen};
  host.wheel.assign(outcomes.begin(), outcomes.end());
  auto p = params(w.base, w.balance, w.goal, w.max_loss);
  RunLimits limits;
  limits.playable = -1;
  const bool yes = play_run(host, *p, limits);
  Oracle o(w.base, w.balance, w.goal, w.max_loss, w.max_su, w.max_dozen);
  std::size_t n = 0;
  while (o.continues() && n < outcomes.size()) o.spin(outcomes[n++]);
  ASSERT_FALSE(o.continues());
  EXPECT_LT(o.balance(), -kCentsBound);
  EXPECT_EQ(host.spins_drawn, static_cast<int>(n));
  EXPECT_EQ(yes, o.balance() >= w.balance + w.goal);
}

// A reference set beyond the cents domain, then a balance that drops into
// it and climbs past the reference with one spin: the spin must reset.
TEST(StepMatchesRulesAt, TheEdgeOfTheCentsDomain) {
  const double start = kCentsBound + 501264;  // the reference starts above the edge
  auto p = params(1000, start, 1e6, 5e7);
  const RunLimits limits = make_run_limits(*p, kInf, kInf);
  Oracle o(1000, start, 1e6, 5e7, kInf, kInf);
  SimulationState s = start_state(*p);
  bool reset_above_edge = false;
  for (std::int64_t outcome : {14, 14, 14, 14, 14, 5, 1, 14, 1}) {
    ASSERT_TRUE(continues(s, *p, limits));
    o.spin(outcome);
    s = step(s, outcome, *p);
    ASSERT_EQ(s.balance, o.balance()) << outcome;
    ASSERT_EQ(reference_of(s), o.reference()) << outcome;
    ASSERT_EQ(s.losses, o.losses()) << outcome;
    reset_above_edge |= s.losses == 0 && s.balance > start;
  }
  EXPECT_TRUE(reset_above_edge);
}

// Outcomes of one class give equal states: the exact computation plays one
// outcome of each class.
TEST(OutcomeClass, OutcomesOfAClassGiveEqualStates) {
  auto p = params(0.3, 500.25, 200, 500);
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> pocket(0, 36);
  SimulationState s = start_state(*p);
  const RunLimits limits = make_run_limits(*p, kWide, kWide);
  for (int spin = 0; spin < 20000; ++spin) {
    if (!continues(s, *p, limits)) s = start_state(*p);
    const Level& v = p->levels[s.losses];
    for (int a = 0; a <= 36; ++a)
      for (int b = a + 1; b <= 36; ++b) {
        if (outcome_class(a, v) != outcome_class(b, v)) continue;
        const SimulationState x = step(s, a, *p), y = step(s, b, *p);
        ASSERT_EQ(x.balance, y.balance);
        ASSERT_EQ(reference_of(x), reference_of(y));
        ASSERT_EQ(x.losses, y.losses);
      }
    s = step(s, pocket(rng), *p);
  }
}

// ---- worked examples ----

TEST(Step, FirstStakeOfABaseUnitOfOne) {
  auto p = params(1, 100, 50, 100);
  const Level& v = p->levels[0];
  EXPECT_EQ(v.dozen, 5.0);
  EXPECT_EQ(v.straight_up, 1.0);
  EXPECT_EQ(v.amount, 12.0);
}

TEST(Step, OutcomesOne14Five34) {
  auto p = params(1, 100, 50, 100);
  struct Expect {
    std::int64_t outcome;
    double balance, reference;
    int losses;
    double dozen, su, next_stake;
  };
  const Expect steps[] = {{1, 139, 139, 0, 5, 1, 12},
                          {14, 127, 139, 1, 10, 2, 28},
                          {5, 129, 139, 2, 20, 4, 64},
                          {34, 269, 269, 0, 5, 1, 12}};
  SimulationState s = start_state(*p);
  const RunLimits wide = make_run_limits(*p, kWide, kWide);
  for (const Expect& e : steps) {
    ASSERT_TRUE(continues(s, *p, wide));
    s = step(s, e.outcome, *p);
    const Level& v = p->levels[s.losses];
    EXPECT_EQ(s.balance, e.balance) << "after " << e.outcome;
    EXPECT_EQ(reference_of(s), e.reference) << "after " << e.outcome;
    EXPECT_EQ(s.losses, e.losses) << "after " << e.outcome;
    EXPECT_EQ(v.dozen, e.dozen);
    EXPECT_EQ(v.straight_up, e.su);
    EXPECT_EQ(v.amount, e.next_stake);
  }
  EXPECT_FALSE(continues(s, *p, wide));
  EXPECT_TRUE(succeeded(s, *p));
}

TEST(Step, DozenWinWithoutAHitStillDoubles) {
  auto p = params(1, 100, 50, 100);
  SimulationState s = play(*p, {5});
  EXPECT_EQ(s.balance, 103.0);
  EXPECT_EQ(reference_of(s), 100.0);
  EXPECT_EQ(s.losses, 1);
  EXPECT_EQ(p->levels[s.losses].amount, 28.0);
}

TEST(Step, ZeroOnTheFirstSpinResets) {
  auto p = params(1, 100, 50, 100);
  SimulationState s = play(*p, {0});
  EXPECT_EQ(s.balance, 124.0);
  EXPECT_EQ(reference_of(s), 124.0);
  EXPECT_EQ(s.losses, 0);
}

TEST(Step, ZeroBelowTheReferenceResetsUpToTenLosses) {
  auto p = params(1, 1000, 50, 5000);
  SimulationState s = play(*p, {14, 14, 14, 14, 14});
  EXPECT_EQ(s.balance, 432.0);
  EXPECT_EQ(s.losses, 5);
  const Level& v = p->levels[5];
  EXPECT_EQ(v.dozen, 160.0);
  EXPECT_EQ(v.straight_up, 32.0);
  EXPECT_EQ(v.amount, 704.0);
  s = step(s, 0, *p);
  EXPECT_EQ(s.balance, 880.0);
  EXPECT_EQ(reference_of(s), 880.0);
  EXPECT_EQ(s.losses, 0);
}

TEST(Step, ZeroBelowTheReferenceFromElevenLossesChangesNoStake) {
  auto p = params(1, 1e6, 50, 1e7);
  SimulationState s = play(*p, std::vector<std::int64_t>(11, 14));
  ASSERT_EQ(s.losses, 11);
  const double before = s.balance;
  s = step(s, 0, *p);
  // 36 straight-up stakes of 2048 back against a stake of 2*10240 + 24*2048.
  EXPECT_EQ(s.balance, before - 69632 + 73728);
  EXPECT_LT(s.balance, reference_of(s));
  EXPECT_EQ(s.losses, 11);
  EXPECT_EQ(reference_of(s), 1e6);
}

// The boundary of the zero reset: a 0 that leaves the balance below the
// reference resets after exactly 10 losses in a row, and no longer after 11.
TEST(Step, ZeroResetBoundaryAtTenAndElevenLosses) {
  struct Case {
    int losses;
    bool resets;
  };
  for (const Case& c : {Case{10, true}, Case{11, false}}) {
    auto p = params(1, 1e6, 50, 1e7);
    SimulationState s = play(*p, std::vector<std::int64_t>(static_cast<std::size_t>(c.losses), 14));
    ASSERT_EQ(s.losses, c.losses);
    const Level& v = p->levels[static_cast<std::size_t>(c.losses)];
    const double after_zero = s.balance - v.amount + 36 * v.straight_up;
    ASSERT_LT(after_zero, 1e6) << "the 0 leaves the balance below the reference";
    s = step(s, 0, *p);
    EXPECT_EQ(s.balance, after_zero) << c.losses;
    EXPECT_EQ(s.losses, c.resets ? 0 : c.losses) << c.losses;
    EXPECT_EQ(reference_of(s), c.resets ? after_zero : 1e6) << c.losses;
  }
}

// A published exact figure whose runs reach beyond 10 losses in a row, so
// that it moves with the boundary of the zero reset. The exact computation
// runs many times slower under the sanitizers: it is left to the plain build.
TEST(Step, ZeroResetBoundaryInAPublishedFigure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an exact computation of seconds under the sanitizers";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "an exact computation of seconds under the sanitizers";
#endif
#endif
  auto p = params(0.2, 10000, 1000, 10000);
  const ExactResult r = exact_success(*p, make_run_limits(*p, 1000, 10000));
  EXPECT_NEAR(r.percentage, 78.034336265682, 1e-9);
  EXPECT_LT(r.error_bound, 1e-10);
}

bool covered(int n, const Level& v) {
  const OutcomeClass c = outcome_class(n, v);
  return c == kZeroHit || c == kNumberHit;
}

TEST(Step, CoveredNumbersGrowByTwoPerLoss) {
  auto p = params(1, 1e7, 50, 1e8);
  const std::vector<int> list = {0,  1,  2,  34, 3,  35, 36, 26, 32, 12, 28, 4,
                                 7,  25, 29, 6,  9,  27, 31, 11, 33, 30, 5,  8};
  for (int losses = 0; losses <= 10; ++losses)
    for (int i = 0; i < 24; ++i)
      EXPECT_EQ(covered(list[i], p->levels[losses]), i < 2 * (losses + 1)) << list[i] << " at " << losses;
  for (int n = 0; n <= 36; ++n) {
    const bool in_dozen = (1 <= n && n <= 12) || (25 <= n && n <= 36);
    const OutcomeClass c = outcome_class(n, p->levels[3]);
    EXPECT_EQ(c == kDozenOnly || c == kNumberHit, in_dozen) << n;
  }
  EXPECT_EQ(outcome_class(37, p->levels[3]), kNothing);
  EXPECT_EQ(outcome_class(-1, p->levels[3]), kNothing);
}

TEST(Step, AllTwentyFourNumbersFromElevenLosses) {
  auto p = params(1, 1e7, 50, 1e8);
  // 5 and 8 close the list: covered from 11 losses on, not at 10.
  EXPECT_FALSE(covered(8, p->levels[10]));
  EXPECT_FALSE(covered(5, p->levels[10]));
  EXPECT_TRUE(covered(30, p->levels[10]));
  for (int losses : {11, 12, 20}) {
    for (int n : {0, 1, 2, 34, 3, 35, 36, 26, 32, 12, 28, 4, 7, 25, 29, 6, 9, 27, 31, 11, 33, 30, 5, 8})
      EXPECT_TRUE(covered(n, p->levels[losses])) << n << " at " << losses;
    for (int n : {10, 13, 24})
      EXPECT_FALSE(covered(n, p->levels[losses])) << n << " at " << losses;
  }
  // The stake counts 2 * (losses + 1) straight-up stakes all the same.
  EXPECT_EQ(p->levels[11].amount, 2 * 10240.0 + 24 * 2048.0);
  EXPECT_EQ(p->levels[12].amount, 2 * 20480.0 + 26 * 4096.0);
  SimulationState s = play(*p, std::vector<std::int64_t>(12, 14));
  ASSERT_EQ(s.losses, 12);
  const double before = s.balance;
  s = step(s, 8, *p);
  EXPECT_EQ(s.balance, before - 147456 + 36 * 4096 + 3 * 20480);
  EXPECT_EQ(s.losses, 12);  // still below the reference
}

// ---- one simulated run through the host ----

class SimulatorTest : public ::testing::Test {
 protected:
  Value run(const Value& base, const Value& balance, const Value& goal, const Value& loss) {
    return drovik_simulator(host_, base, balance, goal, loss);
  }
  FakeHost host_;
};

TEST_F(SimulatorTest, PlaysTheWorkedRunAgainstTheHost) {
  host_.wheel = {1, 14, 5, 34};
  EXPECT_EQ(run(1, 100, 50, 100), "yes");
  const std::vector<std::string> ops = {"max_bets", "spin_wheel", "spin_wheel", "spin_wheel",
                                        "spin_wheel"};
  EXPECT_EQ(host_.op_names(), ops);
  EXPECT_EQ(host_.calls[0]["args"], Value::array({"Stake_us", "StakeUs Roulette"}));
  EXPECT_TRUE(host_.wheel.empty());
}

struct RunCase {
  const char* name;
  double base, balance, goal, loss;
  std::vector<double> limits;
  std::vector<std::int64_t> wheel;
  const char* answer;
  int spins;
};

class SimulatorCases : public ::testing::TestWithParam<RunCase> {};

TEST_P(SimulatorCases, Answers) {
  const RunCase& c = GetParam();
  FakeHost host;
  host.limits = c.limits;
  host.wheel.assign(c.wheel.begin(), c.wheel.end());
  EXPECT_EQ(drovik_simulator(host, c.base, c.balance, c.goal, c.loss), c.answer);
  EXPECT_EQ(host.spins_drawn, c.spins);
  EXPECT_EQ(host.max_bets_calls, 1);
}

const std::vector<double> kWideLimits(6, kWide);

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorCases,
    ::testing::Values(
        RunCase{"GoalZero", 1, 100, 0, 100, kWideLimits, {}, "yes", 0},
        RunCase{"GoalNegative", 1, 100, -5, 100, kWideLimits, {}, "yes", 0},
        RunCase{"FirstStakeAboveLossLimit", 1, 100, 50, 11.99, kWideLimits, {}, "no", 0},
        RunCase{"StraightUpAboveItsLimit", 2.5, 100, 50, 100, {2.49, 1e9, 1e9, 1e9, 1e9, 1e9}, {}, "no", 0},
        RunCase{"DozenAboveItsLimit", 2, 100, 50, 100, {1e9, 1e9, 1e9, 1e9, 1e9, 9.99}, {}, "no", 0},
        RunCase{"ExactlyTheGoal", 1, 100, 39, 100, kWideLimits, {1}, "yes", 1},
        RunCase{"LossLimitStopsTheRun", 1, 100, 50, 39, kWideLimits, {14, 14}, "no", 1},
        RunCase{"TableLimitStopsTheRun", 1, 1000, 50, 1000, {4, 1e9, 1e9, 1e9, 1e9, 1e9}, {14, 14, 14}, "no", 3},
        RunCase{"ZeroThenOne", 1, 100, 50, 100, kWideLimits, {0, 1}, "yes", 2}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

TEST_F(SimulatorTest, WholeNumbersAndRealsGiveTheSameRun) {
  host_.wheel = {14, 5, 0, 14, 14, 3};
  FakeHost other;
  other.wheel = host_.wheel;
  host_.limits = other.limits = {1000, 2000, 3000, 4000, 5000, 10000};
  EXPECT_EQ(run(1, 100, 50, 100), drovik_simulator(other, 1.0, 100.0, 50.0, 100.0));
  EXPECT_EQ(host_.spins_drawn, other.spins_drawn);
}

TEST_F(SimulatorTest, FewerThanSixLimitsIsAnIndexError) {
  host_.limits = {10, 20, 30, 40, 50};
  ASSERT_THAT([&] { run(1, 100, 50, 100); },
              RaisesError(orbisk::ErrorKind::kIndex,
                          "list index out of range: max_bets gave 5 limits, element 5 was asked for"));
}

TEST_F(SimulatorTest, HostFailuresPassThroughUnchanged) {
  host_.wheel = {14, 14};
  host_.fail_at("spin_wheel", 2, "wheel jammed");
  EXPECT_THAT([&] { run(1, 100, 50, 100); }, ::testing::ThrowsMessage<HostFault>("wheel jammed"));
}

TEST_F(SimulatorTest, MoneyArgumentsMustBeNumbers) {
  struct Case {
    Value base, balance, goal, loss;
    const char* message;
  };
  const Case cases[] = {
      {"1", 100, 50, 100, "base_unit must be a number, not string \"1\""},
      {1, Value::array({100}), 50, 100, "initial_balance must be a number, not array [100]"},
      {1, 100, Value(), 100, "goal must be a number, not null"},
      {1, 100, 50, Value::object(), "max_loss must be a number, not object {}"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT([&] { run(c.base, c.balance, c.goal, c.loss); }, RaisesError(orbisk::ErrorKind::kType, c.message));
  }
}

// A base unit whose stakes round to nothing would spin for ever: it fails
// as soon as the run would start, and only then.
TEST_F(SimulatorTest, StakesOfNothingFailBeforeTheFirstSpin) {
  struct Case {
    double base;
    const char* message;
  };
  const Case cases[] = {
      {0, "base_unit must be positive, not 0.0"},
      {-1, "base_unit must be positive, not -1.0"},
      {0.0009, "base_unit 0.0009 is too small: its stakes round to 0.00, so a run could never end"},
      {1e-300, "base_unit 1e-300 is too small: its stakes round to 0.00, so a run could never end"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    EXPECT_THAT([&] { drovik_simulator(host, c.base, 100, 50, 100); },
                RaisesError(orbisk::ErrorKind::kInvalidValue, c.message))
        << c.base;
    EXPECT_EQ(host.spins_drawn, 0);
    EXPECT_EQ(drovik_simulator(host, c.base, 100, 0, 100), "yes");  // the loop never starts
  }
  // Straight-up stakes of 0.00 beside dozen stakes of 0.01 still end.
  host_.wheel = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
  EXPECT_EQ(run(0.002, 1, 5, 0.5), "no");
}

// ---- frozen runs: balances that no stake can change ----

// The mean spins a fair wheel takes from level 0 to `losses` losses in a
// row when every hit resets: E(n) = (E(n-1) + 1) / P(a loss at level n-1).
double mean_spins_to_lose_in_a_row(int losses) {
  double mean = 0;
  for (int level = 0; level < losses; ++level) {
    const int covered = std::min(2 * (level + 1), 24);
    mean = (mean + 1) / ((37.0 - covered) / 37.0);
  }
  return mean;
}

TEST_F(SimulatorTest, NearTheLargestDoubleNothingHangs) {
  // The goal is out of reach of a balance that no stake can change.
  EXPECT_EQ(run(1, 1.7e308, 1, 1), "yes");
  EXPECT_EQ(host_.spins_drawn, 0);
  // Stakes that still count against such a balance play as usual.
  host_.limits = std::vector<double>(6, kInf);
  host_.spin_source = [] { return std::int64_t{14}; };
  EXPECT_EQ(run(1e300, 1.7e308, 1e308, 1e308), "no");
  EXPECT_GT(host_.spins_drawn, 1);
}

// Seed 2 of orbisk-sim's wheel (--seed 2 --limits 5242.88,2000,3000,4000,
// 5000,1e9): no stake changes a balance of 1e30, and the run ends on the
// straight-up limit of 5242.88 = 0.01 * 2^19 once it loses 20 spins in a
// row, which a fair wheel gives after 6.7 million spins on average.
TEST_F(SimulatorTest, AFrozenRunWithinReachPlaysToItsEnd) {
  host_.record_spins = false;
  host_.limits = {5242.88, 2000, 3000, 4000, 5000, 1e9};
  orbisk_sim::Wheel wheel(2);
  host_.spin_source = [&] { return wheel.draw(); };
  EXPECT_EQ(run(0.01, 1e30, 1e15, 1e30), "no");
  EXPECT_GT(host_.spins_drawn, 1000000);  // beyond where it was refused before

  auto p = params(0.01, 1e30, 1e15, 1e30);
  const RunLimits limits = make_run_limits(*p, 5242.88, 1e9);
  const FrozenOutlook outlook = frozen_outlook(start_state(*p), *p, limits);
  EXPECT_EQ(outlook.exit_level, 20);
  EXPECT_NEAR(outlook.mean_spins, mean_spins_to_lose_in_a_row(20), 1e-9 * outlook.mean_spins);
  EXPECT_NEAR(outlook.mean_spins, 6.75e6, 0.01e6);
  EXPECT_GE(outlook.worst_mean_spins, outlook.mean_spins);
  EXPECT_LE(outlook.worst_mean_spins, 2 * outlook.mean_spins);
}

// Without table limits the same run climbs to 46 losses in a row before a
// stake moves its balance: about 4e18 spins of a fair wheel. Refused as soon
// as the run has stayed frozen long enough to be looked at.
TEST_F(SimulatorTest, AFrozenRunOutOfReachIsRefused) {
  host_.record_spins = false;
  orbisk_sim::Wheel wheel(2);
  host_.spin_source = [&] { return wheel.draw(); };
  for (double limit : {kInf, 1e308}) {
    host_.limits = std::vector<double>(6, limit);
    host_.spins_drawn = 0;
    EXPECT_THAT([&] { run(0.01, 1e30, 1e15, 1e30); },
                RaisesError(orbisk::ErrorKind::kInvalidValue,
                            "the run cannot end in practice: its balance of 1e+30 stays as it is, whatever the "
                            "outcomes, until 46 losses in a row, which a fair wheel gives after about 4.4e+18 "
                            "spins on average, beyond the 1e+08 spins a run is given"));
    EXPECT_EQ(host_.spins_drawn, kIdleSpinsBeforeOutlook);
  }
  // Near the largest double the dozen limit of 1e9 ends it, but only after
  // 28 losses in a row (5 * 2^28 > 1e9): also beyond reach.
  host_.limits = std::vector<double>(6, 1e9);
  host_.spins_drawn = 0;
  EXPECT_THAT([&] { run(1, 1.7e308, 1e308, 1); },
              RaisesError(orbisk::ErrorKind::kInvalidValue,
                          "the run cannot end in practice: its balance of 1.7e+308 stays as it is, whatever the "
                          "outcomes, until 28 losses in a row, which a fair wheel gives after about 2.9e+10 "
                          "spins on average, beyond the 1e+08 spins a run is given"));
  EXPECT_EQ(host_.spins_drawn, kIdleSpinsBeforeOutlook);
}

// A frozen run within reach that a wheel never gets out (always 0: every
// spin a hit that resets) is refused once it has stayed frozen far longer
// than a fair wheel would keep it so; with a fair wheel it ends.
TEST_F(SimulatorTest, AFrozenRunThatTheWheelNeverGetsOutIsRefused) {
  host_.record_spins = false;
  host_.limits = {4, 1e9, 1e9, 1e9, 1e9, 1e9};  // straight-up stakes 1, 2, 4: three levels
  auto p = params(1, 1.7e308, 1e308, 1);
  const FrozenOutlook outlook = frozen_outlook(start_state(*p), *p, make_run_limits(*p, 4, 1e9));
  EXPECT_EQ(outlook.exit_level, 3);
  EXPECT_NEAR(outlook.mean_spins, mean_spins_to_lose_in_a_row(3), 1e-12);
  const std::int64_t limit = idle_spin_limit(outlook);
  EXPECT_EQ(limit, static_cast<std::int64_t>(kIdleMargin * (outlook.worst_mean_spins + 1)));

  host_.spin_source = [] { return std::int64_t{0}; };
  EXPECT_THAT([&] { run(1, 1.7e308, 1e308, 1); },
              RaisesError(orbisk::ErrorKind::kInvalidValue,
                          "the run cannot end: its balance of 1.7e+308 has not changed in " + std::to_string(limit) +
                              " spins, where a fair wheel ends the run or moves its balance within " +
                              (std::ostringstream() << std::setprecision(2) << outlook.worst_mean_spins).str() +
                              " spins on average"));
  EXPECT_EQ(host_.spins_drawn, limit);

  orbisk_sim::Wheel wheel(7);
  host_.spin_source = [&] { return wheel.draw(); };
  host_.spins_drawn = 0;
  EXPECT_EQ(run(1, 1.7e308, 1e308, 1), "no");  // ended on the table limit
  EXPECT_GE(host_.spins_drawn, 3);
}

// ---- the success percentage ----

class CoutCapture {
 public:
  CoutCapture() : old_(std::cout.rdbuf(out_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(old_); }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
  std::streambuf* old_;
};

constexpr const char* kProbabilityLine = "Please wait while calculating the probability ...\n";
constexpr const char* kOptimalLine = "Please wait while calculating the optimal base unit ...\n";

// Outcomes for runs of one spin each (balance 100, goal 39, loss limit 12):
// a 1 wins the run, a 14 loses it.
std::function<std::int64_t()> one_spin_runs(int wins, int runs) {
  auto next = std::make_shared<int>(0);
  return [=] { return (*next)++ % runs < wins ? std::int64_t{1} : std::int64_t{14}; };
}

TEST(Percentage, CountsTheRunsThatReachTheGoal) {
  struct Case {
    int wins;
    double percentage;
  };
  for (const Case& c : {Case{5234, 52.34}, Case{10000, 100.0}, Case{0, 0.0}, Case{1, 0.01}}) {
    FakeHost host;
    host.record_spins = false;
    host.spin_source = one_spin_runs(c.wins, kRepetitions);
    CoutCapture out;
    const Value p = drovik_percentage(host, 1, 100, 39, 12, true);
    ASSERT_TRUE(p.is_number_float());
    EXPECT_EQ(p.get<double>(), c.percentage);
    EXPECT_EQ(host.spins_drawn, kRepetitions);
    EXPECT_EQ(host.max_bets_calls, kRepetitions);
    EXPECT_EQ(out.text(), "");
  }
}

TEST(Percentage, WithoutASpin) {
  struct Case {
    double goal, loss, percentage;
  };
  for (const Case& c : {Case{0, 100, 100.0}, Case{-10, 0, 100.0}, Case{50, 11.99, 0.0}}) {
    FakeHost host;
    host.record_spins = false;
    EXPECT_EQ(drovik_percentage(host, 1, 100, c.goal, c.loss, true).get<double>(), c.percentage);
    EXPECT_EQ(host.spins_drawn, 0);
    EXPECT_EQ(host.max_bets_calls, kRepetitions);
  }
}

TEST(Percentage, WritesItsLineOnceUnlessQuiet) {
  for (const Value& quiet : {Value(false), Value(0), Value(""), Value(), Value(0.0)}) {
    FakeHost host;
    host.record_spins = false;
    CoutCapture out;
    std::string seen_at_first_spin;
    auto runs = one_spin_runs(1, 2);
    host.spin_source = [&] {
      if (host.spins_drawn == 1) seen_at_first_spin = out.text();
      return runs();
    };
    EXPECT_EQ(drovik_percentage(host, 1, 100, 39, 12, quiet).get<double>(), 50.0);
    EXPECT_EQ(out.text(), kProbabilityLine) << quiet;
    EXPECT_EQ(seen_at_first_spin, kProbabilityLine);
  }
  for (const Value& quiet : {Value(true), Value(1), Value("no"), Value::array({0})}) {
    FakeHost host;
    host.record_spins = false;
    CoutCapture out;
    drovik_percentage(host, 1, 100, 0, 100, quiet);
    EXPECT_EQ(out.text(), "") << quiet;
  }
}

TEST(Percentage, AFailedRunFailsTheCall) {
  FakeHost host;  // faults need the record kept
  host.spin_source = [] { return std::int64_t{14}; };
  host.fail_at("max_bets", 3, "table gone");
  CoutCapture out;
  EXPECT_THROW(drovik_percentage(host, 1, 1000, 50, 1000, true), HostFault);
  EXPECT_EQ(host.max_bets_calls, 3);
}

// The sampled percentage against the exact probability on a fair wheel: the
// count of 10,000 runs lies within 5.3 standard deviations of its mean,
// which fails by chance with probability below 1.2e-7 per workload.
TEST(Percentage, AgreesWithTheExactProbability) {
  struct Case {
    double base, balance, goal, loss;
  };
  orbisk_sim::Wheel wheel(20251222);
  for (const Case& c : {Case{1, 100, 50, 100}, Case{1, 1000, 200, 1000}, Case{0.5, 300, 60, 250}}) {
    FakeHost host;
    host.record_spins = false;
    host.limits = {1000, 2000, 3000, 4000, 5000, 10000};
    host.spin_source = [&] { return wheel.draw(); };
    const double sampled = drovik_percentage(host, c.base, c.balance, c.goal, c.loss, true).get<double>();
    const double p = exact_percentage(host, c.base, c.balance, c.goal, c.loss).percentage / 100;
    const double sd = std::sqrt(kRepetitions * p * (1 - p));
    EXPECT_NEAR(sampled / 100 * kRepetitions, kRepetitions * p, 5.3 * sd)
        << c.base << " " << c.balance << " " << c.goal << " " << c.loss;
    EXPECT_GT(host.spins_drawn, kRepetitions);
  }
}

// ---- no heap in the hot loop ----

class AllocationCount {
 public:
  AllocationCount() {
    g_allocations = 0;
    g_count_allocations = true;
  }
  ~AllocationCount() { g_count_allocations = false; }
  long count() const { return g_allocations.load(); }
};

TEST(Allocations, NoneInARunOrInTheRunsOfAPercentage) {
  FakeHost host;
  host.record_spins = false;
  orbisk_sim::Wheel wheel(99);
  host.spin_source = [&] { return wheel.draw(); };
  auto p = params(0.1, 1000, 100, 1000);
  play_run(host, *p);  // the table's name is made once
  long in_run = 0, in_percentage = 0, in_entry = 0;
  {
    AllocationCount count;
    for (int i = 0; i < 20; ++i) play_run(host, *p);
    in_run = count.count();
  }
  const int spins_before = host.spins_drawn;
  {
    AllocationCount count;
    success_percentage(host, *p);
    in_percentage = count.count();
  }
  {
    AllocationCount count;
    drovik_percentage(host, 0.1, 1000, 100, 1000, true);
    in_entry = count.count();
  }
  EXPECT_GT(host.spins_drawn - spins_before, 100000);
  EXPECT_EQ(in_run, 0);
  EXPECT_EQ(in_percentage, 0);
  EXPECT_EQ(in_entry, 1);  // the run's parameters, once per call
}

// ---- the optimal base unit ----

class OptimalTest : public ::testing::Test {
 protected:
  Value optimal(const Value& balance, const Value& goal, const Value& loss) {
    return drovik_optimal_base_unit(host_, "Demo", "Table 1", "USD", balance, goal, loss);
  }
  FakeHost host_;
  CoutCapture out_;
};

TEST_F(OptimalTest, TakesTheFirstOfTheHighest) {
  // Every run starts with a 1, which wins 39 base units, and then loses.
  host_.record_spins = false;
  int runs_seen = 0;
  host_.spin_source = [&] {
    const bool first = host_.max_bets_calls != runs_seen;
    runs_seen = host_.max_bets_calls;
    return std::int64_t{first ? 1 : 14};
  };
  host_.base_units = Value::array({0.5, 2, 1.0, 3});
  const Value best = optimal(100, 60, 100);
  // 0.5 and 1.0 fall short of 60 on their win and lose afterwards; 2 and 3
  // reach it at once: the first of them, as the host gave it.
  ASSERT_EQ(best.size(), 2u);
  EXPECT_TRUE(best[0].is_number_integer());
  EXPECT_EQ(best[0], 2);
  EXPECT_EQ(best[1].get<double>(), 100.0);
  EXPECT_EQ(out_.text(), kOptimalLine);
  EXPECT_EQ(host_.ops("get_base_units")[0]["args"], Value::array({"Demo", "Table 1", "USD"}));
}

TEST_F(OptimalTest, EachLimitAdmitsEquality) {
  host_.record_spins = false;
  host_.spin_source = [] { return std::int64_t{1}; };
  struct Case {
    double balance, goal, loss;
  };
  // The candidate equals the goal, the balance or the loss limit in turn.
  for (const Case& c : {Case{100, 12, 100}, Case{12, 100, 100}, Case{100, 100, 12}}) {
    host_.max_bets_calls = 0;
    host_.base_units = Value::array({12});
    const Value best = optimal(c.balance, c.goal, c.loss);
    EXPECT_EQ(best[0], 12);
    EXPECT_EQ(host_.max_bets_calls, kRepetitions) << c.balance << " " << c.goal << " " << c.loss;
  }
}

TEST_F(OptimalTest, NoCandidatePassesTheFilter) {
  host_.base_units = Value::array({200.0, 150, 300});
  const Value best = optimal(100, 50, 100);
  EXPECT_EQ(best, Value::array({200.0, 0.0}));
  EXPECT_TRUE(best[1].is_number_float());
  EXPECT_EQ(host_.max_bets_calls, 0);
}

TEST_F(OptimalTest, AFailedCandidateBeforeTheFirstPassingOneWinsAtZero) {
  host_.record_spins = false;
  host_.spin_source = [] { return std::int64_t{14}; };  // every run is lost
  host_.base_units = Value::array({80, 1, 2});
  EXPECT_EQ(optimal(100, 50, 100), Value::array({80, 0.0}));
  EXPECT_EQ(host_.max_bets_calls, 2 * kRepetitions);
}

TEST_F(OptimalTest, NoCandidatesIsAnInvalidValue) {
  host_.base_units = Value::array();
  ASSERT_THAT([&] { optimal(100, 50, 100); },
              RaisesError(orbisk::ErrorKind::kInvalidValue, "get_base_units gave no base units to choose from"));
  EXPECT_EQ(out_.text(), kOptimalLine);
  EXPECT_EQ(host_.op_names(), std::vector<std::string>{"get_base_units"});
}

TEST_F(OptimalTest, CandidatesMustBeNumbersInAList) {
  struct Case {
    Value units;
    const char* message;
  };
  const Case cases[] = {
      {Value("0.1,1"), "the answer of get_base_units must be a list, not string \"0.1,1\""},
      {Value::array({200, "2"}), "base unit 1 of get_base_units must be a number, not string \"2\""},
  };
  for (const Case& c : cases) {
    host_.base_units = c.units;
    EXPECT_THAT([&] { optimal(100, 50, 100); }, RaisesError(orbisk::ErrorKind::kType, c.message));
  }
}

TEST_F(OptimalTest, HostFailuresPassThrough) {
  host_.fail_at("get_base_units", 1, "no table");
  EXPECT_THROW(optimal(100, 50, 100), HostFault);
  EXPECT_EQ(out_.text(), kOptimalLine);
}

}  // namespace
}  // namespace drovik
