#include "simulation/simulator.h"

#include <bit>
#include <cmath>
#include <algorithm>
#include <array>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "arithmetic/number.h"
#include "arithmetic/stakes.h"
#include "orbisk/check.h"
#include "orbisk/error.h"

namespace drovik {
namespace {

// A count of spins for a message: two digits, as in 6.8e+06.
std::string spins_text(double spins) {
  std::ostringstream text;
  text << std::setprecision(2) << spins;
  return text.str();
}

std::unique_ptr<SimulationParams> params_from_args(const orbisk::Value& base_unit,
                                            const orbisk::Value& initial_balance,
                                            const orbisk::Value& goal, const orbisk::Value& max_loss) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(money_arg(base_unit, "base_unit"), money_arg(initial_balance, "initial_balance"),
                  money_arg(goal, "goal"), money_arg(max_loss, "max_loss"), *p);
  return p;
}

}  // namespace

double money_arg(const orbisk::Value& v, const char* name) { return orbisk::check_number(v, name); }

namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Asks for this run's limits; `limits` holds the last run's (playable < 0
// before the first) and is worked out again only when they changed.
// Inlined into play_run: it runs once per run.
inline void update_table_limits(TableLimitsSource& host, const SimulationParams& p, RunLimits& limits) {
  const TableLimits table = host.simulated_table_limits();
  const double straight_up = table.at(0), dozen = table.at(5);
  if (limits.playable < 0 || !same_bits(limits.straight_up, straight_up) || !same_bits(limits.dozen, dozen))
      [[unlikely]]
    limits = make_run_limits(p, straight_up, dozen);
}

}  // namespace

RunLimits simulation_table_limits(TableLimitsSource& host, const SimulationParams& p, const RunLimits* known) {
  RunLimits limits;
  if (known != nullptr)
    limits = *known;
  else
    limits.playable = -1;
  update_table_limits(host, p, limits);
  return limits;
}

namespace {

// Where the spins of a frozen run at one level lead, on a fair wheel.
struct LevelMoves {
  bool exit = false;  // the run ends here, or a spin may change its balance or reference
  double reset = 0, stay = 0, climb = 0;  // the shares of the 37 outcomes, when not exit
};

bool same_balance_and_reference(const SimulationState& a, const SimulationState& b) {
  return a.balance == b.balance && a.reference == b.reference;
}

LevelMoves level_moves(const SimulationState& s, std::int64_t level, const SimulationParams& p, const RunLimits& limits) {
  LevelMoves m;
  SimulationState at = s;
  at.losses = level;
  if (!continues(at, p, limits)) {
    m.exit = true;
    return m;
  }
  std::array<int, 4> outcomes{};
  std::array<std::int64_t, 4> example{};  // an outcome of each class
  for (int o = 0; o <= 36; ++o) {
    const OutcomeClass c = outcome_class(o, p.levels[static_cast<std::size_t>(level)]);
    if (outcomes[c]++ == 0) example[c] = o;
  }
  for (int c = 0; c < 4; ++c) {
    if (outcomes[c] == 0) continue;
    const SimulationState next = step(at, example[c], p);
    if (!same_balance_and_reference(next, at)) {
      m.exit = true;
      return m;
    }
    const double share = outcomes[c] / 37.0;
    if (next.losses == level + 1)
      m.climb += share;
    else if (next.losses == 0)
      m.reset += share;
    else
      m.stay += share;
  }
  return m;
}

}  // namespace

FrozenOutlook frozen_outlook(const SimulationState& s, const SimulationParams& p, const RunLimits& limits) {
  FrozenOutlook out;
  std::int64_t top = s.losses;
  while (!level_moves(s, top, p, limits).exit) ++top;  // at the latest at lim.playable
  out.exit_level = top;
  // The mean spins T(l) from level l to an exit level, as
  // T(l) = a(l) + (1 - r(l)) * T(0): a(l) the mean spins and r(l) the chance
  // of getting there before a reset, worked out from the top down:
  //   T(l) = 1 + reset * T(0) + stay * T(l) + climb * T(l + 1).
  // r is a product of chances, so that it is exact where 1 - r is not.
  double a = 0, r = 1, a_own = 0, r_own = 1, a_most = 0;
  for (std::int64_t level = top - 1; level >= 0; --level) {
    const LevelMoves m = level_moves(s, level, p, limits);
    if (m.exit) {
      a = 0;
      r = 1;
    } else {
      a = (1 + m.climb * a) / (1 - m.stay);
      r = m.climb * r / (1 - m.stay);
    }
    if (level == s.losses) {
      a_own = a;
      r_own = r;
    }
    a_most = std::max(a_most, a);
  }
  // Level 0 is the last one worked out: a and r are its own.
  const double from_level_zero = top == 0 ? 0 : a / r;
  out.mean_spins = a_own + (1 - r_own) * from_level_zero;
  out.worst_mean_spins = a_most + from_level_zero;
  return out;
}

std::int64_t idle_spin_limit(const FrozenOutlook& outlook) {
  const double limit = kIdleMargin * (outlook.worst_mean_spins + 1);
  constexpr double kMost = 0x1p62;
  return limit < kMost ? static_cast<std::int64_t>(limit) : static_cast<std::int64_t>(kMost);
}

void check_stakes(const SimulationParams& p) {
  if (p.levels[0].dozen > 0) return;
  require_stakes_that_count(p.base_unit);
}

namespace {

// Plays spins from r while its cents show that the run goes on: no double
// is computed. REQUIRES: the run goes on from r.
CentsRun play_cents_spins(orbisk::HostWheel& wheel, const SimulationParams& p, const CentsRow* rows_end, CentsRun r) {
  const orbisk::HostWheel::Drawer draw = wheel.drawer();
  do advance_cents(r, draw(), p.hot);
  while (cents_run_continues(r, rows_end, p.hot));
  return r;
}

// The frozen spins in a row of a run, and when to look at them again.
struct IdleWatch {
  std::int64_t spins = 0;
  std::int64_t limit = kIdleSpinsBeforeOutlook;
  double worst_mean_spins = -1;  // of the outlook, once it was worked out
};

// Works out the outlook of a run that has stayed frozen for
// kIdleSpinsBeforeOutlook spins, and refuses it when it cannot end in
// practice; or refuses a run that stayed frozen for the limit its outlook
// set.
[[gnu::noinline]] void look_at_idle_run(const SimulationState& s, const SimulationParams& p, const RunLimits& limits,
                                        IdleWatch& idle) {
  if (idle.worst_mean_spins < 0) {
    const FrozenOutlook outlook = frozen_outlook(s, p, limits);
    if (!(outlook.mean_spins <= kMaxMeanSpins))
      throw orbisk::Error::invalid_value(
          "the run cannot end in practice: its balance of " + amount_text(s.balance) +
          " stays as it is, whatever the outcomes, until " + std::to_string(outlook.exit_level) +
          " losses in a row, which a fair wheel gives after about " + spins_text(outlook.mean_spins) +
          " spins on average, beyond the " + spins_text(kMaxMeanSpins) + " spins a run is given");
    idle.worst_mean_spins = outlook.worst_mean_spins;
    idle.limit = std::max(idle.spins + 1, idle_spin_limit(outlook));
    return;
  }
  throw orbisk::Error::invalid_value("the run cannot end: its balance of " + amount_text(s.balance) +
                                     " has not changed in " + std::to_string(idle.spins) +
                                     " spins, where a fair wheel ends the run or moves its balance within " +
                                     spins_text(idle.worst_mean_spins) + " spins on average");
}

// Plays one spin by the rules in doubles, watching for a run that its
// stakes can no longer move.
void play_general_spin(orbisk::HostWheel& wheel, const SimulationParams& p, const RunLimits& limits,
                       SimulationState& s, IdleWatch& idle) {
  const SimulationState before = s;
  s = step(s, wheel.draw(), p);
  // Only far beyond the cents domain can a balance stop changing.
  if (tracked(s) || !same_balance_and_reference(s, before)) {
    idle = IdleWatch();
  } else if (++idle.spins >= idle.limit && continues(s, p, limits)) [[unlikely]] {
    look_at_idle_run(s, p, limits, idle);
  }
}

// The rest of a run from s, which goes on, in cents wherever the cents
// tests decide.
bool play_on(orbisk::HostWheel& wheel, const SimulationParams& p, const RunLimits& limits, SimulationState s) {
  IdleWatch idle;
  do {
    if (cents_run_can_start(s, p)) {
      s = settle(play_cents_spins(wheel, p, limits.rows_end, cents_run_of(s, p)), s, p);
      idle = IdleWatch();
    } else {
      play_general_spin(wheel, p, limits, s, idle);
    }
  } while (continues(s, p, limits));
  return succeeded(s, p);
}

// One run, its limits asked of `table` and its outcomes drawn from `wheel`.
bool play_one_run(TableLimitsSource& table, orbisk::HostWheel& wheel, const SimulationParams& p, RunLimits& limits) {
  update_table_limits(table, p, limits);
  SimulationState s = start_state(p);
  // Most runs start and end in cents.
  if (limits.cents_start) {
    const CentsRun r = play_cents_spins(wheel, p, limits.rows_end, p.start_run);
    if (cents_run_stops(r, limits.rows_end, p.hot)) return r.cents >= p.hot.goal_cents;
    s = settle(r, s, p);
  }
  if (!continues(s, p, limits)) return succeeded(s, p);
  check_stakes(p);
  return play_on(wheel, p, limits, s);
}

}  // namespace

bool play_run(SimulatedTable& host, const SimulationParams& p, RunLimits& limits) {
  orbisk::HostWheel wheel = host.wheel();
  return play_one_run(host, wheel, p, limits);
}

bool play_run(SimulatedTable& host, const SimulationParams& p) {
  RunLimits limits;
  limits.playable = -1;
  return play_run(host, p, limits);
}

double success_percentage(SimulatedTable& host, const SimulationParams& p) {
  RunLimits limits;
  limits.playable = -1;
  orbisk::HostWheel wheel = host.wheel();
  int successes = 0;
  for (int run = 0; run < kRepetitions; ++run) successes += play_one_run(host, wheel, p, limits) ? 1 : 0;
  return static_cast<double>(successes * 100) / kRepetitions;
}

orbisk::Value drovik_simulator(SimulatedTable& host, const orbisk::Value& base_unit,
                               const orbisk::Value& initial_balance, const orbisk::Value& goal,
                               const orbisk::Value& max_loss) {
  auto p = params_from_args(base_unit, initial_balance, goal, max_loss);
  return play_run(host, *p) ? "yes" : "no";
}

orbisk::Value drovik_percentage(SimulatedTable& host, const orbisk::Value& base_unit,
                                const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                const orbisk::Value& max_loss, const orbisk::Value& quiet) {
  if (!orbisk::is_truthy(quiet))
    std::cout << "Please wait while calculating the probability ..." << std::endl;
  auto p = params_from_args(base_unit, initial_balance, goal, max_loss);
  return success_percentage(host, *p);
}

orbisk::Value drovik_optimal_base_unit(OptimalSearchHost& host, const orbisk::Value& casino,
                                       const orbisk::Value& table, const orbisk::Value& currency,
                                       const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                       const orbisk::Value& max_loss) {
  std::cout << "Please wait while calculating the optimal base unit ..." << std::endl;
  const orbisk::Value candidates = host.get_base_units(casino, table, currency);
  orbisk::check_list(candidates, "the answer of get_base_units");
  if (candidates.empty())
    throw orbisk::Error::invalid_value("get_base_units gave no base units to choose from");
  const double balance = money_arg(initial_balance, "initial_balance");
  const double profit = money_arg(goal, "goal");
  const double loss = money_arg(max_loss, "max_loss");
  auto p = std::make_unique<SimulationParams>();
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
