// orbisk-sim percentage | exact: the success percentage of a base unit, and
// the exact figures of a base unit for a fair wheel (how runs end, the
// average profit, stake and spins, and with --chart the distribution of the
// final balance). The library's choice is in optimal_command.cpp, the sweep
// over all candidates in sweep_command.cpp, the planner in plan_command.cpp.
#include <fmt/core.h>

#include <chrono>
#include <functional>
#include <memory>

#include "charts/outcome_chart.h"
#include "commands/analysis.h"
#include "commands/cli_values.h"
#include "commands/exact_live_command.h"
#include "commands/live_odds_command.h"
#include "commands/commands.h"
#include "commands/progress_line.h"
#include "orbisk/error.h"
#include "print.h"
#include "reports/run_files.h"
#include "session.h"
#include "stats.h"
#include "table/table.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;
using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change of the system's time during a run cannot make the figure
// jump or go negative.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string json(const Value& v) { return orbisk::to_json_text(v); }

// A command that takes BASE BALANCE GOAL MAX_LOSS and works on the loaded
// strategy with them.
using MoneyCommand = std::function<int(Session&, orbisk::Plugin&, const Value& base, const Money& money)>;

// Works in two stages. The parse callback turns the four texts into numbers and stores a runner;
// real_main calls that runner after the whole command line has been read. A parse error thrown in
// the callback is thus a wrong use of the command line with status 2, while an orbisk::Error from
// loading or running gives status 1.
CLI::App* add_money_command(CLI::App& app, HostOptions& options, Runner& runner, const char* name,
                            const char* description, MoneyCommand command) {
  auto* cmd = app.add_subcommand(name, description);
  auto args = add_positionals(cmd, "BASE BALANCE GOAL MAX_LOSS", 4,
                              "The base unit (the stake unit), the starting balance, the profit goal and the loss "
                              "limit (how far below the start a run may go)");
  cmd->callback([&options, &runner, args, command] {
    Value base = number_argument((*args)[0], "BASE");
    Money money = money_arguments((*args)[1], (*args)[2], (*args)[3]);
    // The runner outlives this callback, so it holds copies of the command and the numbers. The
    // options are held by reference: their owner must outlive the runner, and the Session sees
    // them as they stand when the runner starts.
    runner = [&options, command, base, money] {
      Session s(options);
      orbisk::Plugin& p = s.load("Drovik");
      return command(s, p, base, money);
    };
  });
  return cmd;
}

void add_percentage(CLI::App& app, HostOptions& options, Runner& runner) {
  // Shared, because the lambda below outlives this function, and add_live_flags gets the same
  // object only after the lambda is made. The flags are read when the command runs, not when it is
  // registered.
  auto live = std::make_shared<LiveFlags>();
  auto run = [&options, live](Session& s, orbisk::Plugin& p, const Value& base, const Money& m) {
    // --live is a different computation with its own output: neither the sampling nor the timing
    // below runs for it.
    if (live->on) return live_percentage(options, s, p, base, m, live->runs, live->chart);
    auto start = Clock::now();
    Sample r;
    {
      // The inner scope ends the counter and then the progress line, in reverse order of their
      // making, before the results are printed; r stands outside it to survive. The counter must
      // come second, as it is given the progress line.
      ProgressLine progress;
      progress.start("simulating runs", static_cast<std::uint64_t>(kRunsPerPercentage));
      RunCounter counter(s.host(), progress);
      r = sampled_percentage(s.host(), p, base, m, false);
    }
    print("success percentage: {} (95 % interval {} over {} runs)\n", percent_text(r.percentage),
          interval_text(r.interval), count_text(static_cast<std::uint64_t>(kRunsPerPercentage)));
    print("mean spins per run: {:.2f} ({} at the table)\n", r.mean_spins, table_time_text(r.mean_spins));
    std::string why = certain_reason(base, m, s.host().options().limits, {r.percentage, r.mean_spins});
    if (!why.empty()) print("why {}: {}\n", percent_text(r.percentage), why);
    print("{}", kModelStrategyLine);
    print("time: {:.3f} s\n", seconds_since(start));
    return 0;
  };
  auto* cmd = add_money_command(app, options, runner, "percentage",
                                "Success percentage of a base unit: the share of 10,000 simulated runs that reach "
                                "the goal (--live: of live runs of the strategy as it plays)",
                                run);
  cmd->footer(std::string("Prints the percentage with its 95 % interval (where the true figure lies 19 times in 20),\n"
                          "the mean number of spins a run takes and what they take at the table (a spin every 20 s):\n"
                          "figures of the simulator's model, a simpler strategy than the live run.\n") +
              kLivePercentageHelp);
  add_live_flags(cmd, *live, true);
}

// "(for a fair wheel, accurate to 1e-13 %)"; without the bound when the
// computation left nothing over.
std::string error_text(double bound) {
  // Written as a negated comparison so that a NaN bound, like zero or a negative one, gives the
  // short text: NaN > 0 is false, whereas a test for bound <= 0 would let NaN through to the
  // format.
  if (!(bound > 0)) return "(for a fair wheel)";
  return fmt::format("(for a fair wheel, accurate to {:.0e} %)", bound);
}

// Brings the exact figures into the form certain_reason takes. An absent figure becomes -1, a
// value no mean or share can have, so absence stays distinct from a real 0.
RunsSeen runs_seen(const ExactFigures& f) {
  return {f.percentage, f.expected_spins.value_or(-1), false, f.split ? f.split->table_limit : -1};
}

// The line of the live run's figure beside the model's.
std::string live_line(const LiveBeside& live) {
  if (!live.figures) return "as it plays (the live run, exact --live): " + live.why_not;
  return fmt::format("as it plays (the live run, exact --live): {:.12f} % {}", live.figures->percentage,
                     error_text(live.figures->error_bound));
}

void print_exact(const ExactFigures& f, double seconds, const std::string& why, const LiveBeside& live) {
  print("exact success percentage: {:.12f} % {}\n", f.percentage, error_text(f.error_bound));
  if (!why.empty()) print("why {}: {}\n", percent_text(f.percentage), why);
  if (f.split) {
    print("how the runs end:\n");
    print("  reach the goal          {:>8}\n", percent_text(f.split->goal));
    print("  stop at the loss limit  {:>8}\n", percent_text(f.split->loss_limit));
    print("  stop at a table limit   {:>8}\n", percent_text(f.split->table_limit));
  }
  // These test whether a figure is present, not whether it is zero: an average profit of exactly 0
  // is still printed. The heading appears once if at least one of the three is there.
  if (f.expected_profit || f.expected_staked || f.expected_spins) print("on average, per run:\n");
  // The sign is taken from the unrounded figure: -0.004 prints as -0.00 and still says it is a
  // loss.
  if (f.expected_profit)
    print("  profit                  {:8.2f}{}\n", *f.expected_profit, *f.expected_profit < 0 ? " (a loss)" : "");
  if (f.expected_staked) print("  money staked            {:8.2f}\n", *f.expected_staked);
  if (f.expected_spins)
    print("  spins                   {:8.2f} ({} at the table, a spin every {:.0f} s)\n", *f.expected_spins,
          table_time_text(*f.expected_spins), Table::kBettingSeconds + Table::kSpinSeconds);
  print("{}", kModelStrategyLine);
  print("{}\n", live_line(live));
  print("worked out in {:.3f} s, over {} situations a run can be in\n", seconds, count_text(f.states));
}

std::filesystem::path write_outcome_chart(const HostOptions& options, const ExactFigures& f, const Value& base,
                                          const Money& m) {
  // The figures are already on standard output by now, since the exact command prints them first;
  // this error only takes the place of the chart line and makes the exit status 1.
  if (f.final_balance.empty())
    throw orbisk::Error::host(
        "exact --chart: this Drovik library gives no final balances (Drovik_Exact_Analysis has no "
        "\"final_balance\"), so there is nothing to draw; no chart written");
  // The four inputs make the name: 1, 100, 50 and 100 give exact-1-100-50-100.svg, and the same
  // four values give the same path again. Other options are not part of it.
  std::string name = fmt::format("exact-{}-{}-{}-{}.svg", json(base), json(m.balance), json(m.goal), json(m.max_loss));
  std::filesystem::path chart = options.data_dir / "charts" / name;
  std::string subtitle = fmt::format("base unit {}, balance {}, goal {}, loss limit {}; exact for a fair wheel",
                                     json(base), json(m.balance), json(m.goal), json(m.max_loss));
  write_atomically(chart, outcome_chart_svg("How a run ends: its final balance", subtitle, f,
                                            m.balance.get<double>(), m.goal.get<double>()));
  return chart;
}

void add_exact(CLI::App& app, HostOptions& options, Runner& runner) {
  auto chart = std::make_shared<bool>(false);
  auto live = std::make_shared<bool>(false);
  auto run = [&options, chart, live](Session& s, orbisk::Plugin& p, const Value& base, const Money& m) {
    // Returns before the chart is looked at; the parser refuses --chart together with --live, so
    // no chart request is lost here.
    if (*live) return exact_live(s, p, base, m);
    auto start = Clock::now();
    ExactFigures f;
    {
      ProgressLine progress;
      progress.start("working out the exact figures");
      ShareDoneShown shown(s.host(), progress);
      f = exact_analysis(p, base, m);
    }
    // Taken before the live run's figures are computed, so the printed time covers the model's
    // computation alone.
    const double seconds = seconds_since(start);
    LiveBeside as_it_plays;
    {
      ProgressLine progress;
      progress.start("working out the live run's exact figures");
      ShareDoneShown shown(s.host(), progress);
      as_it_plays = live_beside(p, base, m);
    }
    print_exact(f, seconds, certain_reason(base, m, s.host().options().limits, runs_seen(f)), as_it_plays);
    if (*chart) print("chart: {}\n", write_outcome_chart(options, f, base, m).string());
    return 0;
  };
  auto* cmd = add_money_command(app, options, runner, "exact",
                                "Exact figures of a base unit for a fair wheel: the success percentage, how the runs "
                                "end, and the average profit, stake and spins of a run",
                                run);
  auto* chart_flag = cmd->add_flag("--chart", *chart,
                                   "Also draw how the final balance of a run is spread, to "
                                   "DATA_DIR/charts/exact-BASE-BALANCE-GOAL-MAX_LOSS.svg");
  cmd->add_flag("--live", *live,
                "The exact figures of the strategy as it plays (Drovik_Strategy, KEX style) beside the "
                "simulator's model")
      ->excludes(chart_flag);
  cmd->footer(
      "Every outcome 0 to 36 has the chance 1/37; the figures are worked out, not sampled. A run spins once\n"
      "per betting window of the table: 15 s open, then 5 s of the ball spinning. Very large cases (many\n"
      "cents between the loss limit and the goal) can take seconds; a progress line shows on a terminal.");
}

}  // namespace

// The order here is the order in which the parser keeps the commands, and so the one in which an
// unknown-command message lists them.
void add_analysis_commands(CLI::App& app, HostOptions& options, Runner& runner) {
  add_percentage(app, options, runner);
  add_optimal_command(app, options, runner);
  add_exact(app, options, runner);
  add_sweep_command(app, options, runner);
  add_plan_command(app, options, runner);
}

}  // namespace orbisk_sim
