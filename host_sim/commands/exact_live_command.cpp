/*
 * Works out two sets of exact figures for the same base unit and money, one after the other, and
 * prints them as two columns. exact_live runs both analyses through work_out: a failure of the
 * live run's ends the command before the table is printed, while one of the model's is kept as
 * text, leaves that column blank and becomes a note below. Rows of figures take a function that
 * turns one set into text, so both columns are formatted alike.
 */
#include "commands/exact_live_command.h"

#include <fmt/core.h>

#include <chrono>
#include <optional>
#include <string>

#include "commands/live_odds_command.h"
#include "commands/progress_line.h"
#include "orbisk/error.h"
#include "print.h"
#include "table/table.h"

namespace orbisk_sim {

const char* const kExactAsItPlaysLine =
    "as it plays: Drovik_Strategy, the live run with its recovery levels and the table's repeat and double "
    "controls, KEX style, at a table whose chips make every stake, worked out exactly for a fair wheel from the "
    "live run's own rules (Drovik_Exact_Live_Analysis)";

namespace {

using orbisk::Value;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string json(const Value& v) { return orbisk::to_json_text(v); }

// `figures` is empty only after a kept failure, whose text is then in `failure`.
struct Worked {
  std::optional<ExactFigures> figures;
  std::string failure;
  double seconds = 0;
};

// One analysis with a progress line; a failure is kept when `keep_failure`.
template <typename Analysis>
Worked work_out(Session& s, const char* what, Analysis analysis, bool keep_failure) {
  Worked w;
  auto start = Clock::now();
  ProgressLine progress;
  progress.start(what);
  // `shown` is declared after `progress`, which it is given, and so is destroyed before it.
  ShareDoneShown shown(s.host(), progress);
  try {
    w.figures = analysis();
  } catch (const orbisk::Error& e) {
    if (!keep_failure) throw;
    w.failure = e.to_string();
  }
  // Also reached after a kept failure, so the closing line can give the time that attempt took.
  w.seconds = seconds_since(start);
  return w;
}

void row(const std::string& label, const std::string& live, const std::string& model) {
  std::string line = fmt::format("{:<28} {:<22} {}", label, live, model);
  // Padding leaves trailing blanks where the model has no figure; for a line of blanks alone, npos
  // + 1 is 0 and the whole line goes.
  line.erase(line.find_last_not_of(' ') + 1);
  print("{}\n", line);
}

// A figure of both columns; "" where the model has none.
template <typename Text>
void both(const std::string& label, const ExactFigures& live, const std::optional<ExactFigures>& model, Text text) {
  row(label, text(live), model ? text(*model) : "");
}

// A bound of 0 reads as exact, while one of 3e-12 prints as "3e-12 %".
std::string bound_text(double bound) { return bound > 0 ? fmt::format("{:.0e} %", bound) : "exact"; }

// The format is a parameter, so fmt cannot check it at compile time and needs runtime().
std::string optional_text(const std::optional<double>& x, const char* format) {
  return x ? fmt::format(fmt::runtime(format), *x) : "";
}

void print_figures(const ExactFigures& live, const Worked& model) {
  const auto& m = model.figures;
  row("", "as it plays", "the simulator's model");
  both("reach the goal", live, m, [](const ExactFigures& f) { return fmt::format("{:.12f} %", f.percentage); });
  both("accurate to", live, m, [](const ExactFigures& f) { return bound_text(f.error_bound); });
  // The live figures decide whether this part appears; a model without a split leaves its column
  // blank.
  if (live.split) {
    print("how the runs end:\n");
    auto split = [&](const char* label, double OutcomeSplit::*share) {
      both(label, live, m, [&](const ExactFigures& f) { return f.split ? percent_text((*f.split).*share) : ""; });
    };
    split("  reach the goal", &OutcomeSplit::goal);
    split("  stop at the loss limit", &OutcomeSplit::loss_limit);
    split("  stop at a table limit", &OutcomeSplit::table_limit);
  }
  print("on average, per run:\n");
  both("  profit", live, m, [](const ExactFigures& f) { return optional_text(f.expected_profit, "{:.2f}"); });
  both("  money staked", live, m, [](const ExactFigures& f) { return optional_text(f.expected_staked, "{:.2f}"); });
  both("  spins", live, m, [](const ExactFigures& f) { return optional_text(f.expected_spins, "{:.2f}"); });
  both("  time at the table", live, m, [](const ExactFigures& f) {
    return f.expected_spins ? table_time_text(*f.expected_spins) : std::string();
  });
  both("situations a run can be in", live, m, [](const ExactFigures& f) { return count_text(f.states); });
}

}  // namespace

int exact_live(Session& s, orbisk::Plugin& plugin, const Value& base, const Money& money) {
  Worked live = work_out(
      s, "working out the live run's exact figures", [&] { return exact_live_analysis(plugin, base, money); }, false);
  Worked model = work_out(
      s, "working out the model's exact figures", [&] { return exact_analysis(plugin, base, money); }, true);
  print("exact figures for a fair wheel: base unit {}, balance {}, goal {}, loss limit {}\n", json(base),
        json(money.balance), json(money.goal), json(money.max_loss));
  // The live analysis was run with keep_failure false, so work_out has thrown unless the figures
  // are there to dereference.
  print_figures(*live.figures, model);
  print("{}\n{}\n", kExactAsItPlaysLine, kTheModelLine);
  if (!model.failure.empty()) print("note: the model was not worked out: {}\n", model.failure);
  print("worked out in {:.3f} s (as it plays) and {:.3f} s (the model); a spin every {:.0f} s at the table\n",
        live.seconds, model.seconds, Table::kBettingSeconds + Table::kSpinSeconds);
  return 0;
}

}  // namespace orbisk_sim
