#include "simulation/simulator.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "arithmetic/number.h"
#include "orbisk/error.h"

namespace drovik {
namespace {

// An amount for a message: finite numbers as the host prints them.
std::string amount_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  return orbisk::describe(orbisk::Value(x));
}

[[noreturn]] void fail_idle(const SimState& s) {
  throw orbisk::Error::invalid_value("the run cannot end: its balance of " + amount_text(s.balance) +
                                     " has not changed in " + std::to_string(kMaxIdleSpins) +
                                     " spins, its stakes being too small beside it");
}

std::unique_ptr<SimParams> params_from_args(const orbisk::Value& base_unit,
                                            const orbisk::Value& initial_balance,
                                            const orbisk::Value& goal, const orbisk::Value& max_loss) {
  auto p = std::make_unique<SimParams>();
  make_sim_params(money_arg(base_unit, "base_unit"), money_arg(initial_balance, "initial_balance"),
                  money_arg(goal, "goal"), money_arg(max_loss, "max_loss"), *p);
  return p;
}

}  // namespace

double money_arg(const orbisk::Value& v, const char* name) {
  return Number::from_value(v, name).real();
}

RunLimits sim_table_limits(HostServices& host) {
  static const orbisk::Value kCasino("Stake_us");
  static const orbisk::Value kTable("StakeUs Roulette");
  TableLimits limits = host.max_bets(kCasino, kTable);
  RunLimits out;
  out.straight_up = limits.at(0);
  out.dozen = limits.at(5);
  return out;
}

void check_stakes(const SimParams& p) {
  if (p.levels[0].dozen > 0) return;
  if (!(p.base_unit > 0))
    throw orbisk::Error::invalid_value("base_unit must be positive, not " + amount_text(p.base_unit));
  throw orbisk::Error::invalid_value("base_unit " + amount_text(p.base_unit) +
                                     " is too small: its stakes round to 0.00, so a run could never end");
}

bool play_run(HostServices& host, const SimParams& p) {
  const RunLimits limits = sim_table_limits(host);
  SimState s = start_state(p);
  if (!continues(s, p, limits)) return succeeded(s, p);
  check_stakes(p);
  std::int64_t idle = 0;
  do {
    const SimState next = step(s, host.spin_wheel(), p);
    if (next.tracked) [[likely]] {
      idle = 0;
    } else if (next.balance == s.balance && next.reference == s.reference) {
      // Only far beyond the cents domain can a balance stop changing.
      if (++idle >= kMaxIdleSpins) fail_idle(next);
    } else {
      idle = 0;
    }
    s = next;
  } while (continues(s, p, limits));
  return succeeded(s, p);
}

double success_percentage(HostServices& host, const SimParams& p) {
  int successes = 0;
  for (int i = 0; i < kRepetitions; ++i) successes += play_run(host, p) ? 1 : 0;
  return static_cast<double>(successes * 100) / kRepetitions;
}

orbisk::Value drovik_simulator(HostServices& host, const orbisk::Value& base_unit,
                               const orbisk::Value& initial_balance, const orbisk::Value& goal,
                               const orbisk::Value& max_loss) {
  auto p = params_from_args(base_unit, initial_balance, goal, max_loss);
  return play_run(host, *p) ? "yes" : "no";
}

orbisk::Value drovik_percentage(HostServices& host, const orbisk::Value& base_unit,
                                const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                const orbisk::Value& max_loss, const orbisk::Value& quiet) {
  if (!orbisk::is_truthy(quiet))
    std::cout << "Please wait while calculating the probability ..." << std::endl;
  auto p = params_from_args(base_unit, initial_balance, goal, max_loss);
  return success_percentage(host, *p);
}

orbisk::Value drovik_optimal_base_unit(HostServices& host, const orbisk::Value& casino,
                                       const orbisk::Value& table, const orbisk::Value& currency,
                                       const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                       const orbisk::Value& max_loss) {
  std::cout << "Please wait while calculating the optimal base unit ..." << std::endl;
  const orbisk::Value candidates = host.get_base_units(casino, table, currency);
  if (!candidates.is_array())
    throw orbisk::Error::type("get_base_units must give a list of base units, not " +
                              std::string(candidates.type_name()) + " " + orbisk::describe(candidates));
  if (candidates.empty())
    throw orbisk::Error::invalid_value("get_base_units gave no base units to choose from");
  const double balance = money_arg(initial_balance, "initial_balance");
  const double profit = money_arg(goal, "goal");
  const double loss = money_arg(max_loss, "max_loss");
  auto p = std::make_unique<SimParams>();
  std::size_t best = 0;
  double best_percentage = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::string what = "base unit " + std::to_string(i) + " of get_base_units";
    const double candidate = money_arg(candidates[i], what.c_str());
    double percentage = 0.0;
    if (candidate <= profit && candidate <= balance && candidate <= loss) {
      make_sim_params(candidate, balance, profit, loss, *p);
      percentage = success_percentage(host, *p);
    }
    if (i == 0 || percentage > best_percentage) {
      best = i;
      best_percentage = percentage;
    }
  }
  return orbisk::Value::array({candidates[best], best_percentage});
}

}  // namespace drovik
