/*
 * Plays the strategy live for one base unit or for a list of candidates, and prints the results
 * beside the simulator's model. Both entry points first refuse real time, then gather a LiveOdds
 * from a LiveBatch and a Model from the exact analysis, and print once the playing is over. A
 * Model without figures carries the error text instead, so the printing code tests for figures
 * before reading them and the live results appear either way. Progress is reported through one
 * ProgressLine that is restarted for each phase.
 */
#include "commands/live_odds_command.h"

#include <fmt/core.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "charts/outcome_chart.h"
#include "commands/cli_values.h"
#include "commands/live_batch.h"
#include "commands/live_odds.h"
#include "commands/progress_line.h"
#include "orbisk/error.h"
#include "print.h"
#include "reports/run_files.h"

namespace orbisk_sim {

const char* const kTheModelLine =
    "the model: the simulator's simpler strategy (stakes doubled from level 1, no recovery levels, no repeat "
    "placements), worked out exactly for a fair wheel (Drovik_Exact_Analysis); percentage, optimal, exact and "
    "sweep describe it";

namespace {

using orbisk::Value;
using Clock = std::chrono::steady_clock;

std::string json(const Value& v) { return orbisk::to_json_text(v); }

const char* const kAsItPlays =
    "as it plays: Drovik_Strategy, the live run with its recovery levels and the table's repeat and double "
    "controls, played on fresh simulated tables and counted by the table's money";

// Throws before a run is played, so a conflicting option costs no time and leaves no partial
// output.
void refuse_real_time(const HostOptions& options) {
  if (options.real_time)
    throw orbisk::Error::invalid_value(
        "--live plays its runs in virtual time: with --real-time each run would take its minutes at the table");
}

// The model's figures, or why there are none.
struct Model {
  std::optional<ExactFigures> figures;
  std::string failure;
};

// Turns an analysis error into text, because the live runs are already played by then and their
// figures should still be printed. Only orbisk::Error is caught; another kind of exception passes
// through and ends the command.
Model work_out_model(orbisk::Plugin& plugin, const Value& base, const Money& money, ProgressLine& progress) {
  progress.start("the model, worked out exactly");
  Model model;
  try {
    model.figures = exact_analysis(plugin, base, money);
  } catch (const orbisk::Error& e) {
    model.failure = e.to_string();
  }
  return model;
}

// Right-aligns in eight columns so that percentages stand under one another; zero runs count as 0
// percent instead of dividing by zero.
std::string share_text(std::uint64_t count, std::uint64_t runs) {
  return fmt::format("{:>8}", percent_text(runs ? 100.0 * static_cast<double>(count) / static_cast<double>(runs) : 0));
}

// Looks up with find because the map is const, and because an outcome that no run named has no
// entry and must count as 0.
std::uint64_t ends_of(const LiveOdds& odds, const std::string& outcome) {
  auto it = odds.ends().find(outcome);
  return it == odds.ends().end() ? 0 : it->second;
}

void print_row(const std::string& label, const std::string& live, const std::string& model) {
  std::string line = fmt::format("{:<20} {:<34} {}", label, live, model);
  // Drops the padding left by an empty model column. On a line of blanks, find_last_not_of gives
  // npos, and npos + 1 wraps to 0, so the whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  print("{}\n", line);
}

// The model's share of runs that end one way ("" without the split).
std::string model_split(const Model& m, double OutcomeSplit::*share, const char* how) {
  // The figures and the split inside them are separately optional, so both are tested before the
  // member pointer picks a share out of the split.
  if (!m.figures || !m.figures->split) return "";
  return fmt::format("{:>8}  ({})", percent_text((*m.figures->split).*share), how);
}

// The four known outcomes are printed in a fixed order even at 0 percent, so reports can be
// compared row by row.
void print_ends(const LiveOdds& odds, const Model& m) {
  print("how the runs end:\n");
  const std::uint64_t n = odds.runs();
  print_row("  Won", share_text(ends_of(odds, "Won"), n), model_split(m, &OutcomeSplit::goal, "the goal"));
  print_row("  Lost", share_text(ends_of(odds, "Lost"), n), model_split(m, &OutcomeSplit::loss_limit, "the loss limit"));
  print_row("  Table Limit", share_text(ends_of(odds, "Table Limit"), n),
            model_split(m, &OutcomeSplit::table_limit, "a table limit"));
  print_row("  Tied", share_text(ends_of(odds, "Tied"), n), "");
  // Outcomes under other names follow in the map's alphabetical order. Since add counts each run
  // under exactly one outcome, the rows together account for all the runs.
  for (const auto& [outcome, count] : odds.ends())
    if (outcome != "Won" && outcome != "Lost" && outcome != "Table Limit" && outcome != "Tied")
      print_row("  " + outcome, share_text(count, n), "");
}

// Needs at least one run, as goal_interval requires. The goal row goes by the table's money and
// the ends go by the name the run gave, so the goal percentage and the Won share need not agree.
void print_live_figures(const LiveOdds& odds, const Model& m) {
  // Null when the model was not worked out. It points into m, so it is valid just as long as m is.
  const ExactFigures* f = m.figures ? &*m.figures : nullptr;
  print_row("", "   as it plays", "   the simulator's model");
  print_row("reach the goal",
            fmt::format("{:>8} ({})", percent_text(odds.goal_percentage()), interval_text(odds.goal_interval())),
            f ? fmt::format("{:>8}", percent_text(f->percentage)) : "not worked out");
  print_ends(odds, m);
  MeanInterval profit = odds.profit();
  // Expected profit is optional even when figures exist, so both are tested; a missing value
  // leaves the column blank. Expected spins are treated the same way below.
  print_row("profit per run", fmt::format("{:>8.2f} ({:.2f} to {:.2f})", profit.mean, profit.low, profit.high),
            f && f->expected_profit ? fmt::format("{:>8.2f}", *f->expected_profit) : "");
  print_row("spins per run", fmt::format("{:>8.2f}", odds.mean_spins()),
            f && f->expected_spins ? fmt::format("{:>8.2f}", *f->expected_spins) : "");
  // The live side averages the seconds of the runs, while the model has no time of its own and
  // derives one from its expected spins.
  print_row("time at the table", "   " + about_time_text(odds.mean_seconds()),
            f && f->expected_spins ? "   " + table_time_text(*f->expected_spins) : "");
  print("{}\n{}\n", kAsItPlays, kTheModelLine);
  if (!m.failure.empty()) print("note: the model was not worked out: {}\n", m.failure);
  if (odds.books_apart() > 0)
    print(
        "note: in {} of the runs the strategy booked another final balance than the table holds; the goal, the "
        "profit and the chart are the table's money, the ends as the runs named them\n",
        odds.books_apart());
}

// Borrows the chart made for exact figures by filling in an ExactFigures with the live spread and
// mean profit, leaving its other fields at their defaults. The file name carries the base unit and
// money values but not the number of runs, so repeating the command with another --runs writes to
// the same path.
std::filesystem::path write_live_chart(const HostOptions& options, const LiveOdds& odds, const Value& base,
                                       const Money& m) {
  ExactFigures spread;
  spread.final_balance = odds.final_balances();
  spread.expected_profit = odds.profit().mean;
  std::string name = fmt::format("live-{}-{}-{}-{}.svg", json(base), json(m.balance), json(m.goal), json(m.max_loss));
  std::filesystem::path chart = options.data_dir / "charts" / name;
  std::string subtitle =
      fmt::format("base unit {}, balance {}, goal {}, loss limit {}; {} live runs of the strategy as it plays",
                  json(base), json(m.balance), json(m.goal), json(m.max_loss), count_text(odds.runs()));
  write_atomically(chart, outcome_chart_svg("How a live run ends: the table's final balance", subtitle, spread,
                                            m.balance.get<double>(), m.goal.get<double>()));
  return chart;
}

// Measures real elapsed time, not the virtual time of the runs; a steady clock is unaffected by
// changes to the system time.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// The options are bound to the fields of flags by reference, so flags must outlive the parsing.
// Both --runs and --chart need --live, and the parser rejects them without it.
void add_live_flags(CLI::App* cmd, LiveFlags& flags, bool with_chart) {
  auto* live = cmd->add_flag("--live", flags.on,
                             "Play the strategy itself (Drovik_Strategy) on fresh simulated tables, as it plays, "
                             "beside the simulator's model");
  // The lower bound of 1 gives goal_interval the run it requires. capture_default_str copies the
  // current value of flags.runs into the help, so a default must be set before this call.
  cmd->add_option("--runs", flags.runs, "How many live runs --live plays")
      ->type_name("N")
      ->check(whole_number_from(1, 1000000000))
      ->needs(live)
      ->capture_default_str();
  if (with_chart)
    cmd->add_flag("--chart", flags.chart,
                  "With --live: draw how the table's final balance is spread, to "
                  "DATA_DIR/charts/live-BASE-BALANCE-GOAL-MAX_LOSS.svg")
        ->needs(live);
}

// The default number of runs and the chart's file name are written out by hand here, so a change
// to either must be repeated in this text.
const char* const kLivePercentageHelp =
    "With --live, plays Drovik_Strategy itself --runs times (default 10,000) on fresh simulated\n"
    "tables in virtual time, writing no history, e-mail or graph. For the strategy as it plays it\n"
    "prints: the share of runs whose table money reaches the goal, with its 95 % interval; how the\n"
    "runs end, as the runs name it (Won, Lost, Table Limit, Tied); the mean profit per run, with its\n"
    "95 % interval; the mean spins and time at the table. Beside them stand the same figures of the\n"
    "simulator's model, worked out exactly as exact does: a simpler strategy, without recovery\n"
    "levels or repeat placements, which percentage without --live, optimal and sweep sample.\n"
    "--seed repeats the runs; --chart draws how the table's final balance is spread, to\n"
    "DATA_DIR/charts/live-BASE-BALANCE-GOAL-MAX_LOSS.svg.";

const char* const kLiveSweepHelp =
    "With --live, every candidate is played as percentage --live plays it: --runs live runs of\n"
    "Drovik_Strategy each (every candidate, as the strategy plays any base unit), beside the\n"
    "simulator's model worked out exactly; no chart is drawn.";

int live_percentage(const HostOptions& options, Session& session, orbisk::Plugin& plugin, const Value& base,
                    const Money& money, std::uint64_t runs, bool chart) {
  refuse_real_time(options);
  const auto start = Clock::now();
  LiveOdds odds;
  Model model;
  {
    // The inner scope destroys the batch and then the progress line before the report is printed.
    ProgressLine progress;
    progress.start("playing live runs", runs);
    LiveBatch batch(session, plugin);
    odds = play_live_runs(batch, base, money, runs, progress);
    model = work_out_model(plugin, base, money, progress);
  }
  print("{} live runs of Drovik_Strategy: base unit {}, balance {}, goal {}, loss limit {}\n", count_text(odds.runs()),
        json(base),
        json(money.balance), json(money.goal), json(money.max_loss));
  print_live_figures(odds, model);
  if (chart && odds.runs() > 0) print("chart: {}\n", write_live_chart(options, odds, base, money).string());
  // The time covers the live runs, the model and the drawing of the chart, since the clock started
  // before them. Host calls are the operations and sleeps added together.
  print("time: {:.3f} s ({} spins, {} host calls)\n", seconds_since(start), count_text(odds.spins()),
        count_text(odds.operations() + odds.sleeps()));
  return 0;
}

namespace {

// Rows are kept until the last candidate is played, because the best ones can't be marked before
// then.
struct LiveSweepRow {
  std::string candidate;
  LiveOdds odds;
  Model model;
};

// An empty optional equals no index, so a missing best marks no row. A row that is best on both
// counts ends in "<- best as it plays, the model's best".
std::string mark_text(std::size_t i, std::optional<std::size_t> best_live, std::optional<std::size_t> best_model) {
  std::string marks;
  if (best_live == i) marks = "best as it plays";
  if (best_model == i) marks += std::string(marks.empty() ? "" : ", ") + "the model's best";
  return marks.empty() ? "" : "  <- " + marks;
}

void print_live_sweep(const std::vector<LiveSweepRow>& rows) {
  std::optional<std::size_t> best_live, best_model;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The strict comparison keeps the earlier row on a tie: goal percentages of 48, 51 and 51 mark
    // the second row.
    if (!best_live || rows[i].odds.goal_percentage() > rows[*best_live].odds.goal_percentage()) best_live = i;
    const auto& f = rows[i].model.figures;
    // Rows without figures are passed over, so best_model can only point at a row that has them,
    // and it stays empty if no model was worked out.
    if (f && (!best_model || f->percentage > rows[*best_model].model.figures->percentage)) best_model = i;
  }
  print("{:<10} {:>11}  {:<20} {:>10} {:>8}  {:>8} {:>10}\n", "base unit", "as it plays", "95 % interval",
        "avg profit", "spins", "model", "avg profit");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LiveSweepRow& r = rows[i];
    const auto& f = r.model.figures;
    // The fallback is padded to 19 columns, the width of 8 + 1 + 10 that the two figures take, so
    // a mark after it lines up with the other rows.
    std::string model = f ? fmt::format("{:>8} {:>10}", percent_text(f->percentage),
                                        f->expected_profit ? fmt::format("{:.2f}", *f->expected_profit) : "-")
                          : fmt::format("{:<19}", "not worked out");
    std::string line = fmt::format("{:<10} {:>11}  {:<20} {:>10.2f} {:>8.2f}  {}", r.candidate,
                                   percent_text(r.odds.goal_percentage()), interval_text(r.odds.goal_interval()),
                                   r.odds.profit().mean, r.odds.mean_spins(), model);
    line += mark_text(i, best_live, best_model);
    line.erase(line.find_last_not_of(' ') + 1);
    print("{}\n", line);
  }
  // Failure notes come after the table, which keeps it at one line per candidate.
  for (const LiveSweepRow& r : rows)
    if (!r.model.failure.empty()) print("note: {}: the model was not worked out: {}\n", r.candidate, r.model.failure);
  print("{}\n{}\n", kAsItPlays, kTheModelLine);
}

}  // namespace

// An empty candidate list is refused before the session is created and the plugin loaded. The
// session is declared ahead of the batch that uses it, so it is destroyed after it.
int live_sweep(const HostOptions& options, const Money& money, std::uint64_t runs) {
  refuse_real_time(options);
  if (options.base_units.empty())
    throw orbisk::Error::invalid_value(
        "sweep: the host has no candidate base units (--base-units is empty), so there is nothing to compare");
  Session session(options);
  orbisk::Plugin& plugin = session.load("Drovik");
  std::vector<LiveSweepRow> rows;
  {
    ProgressLine progress;
    // One batch plays the candidates in turn, while their results stay apart because
    // play_live_runs begins a new LiveOdds at each call.
    LiveBatch batch(session, plugin);
    std::size_t i = 0;
    for (const Value& candidate : options.base_units) {
      LiveSweepRow row;
      row.candidate = json(candidate);
      // The increment comes before the value is used, so the count shown starts at 1: three
      // candidates read "1 of 3" to "3 of 3".
      progress.start(fmt::format("base unit {} ({} of {}), live runs", row.candidate, ++i, options.base_units.size()),
                     runs);
      row.odds = play_live_runs(batch, candidate, money, runs, progress);
      row.model = work_out_model(plugin, candidate, money, progress);
      rows.push_back(std::move(row));
    }
  }
  print_live_sweep(rows);
  return 0;
}

}  // namespace orbisk_sim
