// percentage --live and sweep --live: the odds of Drovik_Strategy as it
// plays, from many live runs on fresh simulated tables (live_batch.h), set
// beside the simulator's model worked out exactly (Drovik_Exact_Analysis).
#ifndef ORBISK_SIM_LIVE_ODDS_COMMAND_H_
#define ORBISK_SIM_LIVE_ODDS_COMMAND_H_

#include <cstdint>

#include <CLI/CLI.hpp>

#include "commands/analysis.h"
#include "options.h"
#include "orbisk/loader.h"
#include "orbisk/value.h"
#include "session.h"

namespace orbisk_sim {

inline constexpr std::uint64_t kDefaultLiveRuns = 10000;

// The command line of the live forms: --live, --runs N and (percentage)
// --chart.
struct LiveFlags {
  bool on = false;
  std::uint64_t runs = kDefaultLiveRuns;
  bool chart = false;
};

// Adds --live and --runs N to `cmd`, and --chart when `with_chart`; --runs
// and --chart go with --live.
void add_live_flags(CLI::App* cmd, LiveFlags& flags, bool with_chart);

// The line that says which strategy the model's figures describe.
extern const char* const kTheModelLine;

// What the live forms of the commands print in their help.
extern const char* const kLivePercentageHelp;
extern const char* const kLiveSweepHelp;

// percentage --live BASE BALANCE GOAL MAX_LOSS: plays `runs` live runs in
// the session's plug-in and prints their figures beside the model's; with
// `chart`, draws the spread of the final balances to
// DATA_DIR/charts/live-BASE-BALANCE-GOAL-MAX_LOSS.svg. Returns the exit
// status.
int live_percentage(const HostOptions& options, Session& session, orbisk::Plugin& plugin, const orbisk::Value& base,
                    const Money& money, std::uint64_t runs, bool chart);

// sweep --live BALANCE GOAL MAX_LOSS: the same for every candidate of
// --base-units, as a table.
int live_sweep(const HostOptions& options, const Money& money, std::uint64_t runs);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_LIVE_ODDS_COMMAND_H_
