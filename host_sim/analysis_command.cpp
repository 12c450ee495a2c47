// orbisk-sim percentage | optimal | exact | sweep: the success percentage
// of a base unit, the library's choice of base unit, the exact probability
// for a fair wheel, and a table and chart over all the host's candidates.
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>

#include "cli_values.h"
#include "commands.h"
#include "orbisk/error.h"
#include "reports/run_files.h"
#include "session.h"
#include "stats.h"
#include "sweep_chart.h"
#include "terminal.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;
using Clock = std::chrono::steady_clock;

// The plug-in calls below don't pass this number. It feeds the confidence interval, the progress
// total and the printed text, so it has to agree with the number of runs the plug-in really
// simulates.
constexpr double kRuns = 10000;  // the runs of one success percentage

// A steady clock keeps the measured time right when the system's wall clock is changed during an
// analysis.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Progress on standard error while long analyses run, from the host's
// count of max_bets calls (one per simulated run); only on a terminal.
class Progress {
 public:
  // The hook captures this object's address, so the object must stay where it was built until its
  // destructor clears the hook. The count shown is the host's running total, which is not reset
  // here. One Progress around several plug-in calls therefore counts on through all of them.
  Progress(SimHost& host, double total_runs) : host_(host), total_(total_runs) {
    if (!stderr_is_terminal()) return;
    host_.set_max_bets_hook([this] {
      std::uint64_t n = host_.max_bets_calls();
      if (n % 500 == 0) std::fprintf(stderr, "\r  runs done: %llu / %.0f ", static_cast<unsigned long long>(n), total_);
    });
    on_ = true;
  }
  // The hook is cleared first, so that a later max_bets call can't reach a destroyed object. Then
  // 40 blanks overwrite the progress line and the cursor returns to its start, ready for the
  // results.
  ~Progress() {
    host_.set_max_bets_hook(nullptr);
    if (on_) std::fprintf(stderr, "\r%40s\r", "");
  }

 private:
  SimHost& host_;
  double total_;
  bool on_ = false;
};

// The percentage runs from 0 to 100, not from 0 to 1.
struct Sample {
  double percentage = 0;
  Interval interval;
  double mean_spins = 0;
};

// One Drovik_Percentage call, with the host's own counts beside it.
Sample sampled_percentage(Session& s, orbisk::Plugin& p, const Value& base, const Value& balance, const Value& goal,
                          const Value& max_loss, bool quiet) {
  // The host's counters keep growing over a session, so both are noted before the call and only
  // the differences belong to this sample.
  std::uint64_t spins0 = s.host().spins_drawn(), runs0 = s.host().max_bets_calls();
  Value pct = p.call("Drovik_Percentage", Value::array({base, balance, goal, max_loss, quiet}));
  Sample out;
  out.percentage = pct.get<double>();
  // The interval is computed from a number of successes, so the percentage is turned back into
  // one: 42.5 becomes 4250 of 10000.
  out.interval = wilson_95(out.percentage / 100 * kRuns, kRuns);
  std::uint64_t runs = s.host().max_bets_calls() - runs0;
  // With 120000 new spins over 10000 new runs the mean is 12. If no run was counted it is 0, which
  // avoids a division by zero.
  out.mean_spins = runs ? static_cast<double>(s.host().spins_drawn() - spins0) / static_cast<double>(runs) : 0;
  return out;
}

std::string json(const Value& v) { return orbisk::to_json_text(v); }

// A command that takes BASE BALANCE GOAL MAX_LOSS and works on the loaded
// strategy with them.
using MoneyCommand = std::function<int(Session&, orbisk::Plugin&, const Value& base, const Value& balance,
                                       const Value& goal, const Value& max_loss)>;

// The work is split in two: the callback converts the texts to values while the command line is
// parsed, and the runner it stores opens the session and loads the plug-in later. CLI11 fills
// *args after this function has returned, so the callback shares ownership of it. The options and
// the runner are held by reference and must outlive the app's parsing and the run.
void add_money_command(CLI::App& app, HostOptions& options, Runner& runner, const char* name,
                       const char* description, MoneyCommand command) {
  auto* cmd = app.add_subcommand(name, description);
  auto args = std::make_shared<std::vector<std::string>>();
  cmd->add_option("BASE BALANCE GOAL MAX_LOSS", *args, "Base unit, initial balance, profit goal, loss limit")
      ->expected(4)
      ->required();
  cmd->callback([&options, &runner, args, command] {
    Value base = number_argument((*args)[0], "BASE"), balance = number_argument((*args)[1], "BALANCE"),
          goal = number_argument((*args)[2], "GOAL"), loss = number_argument((*args)[3], "MAX_LOSS");
    // The numbers are copied into the runner, but the options are read through the reference when
    // it runs, so they then have their final values.
    runner = [&options, command, base, balance, goal, loss] {
      Session s(options);
      orbisk::Plugin& p = s.load("Drovik");
      return command(s, p, base, balance, goal, loss);
    };
  });
}

void add_percentage(CLI::App& app, HostOptions& options, Runner& runner) {
  add_money_command(app, options, runner, "percentage", "Success percentage of a base unit over 10,000 simulated runs",
                    [](Session& s, orbisk::Plugin& p, const Value& base, const Value& balance, const Value& goal,
                       const Value& loss) {
                      // The clock starts after the plug-in is loaded, so the time printed covers
                      // the analysis alone.
                      auto start = Clock::now();
                      Sample r;
                      {
                        // The inner block ends the progress display before the results are
                        // printed; otherwise its remains could share a line with them.
                        Progress progress(s.host(), kRuns);
                        r = sampled_percentage(s, p, base, balance, goal, loss, false);
                      }
                      std::printf("success percentage: %s (95 %% interval %s to %s over %.0f runs)\n",
                                  percent_text(r.percentage).c_str(), percent_text(r.interval.low).c_str(),
                                  percent_text(r.interval.high).c_str(), kRuns);
                      std::printf("mean spins per run: %.2f\ntime: %.3f s\n", r.mean_spins, seconds_since(start));
                      return 0;
                    });
}

void add_optimal(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("optimal", "The host's base unit with the best success percentage");
  auto args = std::make_shared<std::vector<std::string>>();
  cmd->add_option("CASINO TABLE CURRENCY BALANCE GOAL MAX_LOSS", *args,
                  "Where the candidates come from, then initial balance, profit goal, loss limit")
      ->expected(6)
      ->required();
  cmd->callback([&options, &runner, args] {
    const auto& a = *args;
    Value balance = number_argument(a[3], "BALANCE"), goal = number_argument(a[4], "GOAL"), loss = number_argument(a[5], "MAX_LOSS");
    // Although a is a reference to the shared vector, capturing it by value copies the whole
    // vector, so the runner doesn't depend on args.
    runner = [&options, a, balance, goal, loss] {
      Session s(options);
      orbisk::Plugin& p = s.load("Drovik");
      auto start = Clock::now();
      Value best;
      {
        // The total allows a full set of runs for each base unit in the options: four of them make
        // 40000.
        Progress progress(s.host(), kRuns * static_cast<double>(options.base_units.size()));
        best = p.call("Drovik_Optimal_Base_Unit", Value::array({a[0], a[1], a[2], balance, goal, loss}));
      }
      // The result is read as a pair, the base unit at index 0 and its percentage at index 1.
      std::printf("optimal base unit: %s (success percentage %s)\ntime: %.3f s\n", json(best.at(0)).c_str(),
                  percent_text(best.at(1).get<double>()).c_str(), seconds_since(start));
      return 0;
    };
  });
}

// This path takes no sample, so it shows neither progress nor an interval, and it prints twelve
// decimals in place of the rounded percentages elsewhere.
void add_exact(CLI::App& app, HostOptions& options, Runner& runner) {
  add_money_command(app, options, runner, "exact", "Exact success probability of a base unit for a fair wheel",
                    [](Session&, orbisk::Plugin& p, const Value& base, const Value& balance, const Value& goal,
                       const Value& loss) {
                      auto start = Clock::now();
                      Value r = p.call("Drovik_Exact_Analysis", Value::array({base, balance, goal, loss}));
                      std::printf("exact success percentage: %.12f %%\nreachable states: %s\ntime: %.3f s\n",
                                  r.at("percentage").get<double>(), json(r.at("states")).c_str(),
                                  seconds_since(start));
                      return 0;
                    });
}

// A candidate may equal a limit but not exceed it. With a balance of 1000, a goal of 100 and a
// loss limit of 1000, a base unit of 100 passes and 200 fails on the goal.
bool passes_filter(const Value& c, const Value& balance, const Value& goal, const Value& loss) {
  double v = c.get<double>();
  return v <= goal.get<double>() && v <= balance.get<double>() && v <= loss.get<double>();
}

// The value of best is an index into rows, and without one no row is marked. The column widths of
// the heading and of the rows must be changed together to stay aligned.
void print_sweep(const std::vector<SweepRow>& rows, std::optional<std::size_t> best, bool exact) {
  std::printf("%-10s %-7s %10s  %-21s %10s%s\n", "candidate", "filter", "sampled", "95 % interval", "mean spins",
              exact ? "       exact" : "");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SweepRow& r = rows[i];
    std::string interval = r.passes_filter ? percent_text(r.interval.low) + " - " + percent_text(r.interval.high) : "";
    std::printf("%-10s %-7s %10s  %-21s %10.2f", r.candidate.c_str(), r.passes_filter ? "passes" : "fails",
                percent_text(r.percentage).c_str(), interval.c_str(), r.mean_spins);
    if (exact) std::printf(" %11s", r.exact ? percent_text(*r.exact).c_str() : "");
    std::printf("%s\n", best && *best == i ? (exact ? "  <- truly best" : "  <- best sampled") : "");
  }
}

void add_sweep(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("sweep", "Success percentage of every candidate base unit, as a table and a chart");
  auto args = std::make_shared<std::vector<std::string>>();
  auto exact = std::make_shared<bool>(false);
  cmd->add_option("BALANCE GOAL MAX_LOSS", *args, "Initial balance, profit goal, loss limit")->expected(3)->required();
  cmd->add_flag("--exact", *exact, "Add the exact percentage for a fair wheel and mark the truly best base unit");
  cmd->callback([&options, &runner, args, exact] {
    const auto& a = *args;
    Value balance = number_argument(a[0], "BALANCE"), goal = number_argument(a[1], "GOAL"), loss = number_argument(a[2], "MAX_LOSS");
    bool with_exact = *exact;
    runner = [&options, balance, goal, loss, with_exact] {
      Session s(options);
      orbisk::Plugin& p = s.load("Drovik");
      std::vector<SweepRow> rows;
      std::optional<std::size_t> best;
      // This starts below the lowest possible percentage, so a candidate that scores 0 can still
      // become the best.
      double best_value = -1;
      {
        // One display spans the whole loop. Its total counts every candidate, so it is an upper
        // bound when the filter drops some of them.
        Progress progress(s.host(), kRuns * static_cast<double>(options.base_units.size()));
        for (const Value& c : options.base_units) {
          SweepRow row;
          row.candidate = json(c);
          row.passes_filter = passes_filter(c, balance, goal, loss);
          if (row.passes_filter) {
            Sample r = sampled_percentage(s, p, c, balance, goal, loss, true);
            row.percentage = r.percentage;
            row.interval = r.interval;
            row.mean_spins = r.mean_spins;
            if (with_exact) row.exact = p.call("Drovik_Exact_Percentage", Value::array({c, balance, goal, loss})).get<double>();
          }
          // An exact value, when present, decides in place of the sampled one, which keeps
          // sampling noise out of the ranking. The comparison is strict, so of two equal scores
          // the earlier candidate wins.
          double score = row.exact.value_or(row.percentage);
          if (row.passes_filter && score > best_value) {
            best_value = score;
            // The row is not yet stored, so the current size is the index it is about to get. Rows
            // that fail the filter are stored too, which keeps this index valid for both the table
            // and the chart.
            best = rows.size();
          }
          rows.push_back(row);
        }
      }
      print_sweep(rows, best, with_exact);
      // The name depends on the three amounts alone, so a sweep with --exact and one without it
      // share a file name.
      std::string name = "sweep-" + json(balance) + "-" + json(goal) + "-" + json(loss) + ".svg";
      std::filesystem::path chart = options.data_dir / "charts" / name;
      write_atomically(chart, sweep_chart_svg("Success percentage by base unit (balance " + json(balance) +
                                                       ", goal " + json(goal) + ", loss limit " + json(loss) + ")",
                                                   rows, best));
      std::printf("chart: %s\n", chart.string().c_str());
      return 0;
    };
  });
}

}  // namespace

// All four commands store their work in the same runner, so the callback of the command given on
// the command line decides what runs.
void add_analysis_commands(CLI::App& app, HostOptions& options, Runner& runner) {
  add_percentage(app, options, runner);
  add_optimal(app, options, runner);
  add_exact(app, options, runner);
  add_sweep(app, options, runner);
}

}  // namespace orbisk_sim
