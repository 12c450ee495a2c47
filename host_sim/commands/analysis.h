// What orbisk-sim's analysis commands (percentage, optimal, exact, sweep)
// share: the money inputs, one sampled percentage with the host's own
// counts beside it, the library's filter in words, the exact figures, and
// the time a number of spins takes at the simulated table.
#ifndef ORBISK_SIM_ANALYSIS_H_
#define ORBISK_SIM_ANALYSIS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "exact_figures.h"
#include "orbisk/loader.h"
#include "orbisk/value.h"
#include "commands/progress_line.h"
#include "reference_host.h"
#include "stats.h"

namespace orbisk_sim {

inline constexpr double kRunsPerPercentage = 10000;

// BALANCE GOAL MAX_LOSS as the user wrote them.
struct Money {
  orbisk::Value balance, goal, max_loss;
};

// Adds the required positional `names` ("BALANCE GOAL MAX_LOSS", one value
// each) to `cmd`; returns where their texts go once the command line is
// parsed.
std::shared_ptr<std::vector<std::string>> add_positionals(CLI::App* cmd, const std::string& names, int count,
                                                          const std::string& help);

// Reads three command-line numbers; CLI::ValidationError names the bad one.
Money money_arguments(const std::string& balance, const std::string& goal, const std::string& max_loss);

struct Sample {
  double percentage = 0;
  Interval interval;  // 95 % Wilson interval over the runs
  double mean_spins = 0;
};

// One Drovik_Percentage call for `base`, with the mean spins per run from
// the host's count of spin_wheel and max_bets calls.
Sample sampled_percentage(ReferenceHost& host, orbisk::Plugin& plugin, const orbisk::Value& base, const Money& m,
                          bool quiet);

// Why the library leaves `candidate` out of its choice, in words ("above
// the goal", "above the goal and the loss limit"), or "" when it plays it:
// a candidate may be at most the goal, the balance and the loss limit.
std::string skip_reason(const orbisk::Value& candidate, const Money& m);

// Drovik_Exact_Analysis of `base`, read (see read_exact_figures).
ExactFigures exact_analysis(orbisk::Plugin& plugin, const orbisk::Value& base, const Money& m);

// "about 3 min 20 s": what `spins` take at the simulated table, one
// betting window (15 s open, 5 s of the ball spinning) per spin.
std::string table_time_text(double spins);

// "12.34 % to 13.56 %".
std::string interval_text(const Interval& interval);

// While it lives, counts the runs that `host` plays (one max_bets call
// each) into `progress`.
class RunCounter {
 public:
  RunCounter(ReferenceHost& host, ProgressLine& progress);
  ~RunCounter();
  RunCounter(const RunCounter&) = delete;
  RunCounter& operator=(const RunCounter&) = delete;

 private:
  ReferenceHost& host_;
};

// The sweep command (sweep_command.cpp).
void add_sweep_command(CLI::App& app, HostOptions& options, Runner& runner);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_ANALYSIS_H_
