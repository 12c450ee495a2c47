// orbisk-sim history [--last N] [--chart] [--json]: the player's record,
// read back from DATA_DIR/history.jsonl: the runs by outcome, the net
// profit, the profit by base unit and by goal, the longest losing streak,
// and the net profit beside what the simulator's model expects for the
// same runs; with --chart the cumulative profit over the runs.
#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "charts/history_chart.h"
#include "commands/analysis.h"
#include "commands/cli_values.h"
#include "commands/commands.h"
#include "commands/history_figures.h"
#include "orbisk/error.h"
#include "print.h"
#include "reports/history.h"
#include "reports/run_files.h"
#include "session.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

struct HistoryFlags {
  // Unset means all runs; the option's check lets nothing below 1 through.
  std::optional<std::size_t> last;
  bool chart = false, json = false;
};

std::string money_text(double x) { return fmt::format("{:.2f}", x); }

// Each group must have at least one run, as its count is the divisor of the last column. The
// heading and the rows share their widths, so change them together.
void print_groups(const char* what, const std::vector<ProfitGroup>& groups) {
  print("profit by {}:\n", what);
  print("  {:<12} {:>6} {:>14} {:>10}\n", what, "runs", "net profit", "per run");
  for (const ProfitGroup& g : groups)
    print("  {:<12} {:>6} {:>14} {:>10}\n", orbisk::to_json_text(g.key), g.runs, money_text(g.net_profit),
          money_text(g.net_profit / static_cast<double>(g.runs)));
}

// With no run to compare, the amounts are not printed; the count of runs left out, if any, and the
// note on what the model is still follow.
void print_model(const ModelComparison& m) {
  if (m.runs == 0) {
    print("the model expects: nothing to compare (no run with all of its inputs known to the model)\n");
  } else {
    print("the model expects {} for the {} runs whose inputs it knows; they made {}\n", money_text(m.expected_profit),
          m.runs, money_text(m.net_profit));
  }
  if (m.left_out > 0)
    print("  ({} {} left out: {})\n", m.left_out, m.left_out == 1 ? "run" : "runs", m.left_out_why);
  print(
      "  (the model: the simulator's simpler strategy, worked out exactly for a fair wheel at the table limits of\n"
      "  --limits: no recovery levels or repeat placements; the runs: the strategy as it played)\n");
}

// f.runs must not be 0, as it divides the shares and the average; show_history throws on an empty
// history before it gets here. Three runs of eight come out as a share of 37.5.
void print_text(const HistoryFigures& f, const std::filesystem::path& file) {
  print("history: {}, {} runs\n", file.string(), f.runs);
  print("runs by outcome:\n");
  for (const auto& [outcome, count] : f.outcomes)
    print("  {:<12} {:>6} {:>9}\n", outcome, count,
          percent_text(100.0 * static_cast<double>(count) / static_cast<double>(f.runs)));
  print("net profit: {} ({} a run)\n", money_text(f.net_profit), money_text(f.net_profit / static_cast<double>(f.runs)));
  print_groups("base unit", f.by_base_unit);
  print_groups("goal", f.by_goal);
  if (f.losing_streak.runs == 0) {
    print("longest losing streak: none, no run lost money\n");
  } else {
    const LosingStreak& s = f.losing_streak;
    // A streak of one has a single line and date; a longer one is given as a range. An empty
    // first_date leaves out the dates in both forms.
    if (s.runs == 1)
      print("longest losing streak: 1 run lost money, {} (line {}{})\n", money_text(s.profit), s.first_line,
            s.first_date.empty() ? "" : ", " + s.first_date);
    else
      print("longest losing streak: {} runs in a row lost money, {} together (lines {} to {}{})\n", s.runs,
            money_text(s.profit), s.first_line, s.last_line,
            s.first_date.empty() ? "" : ", " + s.first_date + " to " + s.last_date);
  }
  print_model(f.model);
}

// `key` names the field for the group's value, so one function writes both lists: with "goal" a
// group becomes {"goal":1000,"runs":3,"net_profit":-40}.
Value groups_json(const std::vector<ProfitGroup>& groups, const char* key) {
  Value out = Value::array();
  for (const ProfitGroup& g : groups) out.push_back({{key, g.key}, {"runs", g.runs}, {"net_profit", g.net_profit}});
  return out;
}

// Sums and counts are given without the averages and shares, which a script can work out from
// them; the streak's dates and the reason for runs left out appear only in the text form.
Value figures_json(const HistoryFigures& f, const History& h, const std::filesystem::path& file) {
  Value outcomes = Value::object();
  for (const auto& [outcome, count] : f.outcomes) outcomes[outcome] = count;
  Value problems = Value::array();
  for (const HistoryProblem& p : h.problems) problems.push_back({{"line", p.line}, {"what", p.what}});
  const LosingStreak& s = f.losing_streak;
  return {{"file", file.string()},
          {"runs", f.runs},
          {"outcomes", outcomes},
          {"net_profit", f.net_profit},
          {"by_base_unit", groups_json(f.by_base_unit, "base_unit")},
          {"by_goal", groups_json(f.by_goal, "goal")},
          {"longest_losing_streak",
           {{"runs", s.runs}, {"profit", s.profit}, {"first_line", s.first_line}, {"last_line", s.last_line}}},
          {"model",
           {{"runs", f.model.runs},
            {"net_profit", f.model.net_profit},
            {"expected_profit", f.model.expected_profit},
            {"left_out", f.model.left_out}}},
          {"problems", problems}};
}

// Standard error keeps --json's output a single object on standard output. The flush puts these
// lines out before the figures that follow.
void report_problems(const History& h) {
  for (const HistoryProblem& p : h.problems) print(stderr, "history line {}: {}\n", p.line, p.what);
  std::fflush(stderr);
}

int show_history(const HostOptions& options, const HistoryFlags& flags) {
  const std::filesystem::path file = RunFiles(options.data_dir).history();
  History history = read_history_file(file);
  // Problems are reported for the whole file; --last below shortens only the runs.
  report_problems(history);
  // The size test keeps end() - N from pointing before the first run. With 10 runs and --last 3,
  // the first 7 go and everything below, chart included, sees 3.
  if (flags.last && history.runs.size() > *flags.last)
    history.runs.erase(history.runs.begin(), history.runs.end() - static_cast<std::ptrdiff_t>(*flags.last));
  // Tested before the session is opened, so an empty history costs no plug-in load and no division
  // by zero follows.
  if (history.runs.empty())
    throw orbisk::Error::invalid_value("the history " + file.string() + " holds no run that can be read");

  Session session(options);
  orbisk::Plugin& plugin = session.load("Drovik");
  ModelCache model(plugin);
  HistoryFigures figures = history_figures(history.runs, model);
  std::optional<std::filesystem::path> chart;
  if (flags.chart) {
    // Later steps take a set path as the sign that a chart was drawn. It is written before any
    // figures are printed, so an exception from writing it leaves standard output without them.
    chart = options.data_dir / "charts" / "history.svg";
    write_atomically(*chart, history_chart_svg(history.runs, model, file.string()));
  }
  if (flags.json) {
    Value out = figures_json(figures, history, file);
    if (chart) out["chart"] = chart->string();
    print("{}\n", orbisk::to_json_text(out));
    return 0;
  }
  print_text(figures, file);
  if (chart) print("chart: {}\n", chart->string());
  return 0;
}

}  // namespace

void add_history_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("history", "The player's record: every run in the data folder's history, summed up");
  // Shared because CLI11 fills the flags while parsing, after this function has returned, and the
  // runner reads them later still.
  auto flags = std::make_shared<HistoryFlags>();
  cmd->add_option_function<std::size_t>(
         "--last", [flags](std::size_t n) { flags->last = n; }, "Only the last N runs")
      ->type_name("N")
      ->check(whole_number_from(1));
  cmd->add_flag("--chart", flags->chart, "Also draw the cumulative profit over the runs, to DATA_DIR/charts/history.svg");
  cmd->add_flag("--json", flags->json, "Print the figures as one JSON object, for scripts");
  cmd->footer(
      "Reads DATA_DIR/history.jsonl (see --data-dir), where every live run adds a line, and prints: the\n"
      "runs by outcome as the runs named it; the net profit (final balance minus initial balance, summed);\n"
      "the profit by base unit and by goal; the longest streak of runs in a row that lost money; and the\n"
      "net profit beside what the simulator's model, worked out exactly, expects for the same inputs (the\n"
      "sum of its average profit per run). The model is a simpler strategy than the live run, so the two\n"
      "may differ by more than luck. A line that cannot be read, or one written by an older version\n"
      "without the loss limit, is reported on standard error with its line number; the rest is shown.");
  // Parsing only sets the runner; the history is read when that is called. `options` and `runner`
  // are held by reference, so they must outlive both steps, and host options given after the
  // command still count.
  cmd->callback([&options, &runner, flags] { runner = [&options, flags] { return show_history(options, *flags); }; });
}

}  // namespace orbisk_sim
