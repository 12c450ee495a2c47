// The exact odds of the live run: a case worked out by hand, what every
// fair wheel must give, the error bound against brackets from a plain value
// iteration over the run's explicit states, and the refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/live_host.h"
#include "live_run/run_end.h"
#include "live_run/run_setup.h"
#include "live_run/spin_loop.h"
#include "orbisk/error.h"
#include "settings/resolution.h"
#include "simulation/exact_live.h"

namespace drovik {
namespace {

TableLimits table_limits(double straight_up, double dozen) {
  TableLimits l;
  l.count = 6;
  l.value[0] = straight_up;
  l.value[5] = dozen;
  return l;
}

ExactResult live(double base, double balance, double goal, double loss, double straight_up_limit = 1000) {
  return exact_live_success(base, balance, goal, loss, table_limits(straight_up_limit, 10000));
}

// The first spin of (1, 100, 1, 12) stakes 5 on dozens 1 and 3 and 1 on 0
// and 1: 0 returns 36, 1 returns 36 + 15, the other 23 numbers of the two
// dozens 15 each, and each of them reaches the goal of 1. The 12 numbers of
// dozen 2 leave 88, where no further stake fits above the floor of 88.
TEST(ExactLive, OneSpinWorkedOutByHand) {
  ExactResult r = live(1, 100, 1, 12);
  EXPECT_NEAR(r.percentage, 100.0 * 25 / 37, 1e-12);
  EXPECT_NEAR(r.loss_limit, 100.0 * 12 / 37, 1e-12);
  EXPECT_EQ(r.table_limit, 0);
  EXPECT_NEAR(r.expected_spins, 1, 1e-15);
  EXPECT_NEAR(r.expected_staked, 12, 1e-13);
  EXPECT_NEAR(r.expected_profit, (24 + 39 + 23 * 3 - 12 * 12) / 37.0, 1e-13);
  ASSERT_EQ(r.final_balance.size(), 4u);
  const std::pair<double, double> finals[] = {{88, 12 / 37.0}, {103, 23 / 37.0}, {124, 1 / 37.0}, {139, 1 / 37.0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.final_balance[i].first, finals[i].first);
    EXPECT_NEAR(r.final_balance[i].second, finals[i].second, 1e-15);
  }
  EXPECT_LT(r.error_bound, 1e-12);
}

// Every chip on a fair wheel returns 36/37 of itself on average, so a run's
// mean profit is its mean stake over -37; the ends add up to 100 %.
TEST(ExactLive, EveryRunLosesAThirtySeventhOfWhatItStakes) {
  struct Case {
    double base, balance, goal, loss, limit;
  } cases[] = {{1, 100, 50, 100, 1000}, {0.5, 200, 40, 150, 1000}, {1, 300, 100, 300, 20}, {0.1, 30, 5, 30, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.balance << " " << c.goal << " " << c.loss);
    ExactResult r = live(c.base, c.balance, c.goal, c.loss, c.limit);
    EXPECT_NEAR(r.expected_profit, -r.expected_staked / 37, 1e-9);
    EXPECT_NEAR(r.goal + r.loss_limit + r.table_limit, 100, 1e-9);
    EXPECT_NEAR(r.goal, r.percentage, 1e-9);
    double sum = 0;
    for (const auto& [balance, probability] : r.final_balance) sum += probability;
    EXPECT_NEAR(sum, 1, 1e-12);
  }
}

// The host of the plain solver below: one chip of each amount asked for.
class OneChipTable : public LiveHost {
 public:
  explicit OneChipTable(const TableLimits& limits) : limits_(limits) {}
  TableLimits max_bets(const Value&, const Value&) override { return limits_; }
  bool is_light(const Value&, const Value&) override { return false; }
  void mute(const Value&, const Value&) override {}
  void speak_message() override {}
  bool can_I_bet(const Value&, const Value&) override { return true; }
  bool bet_time_closed(const Value&, const Value&) override { return true; }
  Value result_check(const Value&, const Value&, const Value&) override { return 0; }
  void click_at(const Value&, const Value&) override {}
  Value find_best_combination(const Value&, const Value&, const Value&, const Value& amount, const Value&) override {
    return Value::array({Value::array({amount, 1})});
  }
  void click_at_base_unit(const Value&, const Value&, const Value&, const Value&, const Value&, const Value&,
                          const Value&) override {}
  void click_on_twelve(const Value&, const Value&, const Value&) override {}
  void click_on_number(const Value&, const Value&, const Value&) override {}
  void click_at_repeat(const Value&, const Value&, const Value&, const Value&) override {}
  void click_at_double(const Value&, const Value&, const Value&, const Value&) override {}
  std::unique_ptr<LiveGraph> make_live_graph(const Value&, const Value&, const Value&, const Value&) override {
    throw std::logic_error("no graph");
  }
  Value format_time(const Value& s) override { return s; }
  void save_balance(const Value&) override {}
  void save_data(const Value&) override {}
  void send_email(const Value&, const Value&) override {}
  Value screen_size() override { return Value::array({1920, 1080}); }
  double now() override { return 0; }
  void sleep(double) override {}
  Date today() override { return {}; }
  std::uint64_t random_below(std::uint64_t) override { throw std::logic_error("no random source"); }

 private:
  TableLimits limits_;
};

// Everything of a state that a spin reads, the balance itself included.
std::string full_key(const SpinState& s) {
  Value k = Value::array({s.balance.real(), s.initial_balance_1.real(), s.bet_straight_up.real(), s.bet_dozen.real(),
                          s.bet_amount.real(), s.losses, s.repeat, s.double_bets, s.add_two_numbers, s.conservative,
                          s.straight_up_numbers});
  for (int d = 1; d <= 3; ++d) k.push_back(s.layout.dozen(d).real());
  for (int n = 0; n <= 36; ++n) k.push_back(s.layout.number(n).real());
  return orbisk::to_json_text(k);
}

double down(double x) { return std::nextafter(x, -std::numeric_limits<double>::infinity()); }
double up(double x) { return std::nextafter(x, std::numeric_limits<double>::infinity()); }

// The probability of reaching the goal from below and from above, in
// percent: every state found by playing all 37 outcomes of every state
// through the live run's code (no classes, no grid), then value iteration
// from 0 and from 1 with every sum and product rounded outwards.
std::pair<double, double> bracket(double base, double balance, double goal, double loss, double limit) {
  OneChipTable host(table_limits(limit, 10000));
  RunArguments args{Value(""), Value(""), Value(""), base, balance, goal, loss, kex_settings(), Value(""), Value(1),
                    Value(false)};
  constexpr int kYes = -1, kNo = -2;
  std::map<std::string, int> index;
  std::vector<SpinState> states;
  auto find = [&](const SpinState& s) {
    if (!loop_continues(s)) return run_outcome(s) == "Won" ? kYes : kNo;
    auto [it, fresh] = index.emplace(full_key(s), static_cast<int>(states.size()));
    if (fresh) states.push_back(s);
    return it->second;
  };
  find(set_up_run(host, args));
  std::vector<std::map<int, int>> next;
  for (std::size_t i = 0; i < states.size(); ++i) {
    SpinState placed = states[i];
    place_bets(host, placed);
    std::map<int, int> to;
    for (int outcome = 0; outcome <= 36; ++outcome) {
      SpinState settled = placed;
      settle_spin(host, settled, Value(outcome));
      settled.spins = settled.balances = Value::array();
      ++to[find(settled)];
    }
    next.push_back(std::move(to));
  }
  std::vector<double> lo(states.size(), 0.0), hi(states.size(), 1.0);
  for (int sweep = 0; sweep < 20000; ++sweep) {
    bool moved = false;
    for (std::size_t i = states.size(); i-- > 0;) {
      double l = 0, h = 0;
      for (const auto& [j, count] : next[i]) {
        const double vl = j == kYes ? 1 : j == kNo ? 0 : lo[static_cast<std::size_t>(j)];
        const double vh = j == kYes ? 1 : j == kNo ? 0 : hi[static_cast<std::size_t>(j)];
        l = down(l + down(down(count / 37.0) * vl));
        h = up(h + up(up(count / 37.0) * vh));
      }
      h = std::min(h, 1.0);
      moved = moved || l != lo[i] || h != hi[i];
      lo[i] = std::max(lo[i], l);
      hi[i] = std::min(hi[i], h);
    }
    if (!moved) break;
  }
  return {down(100 * lo[0]), up(100 * hi[0])};
}

TEST(ExactLive, TheErrorBoundBracketsThePlainSolversValue) {
  struct Case {
    double base, balance, goal, loss, limit;
  } cases[] = {
      {1, 100, 50, 100, 1000},   // whole amounts
      {0.5, 100, 20, 100, 1000}, // halves
      {0.1, 20, 4, 20, 1000},    // tenths, which no double holds exactly
      {0.05, 6, 1, 6, 1000},     // returns such as 3 x 0.05 that the run rounds as it books them
      {1, 200, 60, 200, 3},      // a straight-up limit that ends runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.balance << " " << c.goal << " " << c.loss);
    const auto [lo, hi] = bracket(c.base, c.balance, c.goal, c.loss, c.limit);
    ASSERT_LT(hi - lo, 1e-9);
    ExactResult r = live(c.base, c.balance, c.goal, c.loss, c.limit);
    EXPECT_LT(r.error_bound, 1e-9);
    EXPECT_GE(r.percentage + r.error_bound, lo);
    EXPECT_LE(r.percentage - r.error_bound, hi);
    if (c.limit < 100) {
      EXPECT_GT(r.table_limit, 0);
    }
  }
}

TEST(ExactLive, RefusesBeforeItAllocatesMoreThanItsLimit) {
  try {
    exact_live_success(1, 1000, 200, 1000, table_limits(1000, 10000), {}, 1000);
    FAIL() << "no refusal";
  } catch (const orbisk::Error& e) {
    EXPECT_EQ(e.kind(), orbisk::ErrorKind::kInvalidValue);
    EXPECT_NE(std::string(e.what()).find("states, more than the limit of 1,000; sampled live runs (Drovik_Strategy) "
                                         "estimate them instead"),
              std::string::npos)
        << e.what();
  }
}

TEST(ExactLive, TheLiveRunsOwnChecksOfItsArguments) {
  EXPECT_THROW(live(0.0001, 100, 50, 100), orbisk::Error);  // stakes of 0.00
  try {
    exact_live_success(Value("one"), 100, 50, 100, table_limits(1000, 10000));
    FAIL() << "no error";
  } catch (const orbisk::Error& e) {
    EXPECT_EQ(e.kind(), orbisk::ErrorKind::kType);
    EXPECT_NE(std::string(e.what()).find("base_unit"), std::string::npos) << e.what();
  }
  // A run that cannot place its first stake ends before it spins.
  ExactResult none = live(1, 100, 50, 5);
  EXPECT_EQ(none.percentage, 0);
  EXPECT_EQ(none.expected_spins, 0);
  EXPECT_EQ(none.loss_limit, 100);
}

}  // namespace
}  // namespace drovik
