#include "simulation/simulator.h"

#include <bit>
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

// The call to the wheel clobbers every vector register but not all integer
// ones: a double carried across it as its bits in an integer register is
// back sooner than from the stack.
inline void keep_in_integer_register(std::uint64_t& bits) {
#if defined(__GNUC__)
  asm("" : "+r"(bits));
#else
  (void)bits;
#endif
}

// Takes the balance alone: the state stays in registers.
[[noreturn]] void fail_idle(double balance) {
  throw orbisk::Error::invalid_value("the run cannot end: its balance of " + amount_text(balance) +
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

namespace {

// sim_table_limits, inlined into play_run: it runs once per run.
inline RunLimits table_limits(HostServices& host, const SimParams& p, const RunLimits* known) {
  static const orbisk::Value kCasino("Stake_us");
  static const orbisk::Value kTable("StakeUs Roulette");
  const TableLimits limits = host.max_bets(kCasino, kTable);
  const double straight_up = limits.at(0), dozen = limits.at(5);
  if (known != nullptr && known->playable >= 0 &&
      std::bit_cast<std::uint64_t>(known->straight_up) == std::bit_cast<std::uint64_t>(straight_up) &&
      std::bit_cast<std::uint64_t>(known->dozen) == std::bit_cast<std::uint64_t>(dozen))
    return *known;
  return make_run_limits(p, straight_up, dozen);
}

}  // namespace

RunLimits sim_table_limits(HostServices& host, const SimParams& p, const RunLimits* known) {
  return table_limits(host, p, known);
}

void check_stakes(const SimParams& p) {
  if (p.levels[0].dozen > 0) return;
  if (!(p.base_unit > 0))
    throw orbisk::Error::invalid_value("base_unit must be positive, not " + amount_text(p.base_unit));
  throw orbisk::Error::invalid_value("base_unit " + amount_text(p.base_unit) +
                                     " is too small: its stakes round to 0.00, so a run could never end");
}

bool play_run(HostServices& host, const SimParams& p, RunLimits& limits) {
  limits = table_limits(host, p, &limits);
  SimState s = start_state(p);
  if (!continues(s, p, limits)) return succeeded(s, p);
  if (!(p.levels[0].dozen > 0)) [[unlikely]]
    check_stakes(p);
  std::int64_t idle = 0;
  do {
    // The balance before the spin by its bits, in an integer register: a
    // second copy of a double across the call would cost the balance a
    // second trip through the stack on every spin.
    std::uint64_t balance = std::bit_cast<std::uint64_t>(s.balance);
    const double far_reference = s.far_reference;
    const std::int64_t reference_cents = s.reference_cents;
    keep_in_integer_register(balance);
    const std::int64_t outcome = host.spin_wheel();
    keep_in_integer_register(balance);
    s.balance = std::bit_cast<double>(balance);
    advance(s, outcome, p);
    if (tracked(s)) [[likely]] {
      idle = 0;
    } else if (s.balance == std::bit_cast<double>(balance) && s.reference_cents == reference_cents &&
               s.far_reference == far_reference) {
      // Only far beyond the cents domain can a balance stop changing.
      if (++idle >= kMaxIdleSpins) fail_idle(s.balance);
    } else {
      idle = 0;
    }
  } while (continues(s, p, limits));
  return succeeded(s, p);
}

bool play_run(HostServices& host, const SimParams& p) {
  RunLimits limits;
  limits.playable = -1;
  return play_run(host, p, limits);
}

double success_percentage(HostServices& host, const SimParams& p) {
  RunLimits limits;
  limits.playable = -1;
  int successes = 0;
  for (int i = 0; i < kRepetitions; ++i) successes += play_run(host, p, limits) ? 1 : 0;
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
