// What orbisk-sim's analysis commands (percentage, optimal, exact, sweep)
// share: the money inputs, one sampled percentage with the host's own
// counts beside it, the library's filter in words, the exact figures, and
// the time a number of spins takes at the simulated table.
#ifndef ORBISK_SIM_ANALYSIS_H_
#define ORBISK_SIM_ANALYSIS_H_

#include <cstdint>
#include <memory>
#include <optional>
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

// Drovik_Exact_Analysis of `base`, read (see read_exact_figures). A
// refusal that points to the sampled figure names the command that gives it
// (see exact_refusal_message).
ExactFigures exact_analysis(orbisk::Plugin& plugin, const orbisk::Value& base, const Money& m);

// Drovik_Exact_Live_Analysis of `base`: the same figures for the live run
// as it plays. A refusal that points to the sampled live runs names the
// command that plays them ("orbisk-sim percentage --live ...").
ExactFigures exact_live_analysis(orbisk::Plugin& plugin, const orbisk::Value& base, const Money& m);

// The live run's exact figures as exact, sweep --exact and plan show them
// beside the model's: worked out where the case is small enough to take
// about as long as the model's (at most kLiveBesideSteps base units from the
// loss floor to the goal), else `why_not` says so and names the command
// that works it out, as it does for a refusal.
inline constexpr double kLiveBesideSteps = 30000;
struct LiveBeside {
  std::optional<ExactFigures> figures;
  std::string why_not;
};
LiveBeside live_beside(orbisk::Plugin& plugin, const orbisk::Value& base, const Money& m);

// The library's refusal `message` in this program's words: where it names
// the sampled percentage by its entry point, the command to run instead
// ("orbisk-sim percentage 0.01 1000000 100000 1000000").
std::string exact_refusal_message(const std::string& message, const orbisk::Value& base, const Money& m);

// "orbisk-sim percentage BASE BALANCE GOAL MAX_LOSS" for these figures.
std::string percentage_command(const orbisk::Value& base, const Money& m);

// What became of the runs of `base`, as far as a reason for a success of
// 0 % or 100 % needs it.
struct RunsSeen {
  double percentage = 0;
  double spins = 0;           // mean spins per run
  bool sampled = true;        // false: exact figures
  double table_limit = -1;    // exact: percent of runs stopped at a table limit; -1 when not known
};

// Why a success of 0 % or 100 % is so, in a player's words, or "" when the
// figure is neither or the rules give no reason for it:
//   "every run starts at its goal (a goal of 0 or less): it is reached before any spin"
//   "the first stake, 12, does not fit within the loss limit of 0, so no run plays a spin"
//   "its stake on a number, 2000, is above the table's limit of 1000, so no run plays a spin"
//   "every run stops at a table limit: a run's 17th loss in a row would stake 1310.72 on a number,
//    above the table's limit of 1000"
// `limits` are the table's (straight-up first, dozen sixth). A reason that
// no spin is played is given only when none was.
std::string certain_reason(const orbisk::Value& base, const Money& m, const std::vector<double>& limits,
                           const RunsSeen& seen);

// "about 3 min 20 s": what `spins` take at the simulated table, one
// betting window (15 s open, 5 s of the ball spinning) per spin.
std::string table_time_text(double spins);

// "about 3 min 20 s" for `seconds`.
std::string about_time_text(double seconds);

// "12.34 % to 13.56 %".
std::string interval_text(const Interval& interval);

// The line under a figure of the simulator's model that says so: the live
// run plays another strategy, with other odds.
inline constexpr const char* kModelStrategyLine =
    "strategy: the simulator's model (stakes doubled from level 1, no recovery levels, no repeat placements), "
    "not the live run as it plays (percentage --live plays that)\n";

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

// While it lives, shows on `progress` the share of the work that the
// plug-in reports to `host` as done.
class ShareDoneShown {
 public:
  ShareDoneShown(ReferenceHost& host, ProgressLine& progress);
  ~ShareDoneShown();
  ShareDoneShown(const ShareDoneShown&) = delete;
  ShareDoneShown& operator=(const ShareDoneShown&) = delete;

 private:
  ReferenceHost& host_;
};

// The optimal, sweep and plan commands (optimal_command.cpp, sweep_command.cpp,
// plan_command.cpp).
void add_optimal_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_sweep_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_plan_command(CLI::App& app, HostOptions& options, Runner& runner);

// The options with a seed: the given one, else one drawn now, so that two
// sessions made from them see the same wheel.
HostOptions with_seed(const HostOptions& options);

// The same options without the trace, which follows one session alone.
HostOptions without_trace(const HostOptions& options);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_ANALYSIS_H_
