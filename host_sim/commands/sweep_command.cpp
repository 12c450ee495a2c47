// orbisk-sim sweep [--exact] BALANCE GOAL MAX_LOSS: every candidate base
// unit of the host with its sampled success percentage, the library's pick
// among them, and with --exact the exact figures for a fair wheel and the
// truly best candidate; as a table on standard output and a chart in
// DATA_DIR/charts.
//
// The library's pick is what Drovik_Optimal_Base_Unit answers. It is asked
// in a session of its own whose wheel starts from the same seed as the one
// that samples the rows, so that the table shows the very percentages
// behind the pick.
#include <fmt/core.h>

#include <memory>
#include <random>

#include "charts/sweep_chart.h"
#include "commands/analysis.h"
#include "commands/live_odds_command.h"
#include "commands/row_workers.h"
#include "orbisk/error.h"
#include "print.h"
#include "reports/run_files.h"
#include "session.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

std::string json(const Value& v) { return orbisk::to_json_text(v); }

// One sweep's results. Row i belongs to candidate i, skipped ones included, and the marks hold
// positions in the rows, so rows must not be dropped or reordered once the marks are set.
struct Sweep {
  std::vector<SweepRow> rows;
  SweepMarks marks;
  std::vector<std::string> notes;  // what the table cannot say in its columns
  std::vector<std::string> live_notes;  // rows whose live run was not worked out exactly
  // Stays true without --exact, as only work_out_exactly clears it.
  bool exact_complete = true;      // every played row was worked out exactly
};

// A short reason for the exact column, the whole message goes to the notes.
std::string short_reason(const orbisk::Error& e) {
  std::string m = e.what();
  // Goes by the wording of the message: one that mentions "states" is reported as too large, and
  // anything else as failed.
  if (m.find("states") != std::string::npos) return "too large";
  return "failed";
}

// The position of the library's answer among the rows: the first row with
// its candidate and its percentage.
std::optional<std::size_t> position_of(const Value& pick, const std::vector<Value>& candidates,
                                       const std::vector<SweepRow>& rows) {
  // The fallback when no percentage matches: the first row with the candidate's value.
  std::optional<std::size_t> by_value;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (candidates[i] != pick.at(0)) continue;
    if (!by_value) by_value = i;
    // The percentage tells duplicate candidates apart: with candidates 5, 10, 5 and a pick of 5,
    // the row whose percentage is the answer's wins. The comparison is exact, which relies on both
    // sessions starting from the same seed. A skipped row has no sample and is compared as 0, the
    // way the library counts it.
    if ((rows[i].skipped.empty() ? rows[i].percentage : 0.0) == pick.at(1).get<double>()) return i;
  }
  return by_value;
}

// Asks the library in a session that lives only for this call, so its spins do not move the wheel
// of the session that samples the rows. `played` only sizes the progress total: skipped candidates
// are left out of it.
Value library_pick(const HostOptions& options, const Money& m, ProgressLine& progress, std::size_t played) {
  HostOptions quiet = options;
  quiet.trace.clear();  // the trace follows the session that samples the rows
  Session s(quiet);
  orbisk::Plugin& p = s.load("Drovik");
  progress.start("the library's pick", static_cast<std::uint64_t>(kRunsPerPercentage) * played);
  RunCounter counter(s.host(), progress);
  // The host answers get_base_units from --base-units whatever the casino,
  // table and currency.
  return p.call("Drovik_Optimal_Base_Unit", Value::array({"Demo", "Table 1", "USD", m.balance, m.goal, m.max_loss}));
}

// Works out every played row exactly, on `threads` threads; a row that
// cannot be says why in its column and in a note.
void work_out_exactly(Session& s, orbisk::Plugin& p, const std::vector<Value>& candidates, const Money& m,
                      unsigned threads, ProgressLine& progress, Sweep& sweep) {
  // Maps the job numbers that work_rows hands out to row positions. If row 0 is skipped and rows 1
  // and 2 are played, this holds {1, 2} and job 0 works on row 1.
  std::vector<std::size_t> played;
  for (std::size_t i = 0; i < sweep.rows.size(); ++i)
    if (sweep.rows[i].skipped.empty()) played.push_back(i);
  // One slot per row, so the threads write without a lock, and the notes come out in row order
  // whichever thread ends first.
  std::vector<std::string> notes(sweep.rows.size()), live_notes(sweep.rows.size());
  progress.start(fmt::format("working out exactly on {} thread{}", threads, threads == 1 ? "" : "s"), played.size(),
                 "base units");
  // The work uses the plug-in it is handed, not `p`, since on several threads each has its own.
  // Each job writes only to its own row and note slots; the candidates and the amounts are only
  // read.
  work_rows(s, p, played.size(), threads, [&](std::size_t k, Session&, orbisk::Plugin& plugin) {
    SweepRow& row = sweep.rows[played[k]];
    try {
      row.exact = exact_analysis(plugin, candidates[played[k]], m);
    } catch (const orbisk::Error& e) {
      row.exact_failure = short_reason(e);
      notes[played[k]] = row.candidate + ": not worked out exactly: " + e.to_string();
    }
    // Worked out even when the exact analysis above has failed: the two columns are filled
    // independently.
    LiveBeside live = live_beside(plugin, candidates[played[k]], m);
    row.live = live.figures;
    if (!live.figures) live_notes[played[k]] = row.candidate + ": as it plays: " + live.why_not;
  }, &progress);
  for (const std::string& note : live_notes)
    if (!note.empty()) sweep.live_notes.push_back(note);
  for (const std::string& note : notes) {
    if (note.empty()) continue;
    // Only a failed exact analysis makes the sweep incomplete. A missing live figure has its own
    // list of notes and leaves this flag alone.
    sweep.exact_complete = false;
    sweep.notes.push_back(note);
  }
}

// When the library's pick and the best of the other played rows lie within
// the sampling noise of each other, a note that says so.
std::optional<std::string> pick_within_noise(const Sweep& sweep) {
  if (!sweep.marks.library_pick) return std::nullopt;
  const SweepRow& pick = sweep.rows[*sweep.marks.library_pick];
  const SweepRow* second = nullptr;
  // The best sampled row other than the pick. Rows are told apart by address, so a second row with
  // the same candidate counts as another one. Of equal percentages the earlier row stays.
  for (const SweepRow& r : sweep.rows)
    if (&r != &pick && r.skipped.empty() && (!second || r.percentage > second->percentage)) second = &r;
  // No note when there is nothing to compare: no other played row, or a pick that was itself
  // skipped and so has no sample.
  if (!second || !pick.skipped.empty() ||
      !within_sampling_noise(pick.percentage, kRunsPerPercentage, second->percentage, kRunsPerPercentage))
    return std::nullopt;
  return fmt::format("the library's pick {} ({}) and {} ({}) lie within the sampling noise; another 10,000 runs may "
                     "well pick {}",
                     pick.candidate, percent_text(pick.percentage), second->candidate, percent_text(second->percentage),
                     second->candidate);
}

// Runs the whole sweep: the library's pick first, then the sampled rows, then the exact figures if
// asked for, and last the marks and notes that need all of these. The options must already carry a
// seed, because two sessions are built from them and their percentages are compared.
Sweep run_sweep(const HostOptions& options, const Money& m, bool with_exact, std::optional<unsigned> jobs) {
  std::vector<Value> candidates(options.base_units.begin(), options.base_units.end());
  Sweep sweep;
  std::size_t played = 0;
  // Counted ahead of the sampling, because the progress total of the library's pick needs it
  // before any row exists.
  for (const Value& c : candidates) played += skip_reason(c, m).empty() ? 1 : 0;
  ProgressLine progress;
  Value pick = library_pick(options, m, progress, played);

  Session s(options);
  orbisk::Plugin& p = s.load("Drovik");
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    SweepRow row;
    row.candidate = json(candidates[i]);
    row.skipped = skip_reason(candidates[i], m);
    std::string step = fmt::format("base unit {} ({} of {})", row.candidate, i + 1, candidates.size());
    if (row.skipped.empty()) {
      progress.start(step + ", sampled", static_cast<std::uint64_t>(kRunsPerPercentage));
      RunCounter counter(s.host(), progress);
      Sample r = sampled_percentage(s.host(), p, candidates[i], m, true);
      row.percentage = r.percentage;
      row.interval = r.interval;
      row.mean_spins = r.mean_spins;
    }
    // Skipped candidates get a row as well, which keeps row and candidate positions equal.
    sweep.rows.push_back(row);
  }
  // The thread count follows the played rows, not all candidates: with 10 candidates of which 3
  // are played, at most 3 threads start.
  if (with_exact) work_out_exactly(s, p, candidates, m, row_threads(options, jobs, played), progress, sweep);
  for (std::size_t i = 0; i < sweep.rows.size(); ++i) {
    const SweepRow& r = sweep.rows[i];
    if (!r.skipped.empty()) continue;
    std::string why = certain_reason(candidates[i], m, options.limits, {r.percentage, r.mean_spins});
    if (!why.empty()) sweep.notes.push_back(fmt::format("{}: {}: {}", r.candidate, percent_text(r.percentage), why));
  }
  // Looked up only now because it compares the pick with the sampled percentages; the noise note
  // below needs this mark in turn.
  sweep.marks.library_pick = position_of(pick, candidates, sweep.rows);
  sweep.marks.every_row_exact = sweep.exact_complete;
  for (std::size_t i = 0; i < sweep.rows.size(); ++i) {
    const auto& best = sweep.marks.truly_best;
    // A strict comparison, so the first of equally good rows keeps the mark. Rows without exact
    // figures are passed over, and without --exact no row is marked.
    if (sweep.rows[i].exact && (!best || sweep.rows[i].exact->percentage > sweep.rows[*best].exact->percentage))
      sweep.marks.truly_best = i;
  }
  if (std::optional<std::string> close = pick_within_noise(sweep)) sweep.notes.push_back(*close);
  return sweep;
}

std::string mark_text(const Sweep& sweep, std::size_t i) {
  std::string marks;
  // An empty mark equals no position. A row with both marks ends in "  <- library's pick, truly
  // best"; when some played row has no exact figures, the second mark reads "best worked out"
  // instead.
  if (sweep.marks.library_pick == i) marks = "library's pick";
  if (sweep.marks.truly_best == i)
    marks += std::string(marks.empty() ? "" : ", ") + (sweep.exact_complete ? "truly best" : "best worked out");
  return marks.empty() ? "" : "  <- " + marks;
}

std::string exact_columns(const SweepRow& r) {
  // The reason takes the place of three columns: 8 + 1 + 10 + 1 + 13 = 33 characters, so the live
  // column after it still lines up.
  if (!r.exact) return fmt::format("  {:<33}", r.exact_failure);
  std::string profit = r.exact->expected_profit ? fmt::format("{:.2f}", *r.exact->expected_profit) : "-";
  std::string at_loss_limit = r.exact->split ? percent_text(r.exact->split->loss_limit) : "-";
  return fmt::format("  {:>8} {:>10} {:>13}", percent_text(r.exact->percentage), profit, at_loss_limit);
}

std::string live_column(const SweepRow& r) { return fmt::format(" {:>12}", r.live ? percent_text(r.live->percentage) : "-"); }

void print_row(const Sweep& sweep, std::size_t i, bool with_exact) {
  const SweepRow& r = sweep.rows[i];
  std::string line;
  if (!r.skipped.empty()) {
    // A skipped row can still get the library's mark below, when the library's answer is a
    // candidate it counts as 0.
    line = fmt::format("{:<10} not played: {} (the library counts it as 0.00 %)", r.candidate, r.skipped);
  } else {
    line = fmt::format("{:<10} {:>8}  {:<20} {:7.2f}", r.candidate, percent_text(r.percentage),
                       interval_text(r.interval), r.mean_spins);
    if (with_exact) line += exact_columns(r) + live_column(r);
  }
  line += mark_text(sweep, i);
  line.erase(line.find_last_not_of(' ') + 1);
  print("{}\n", line);
}

void print_sweep(const Sweep& sweep, bool with_exact) {
  // The widths here and in the --exact heading repeat those of print_row, exact_columns and
  // live_column; change them together or the columns drift apart.
  print("{:<10} {:>8}  {:<20} {:>7}", "base unit", "sampled", "95 % interval", "spins");
  if (with_exact) print("  {:>8} {:>10} {:>13} {:>12}", "exact", "avg profit", "at loss limit", "as it plays");
  print("\n");
  for (std::size_t i = 0; i < sweep.rows.size(); ++i) print_row(sweep, i, with_exact);
  for (const std::string& note : sweep.notes) print("note: {}\n", note);
  if (with_exact) {
    print("as it plays: the live run of Drovik_Strategy (KEX style) worked out exactly for a fair wheel, beside the "
          "simulator's model in the other columns\n");
    for (const std::string& note : sweep.live_notes) print("note: {}\n", note);
  }
  // Printed only if some row did get exact figures; otherwise there is no "best worked out" for
  // the note to speak of.
  if (!sweep.exact_complete && sweep.marks.truly_best)
    print("note: a base unit that was not worked out exactly may be better than the best worked out\n");
}

std::filesystem::path write_sweep_chart(const HostOptions& options, const Money& m, const Sweep& sweep,
                                        bool with_exact) {
  // The name depends on the three amounts alone: balance 1000, goal 200 and loss limit 300 give
  // sweep-1000-200-300.svg, with or without --exact.
  std::string name = fmt::format("sweep-{}-{}-{}.svg", json(m.balance), json(m.goal), json(m.max_loss));
  std::filesystem::path chart = options.data_dir / "charts" / name;
  std::string subtitle =
      fmt::format("balance {}, goal {}, loss limit {}; 10,000 sampled runs per base unit{}", json(m.balance),
                  json(m.goal), json(m.max_loss), with_exact ? ", and exact figures for a fair wheel" : "");
  write_atomically(chart, sweep_chart_svg("Success percentage by base unit", subtitle, sweep.rows, sweep.marks,
                                          with_exact));
  return chart;
}

const char* kSweepFooter =
    "Columns:\n"
    "  base unit      a candidate of the host (--base-units)\n"
    "  sampled        the share of 10,000 simulated runs that reach the goal\n"
    "  95 % interval  where the true share lies, 19 times in 20\n"
    "  spins          the mean number of spins of a run (a spin every 20 s at the table)\n"
    "  exact          (--exact) the share of runs that reach the goal on a fair wheel, worked out exactly\n"
    "  avg profit     (--exact) the average profit of a run; below 0 it is a loss\n"
    "  at loss limit  (--exact) the share of runs that end because the next stake would pass it\n"
    "Marks: \"library's pick\" is the answer of Drovik_Optimal_Base_Unit, from the sampled column;\n"
    "\"truly best\" has the highest exact share. A base unit above the goal, the balance or the loss limit\n"
    "is not played: the library counts it as 0 %. A row that cannot be worked out exactly says why, with\n"
    "the whole message under the table. A note says when the pick and the next best lie within the sampling\n"
    "noise. --exact works the rows out on several threads at once (--jobs).\n"
    "Chart: DATA_DIR/charts/sweep-BALANCE-GOAL-MAX_LOSS.svg (see --data-dir), replaced on every sweep.";

}  // namespace

// Parsing only fills `runner`; the sweep itself runs when the caller invokes it. The runner refers
// to `options` rather than copying it, so `options` must outlive the runner, and changes made to
// it before the run still count.
void add_sweep_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("sweep", "Success percentage of every candidate base unit, as a table and a chart");
  auto args = add_positionals(cmd, "BALANCE GOAL MAX_LOSS", 3,
                              "The starting balance, the profit goal and the loss limit (how far below the start a "
                              "run may go)");
  // On the heap because the parser writes to the flag after this function has returned; the
  // callback's copy of the pointer keeps it alive. The same holds for `jobs` and `live`.
  auto exact = std::make_shared<bool>(false);
  cmd->add_flag("--exact", *exact,
                "Add the exact figures for a fair wheel (success, average profit, share stopped at the loss "
                "limit) and mark the truly best base unit");
  auto jobs = std::make_shared<std::optional<unsigned>>();
  add_jobs_option(cmd, *jobs);
  cmd->footer(std::string(kSweepFooter) + "\n" + kLiveSweepHelp);
  auto live = std::make_shared<LiveFlags>();
  add_live_flags(cmd, *live, false);
  cmd->callback([&options, &runner, args, exact, jobs, live] {
    Money m = money_arguments((*args)[0], (*args)[1], (*args)[2]);
    bool with_exact = *exact;
    std::optional<unsigned> threads = *jobs;
    // The live flags replace the ordinary sweep altogether: only the amounts and the number of
    // runs go on to live_sweep.
    if (live->on) {
      runner = [&options, m, runs = live->runs] { return live_sweep(options, m, runs); };
      return;
    }
    runner = [&options, m, with_exact, threads] {
      if (options.base_units.empty())
        throw orbisk::Error::invalid_value(
            "sweep: the host has no candidate base units (--base-units is empty), so there is nothing to "
            "compare; no chart written, an earlier one is left as it was");
      // One seed for both sessions, so that the pick and the rows see the same wheel.
      HostOptions seeded = options;
      // Drawn once and set in the copy, so both sessions get the same number while the shared
      // options stay without a seed. A seed the user gave is kept.
      if (!seeded.seed) seeded.seed = std::random_device{}();
      Sweep sweep = run_sweep(seeded, m, with_exact, threads);
      print_sweep(sweep, with_exact);
      print("chart: {}\n", write_sweep_chart(seeded, m, sweep, with_exact).string());
      return 0;
    };
  });
}

}  // namespace orbisk_sim
