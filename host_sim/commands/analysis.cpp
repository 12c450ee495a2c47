/*
 * Puts questions about a base unit and the money inputs to the plug-in and turns the answers into
 * figures and plain sentences. Sampled figures are paired with the host's own counters, read
 * before and after the call, while exact figures are read from the plug-in's answer and its
 * refusals reworded into a command the user can run. A separate small model of the doubling stakes
 * explains results of 0 % or 100 %. The last two classes hook a progress line to the host for as
 * long as they live.
 */
#include "commands/analysis.h"

#include <fmt/core.h>

#include <cmath>
#include <random>
#include <vector>

#include "commands/cli_values.h"
#include "orbisk/error.h"
#include "table/table.h"

namespace orbisk_sim {

using orbisk::Value;

// The option writes into the vector by reference and does not keep it alive, so the caller has to
// hold the returned pointer until the command line is parsed and the texts are used.
std::shared_ptr<std::vector<std::string>> add_positionals(CLI::App* cmd, const std::string& names, int count,
                                                          const std::string& help) {
  auto values = std::make_shared<std::vector<std::string>>();
  cmd->add_option(names, *values, help)->expected(count)->required();
  return values;
}

Money money_arguments(const std::string& balance, const std::string& goal, const std::string& max_loss) {
  return {number_argument(balance, "BALANCE"), number_argument(goal, "GOAL"), number_argument(max_loss, "MAX_LOSS")};
}

// The counters run on for the host's whole life, so only their growth during this call counts:
// 120,000 more spins over 10,000 more max_bets calls give a mean of 12. When no run asked for its
// limits the mean is 0, which avoids dividing by zero.
Sample sampled_percentage(ReferenceHost& host, orbisk::Plugin& plugin, const Value& base, const Money& m, bool quiet) {
  std::uint64_t spins0 = host.spins_drawn(), runs0 = host.max_bets_calls();
  Value pct = plugin.call("Drovik_Percentage", Value::array({base, m.balance, m.goal, m.max_loss, quiet}));
  Sample out;
  out.percentage = pct.get<double>();
  // The plug-in gives a percentage, so the number of successes is worked back from it: 12.34 % of
  // 10,000 runs is 1234.
  out.interval = wilson_95(out.percentage / 100 * kRunsPerPercentage, kRunsPerPercentage);
  std::uint64_t runs = host.max_bets_calls() - runs0;
  out.mean_spins = runs ? static_cast<double>(host.spins_drawn() - spins0) / static_cast<double>(runs) : 0;
  return out;
}

// A candidate equal to a limit is still played, as the comparisons are strict. Above all three,
// the text reads "above the goal, the balance and the loss limit".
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
  Value answer;
  try {
    answer = plugin.call("Drovik_Exact_Analysis", Value::array({base, m.balance, m.goal, m.max_loss}));
  } catch (const orbisk::Error& e) {
    // The kind of the error is kept; only its text changes.
    throw orbisk::Error(e.kind(), exact_refusal_message(e.what(), base, m));
  }
  return read_exact_figures(answer);
}

ExactFigures exact_live_analysis(orbisk::Plugin& plugin, const Value& base, const Money& m) {
  Value answer;
  try {
    answer = plugin.call("Drovik_Exact_Live_Analysis", Value::array({base, m.balance, m.goal, m.max_loss}));
  } catch (const orbisk::Error& e) {
    const std::string message = e.what(), entry_point = "Drovik_Strategy";
    std::size_t at = message.find(entry_point);
    // Without the name there is nothing to replace, so the original error goes on unchanged.
    if (at == std::string::npos) throw;
    // 21 is the length of "orbisk-sim percentage", so what is left is the arguments with their
    // leading space. It must follow any change to the text in percentage_command.
    const std::string command = "orbisk-sim percentage --live" + percentage_command(base, m).substr(21);
    throw orbisk::Error(e.kind(), message.substr(0, at) + command + message.substr(at + entry_point.size()));
  }
  return read_exact_figures(answer);
}

LiveBeside live_beside(orbisk::Plugin& plugin, const Value& base, const Money& m) {
  LiveBeside out;
  const double steps = (m.goal.get<double>() + m.max_loss.get<double>()) / base.get<double>();
  const std::string args = percentage_command(base, m).substr(21);
  // Written as a negated <= so that a NaN, as from 0 / 0, also takes this branch. A goal of 50 and
  // a loss limit of 100 at base 0.01 make 15,000 steps, which is within the bound.
  if (!(steps <= kLiveBesideSteps)) {
    out.why_not = fmt::format(
        "not worked out here, where it would take much longer than the model's (orbisk-sim exact --live{} works it "
        "out where the sizes allow; orbisk-sim percentage --live{} samples it)",
        args, args);
    return out;
  }
  // The live figure stands beside the model's: its failure, whatever it
  // is, is said in its place and leaves the model's figures standing.
  try {
    out.figures = exact_live_analysis(plugin, base, m);
  } catch (const orbisk::Error& e) {
    out.why_not = e.to_string();
  }
  return out;
}

std::string percentage_command(const Value& base, const Money& m) {
  auto json = [](const Value& v) { return orbisk::to_json_text(v); };
  return fmt::format("orbisk-sim percentage {} {} {} {}", json(base), json(m.balance), json(m.goal), json(m.max_loss));
}

std::string exact_refusal_message(const std::string& message, const Value& base, const Money& m) {
  const std::string entry_point = "Drovik_Percentage";
  std::size_t at = message.find(entry_point);
  if (at == std::string::npos) return message;
  return message.substr(0, at) + percentage_command(base, m) + message.substr(at + entry_point.size());
}

namespace {

// Under the default rounding mode a tie goes to the even cent, so 0.125 becomes 0.12.
double cents(double amount) { return std::nearbyint(amount * 100) / 100; }

std::string amount_text(double amount) { return fmt::format("{}", cents(amount)); }

// The first stake of a run and the two stakes it is made of, as a run
// rounds them to cents.
struct Stakes {
  double number = 0, dozen = 0;
  // `number` and `dozen` must already be doubled once per loss. Base 1 starts with 1 and 5, a
  // total of 2 * 5 + 2 * 1 = 12; after one loss they are 2 and 10, a total of 20 + 2 * 2 * 2 = 28.
  double total(int losses) const { return cents(2 * dozen + 2 * (losses + 1) * number); }
};

Stakes first_stakes(double base) { return {cents(base), cents(5 * base)}; }

// Why no run plays a spin, or "".
std::string why_no_spin(double base, const Money& m, const std::vector<double>& limits) {
  // The loss limit is tested first, so it is the reason given when a table limit is broken as
  // well. Fewer than six limits skip the table tests.
  Stakes s = first_stakes(base);
  double loss_limit = m.max_loss.get<double>();
  if (s.total(0) > loss_limit)
    return fmt::format("the first stake, {}, does not fit within the loss limit of {}, so no run plays a spin",
                       amount_text(s.total(0)), amount_text(loss_limit));
  if (limits.size() >= 6 && s.number > limits[0])
    return fmt::format("its stake on a number, {}, is above the table's limit of {}, so no run plays a spin",
                       amount_text(s.number), amount_text(limits[0]));
  if (limits.size() >= 6 && s.dozen > limits[5])
    return fmt::format("its stake on a dozen, {}, is above the table's limit of {}, so no run plays a spin",
                       amount_text(s.dozen), amount_text(limits[5]));
  return "";
}

// The losses in a row after which the table's limits stop a run, when a
// run can pay for them from its start within the loss limit, in words; or "".
std::string table_stop(double base, const Money& m, const std::vector<double>& limits) {
  if (limits.size() < 6) return "";
  Stakes s = first_stakes(base);
  double paid = 0;
  // Each round pays the stake just lost, then doubles. With base 1, limits of 1000 and 10000 and a
  // loss limit of at least 28664, the number stake reaches 1024 after 10 losses; with a loss limit
  // of 100, the 104 paid after 3 losses ends the search. A base of 0 never grows, so the bound on
  // the loop ends it.
  for (int losses = 1; losses < 200; ++losses) {
    paid += s.total(losses - 1);
    s.number = cents(2 * s.number);
    s.dozen = cents(2 * s.dozen);
    if (paid > m.max_loss.get<double>()) return "";
    if (s.number > limits[0])
      return fmt::format("after {} losses in a row a run would stake {} on a number, above the table's limit of {}",
                         losses, amount_text(s.number), amount_text(limits[0]));
    if (s.dozen > limits[5])
      return fmt::format("after {} losses in a row a run would stake {} on a dozen, above the table's limit of {}",
                         losses, amount_text(s.dozen), amount_text(limits[5]));
  }
  return "";
}

}  // namespace

// A result strictly between 0 and 100 gets no reason, and 100 % gets one only when the goal was
// met without a spin. For 0 %, runs without spins are explained by the first stake, the others by
// a losing streak.
std::string certain_reason(const Value& base, const Money& m, const std::vector<double>& limits, const RunsSeen& seen) {
  bool none = seen.percentage <= 0, all = seen.percentage >= 100;
  if (!none && !all) return "";
  if (all && m.goal.get<double>() <= 0 && seen.spins == 0)
    return "every run starts at its goal (a goal of 0 or less): it is reached before any spin";
  if (!none) return "";
  if (seen.spins == 0) return why_no_spin(base.get<double>(), m, limits);
  std::string streak = table_stop(base.get<double>(), m, limits);
  if (seen.sampled) {
    // The count is fixed text and has to agree with kRunsPerPercentage.
    std::string text = "none of the 10,000 runs reached the goal";
    return streak.empty() ? text : text + "; " + streak + ", which ends the run";
  }
  // From 99.995 a share rounds to 100.00 at two decimals. The -1 of an unknown share stays below
  // it.
  if (seen.table_limit >= 99.995)
    return "every run stops at a table limit" + (streak.empty() ? "" : ": " + streak);
  return "";
}

std::string table_time_text(double spins) {
  return about_time_text(spins * (Table::kBettingSeconds + Table::kSpinSeconds));
}

std::string about_time_text(double seconds) {
  // Rounded to whole seconds before the unit is chosen, so 59.6 gives "about 1 min 0 s" and not
  // "about 60 s". From an hour on, left-over seconds are dropped: 3725 gives "about 1 h 2 min".
  long long s = std::llround(seconds);
  if (s < 60) return fmt::format("about {} s", s);
  if (s < 3600) return fmt::format("about {} min {} s", s / 60, s % 60);
  return fmt::format("about {} h {} min", s / 3600, (s % 3600) / 60);
}

std::string interval_text(const Interval& interval) {
  return percent_text(interval.low) + " to " + percent_text(interval.high);
}

HostOptions with_seed(const HostOptions& options) {
  HostOptions seeded = options;
  if (!seeded.seed) seeded.seed = std::random_device{}();
  return seeded;
}

HostOptions without_trace(const HostOptions& options) {
  HostOptions quiet = options;
  quiet.trace.clear();
  return quiet;
}

RunCounter::RunCounter(ReferenceHost& host, ProgressLine& progress) : host_(host) {
  std::uint64_t start = host.max_bets_calls();
  // `start` is copied, so runs played before this object existed are not counted. Host and
  // progress line are held by reference and must outlive it.
  host_.set_max_bets_hook([&host, &progress, start] { progress.runs_done(host.max_bets_calls() - start); });
}

// Takes the hook off, since it would otherwise keep referring to a progress line that may be gone.
RunCounter::~RunCounter() { host_.set_max_bets_hook(nullptr); }

ShareDoneShown::ShareDoneShown(ReferenceHost& host, ProgressLine& progress) : host_(host) {
  host_.set_progress_hook([&progress](double done, std::string_view) { progress.share_done(done); });
}

ShareDoneShown::~ShareDoneShown() { host_.set_progress_hook(nullptr); }

}  // namespace orbisk_sim
