#include "commands/analysis.h"

#include <fmt/core.h>

#include <cmath>
#include <vector>

#include "commands/cli_values.h"
#include "table/table.h"

namespace orbisk_sim {

using orbisk::Value;

std::shared_ptr<std::vector<std::string>> add_positionals(CLI::App* cmd, const std::string& names, int count,
                                                          const std::string& help) {
  auto values = std::make_shared<std::vector<std::string>>();
  cmd->add_option(names, *values, help)->expected(count)->required();
  return values;
}

Money money_arguments(const std::string& balance, const std::string& goal, const std::string& max_loss) {
  return {number_argument(balance, "BALANCE"), number_argument(goal, "GOAL"), number_argument(max_loss, "MAX_LOSS")};
}

Sample sampled_percentage(ReferenceHost& host, orbisk::Plugin& plugin, const Value& base, const Money& m, bool quiet) {
  std::uint64_t spins0 = host.spins_drawn(), runs0 = host.max_bets_calls();
  Value pct = plugin.call("Drovik_Percentage", Value::array({base, m.balance, m.goal, m.max_loss, quiet}));
  Sample out;
  out.percentage = pct.get<double>();
  out.interval = wilson_95(out.percentage / 100 * kRunsPerPercentage, kRunsPerPercentage);
  std::uint64_t runs = host.max_bets_calls() - runs0;
  out.mean_spins = runs ? static_cast<double>(host.spins_drawn() - spins0) / static_cast<double>(runs) : 0;
  return out;
}

std::string skip_reason(const Value& candidate, const Money& m) {
  double c = candidate.get<double>();
  std::vector<std::string> above;
  if (c > m.goal.get<double>()) above.push_back("the goal");
  if (c > m.balance.get<double>()) above.push_back("the balance");
  if (c > m.max_loss.get<double>()) above.push_back("the loss limit");
  std::string text;
  for (std::size_t i = 0; i < above.size(); ++i)
    text += (i == 0 ? "above " : i + 1 == above.size() ? " and " : ", ") + above[i];
  return text;
}

ExactFigures exact_analysis(orbisk::Plugin& plugin, const Value& base, const Money& m) {
  return read_exact_figures(plugin.call("Drovik_Exact_Analysis", Value::array({base, m.balance, m.goal, m.max_loss})));
}

std::string table_time_text(double spins) {
  double seconds = spins * (Table::kBettingSeconds + Table::kSpinSeconds);
  long long s = std::llround(seconds);
  if (s < 60) return fmt::format("about {} s", s);
  if (s < 3600) return fmt::format("about {} min {} s", s / 60, s % 60);
  return fmt::format("about {} h {} min", s / 3600, (s % 3600) / 60);
}

std::string interval_text(const Interval& interval) {
  return percent_text(interval.low) + " to " + percent_text(interval.high);
}

RunCounter::RunCounter(ReferenceHost& host, ProgressLine& progress) : host_(host) {
  std::uint64_t start = host.max_bets_calls();
  host_.set_max_bets_hook([&host, &progress, start] { progress.runs_done(host.max_bets_calls() - start); });
}

RunCounter::~RunCounter() { host_.set_max_bets_hook(nullptr); }

}  // namespace orbisk_sim
