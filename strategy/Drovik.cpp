// Drovik: the "KEX Drovik" roulette strategy, a plug-in of the Orbisk host.
//
// Entry points, in the order the host sees them, each with an example call;
// a test runs every example whose answer is written out in JSON (a number
// ending in "..." is the start of its digits):
//   get_numbers(2)                          -> [13,14,15,16,17,18,19,20,21,22,23,24]
//   generate_sequence(3)                    -> [2,8,24,64]
//   bet_amount_per_level(1, 2)              -> 28
//   profit_per_level(1, 1)                  -> 39.0
//   nearest_level(1, 120)                   -> 3
//   randomize_numbers(1, 3)                 -> the 24 numbers of dozens 1 and 3, shuffled
//   read_data_from_file("form_data.txt")    -> the parsed settings, or null for an empty file
//   process_data({...})                     -> the 27-field settings record
//   Drovik_Strategy("Demo", "Table 1", "USD", 1, 100, 100, 1000, 0, "me@example.org", 1, true)
//                                           -> null; plays one live run through the host
//   Drovik_Simulator(1, 100, 50, 100)       -> "yes" or "no"
//   Drovik_Percentage(1, 100, 50, 100, false) -> about 22.7, the percent of 10,000 simulated runs that
//                                               reach the goal (it varies with the wheel)
//   Drovik_Optimal_Base_Unit("Demo", "Table 1", "USD", 1000, 100, 1000)
//                                           -> the best of the host's base units with its percentage,
//                                              such as [0.1, 74.52] (it varies with the wheel)
//   Drovik_Exact_Percentage(1, 100, 50, 100) -> 22.742056672652...
//   Drovik_Exact_Analysis(1, 100, 50, 100)   -> {"percentage":22.74..., "error_bound":0.0, "states":560, ...,
//                                               "goal":22.74..., "loss_limit":77.25..., "table_limit":0.0,
//                                               "expected_profit":-2.49..., "expected_staked":92.2...,
//                                               "expected_spins":2.89..., "final_balance":[[b, p], ...]}
//   Drovik_Exact_Live_Analysis(1, 100, 50, 100) -> the same figures for the live run as it plays (KEX style)
#include <memory>
#include <vector>

#include "arithmetic/dozens.h"
#include "arithmetic/number.h"
#include "arithmetic/progression.h"
#include "host/progress_report.h"
#include "host/sdk_host_services.h"
#include "live_run/live_run.h"
#include "orbisk/check.h"
#include "orbisk/plugin.h"
#include "settings/settings_file.h"
#include "simulation/exact_live.h"
#include "simulation/exact_percentage.h"
#include "simulation/simulator.h"

namespace drovik {
namespace {

using orbisk::Args;
using orbisk::Binding;

// What every entry point gets: the host, bound once at load.
struct Context {
  explicit Context(const orbisk_host* h) : link(h), host(link) {}
  orbisk::HostLink link;
  SdkHostServices host;
};

Value get_numbers_entry(Context&, const Args& a) { return get_numbers(a[0]); }

Value generate_sequence_entry(Context&, const Args& a) {
  return generate_sequence(orbisk::check_whole(a[0], "up_to_level"));
}

Value bet_amount_per_level_entry(Context&, const Args& a) {
  return bet_amount_per_level(Number::from_value(a[0], "base_unit"), orbisk::check_whole(a[1], "level"))
      .to_value();
}

Value profit_per_level_entry(Context&, const Args& a) {
  return profit_per_level(Number::from_value(a[0], "base_unit"), orbisk::check_whole(a[1], "level"));
}

Value nearest_level_entry(Context&, const Args& a) {
  return nearest_level(Number::from_value(a[0], "base_unit"), Number::from_value(a[1], "diff"));
}

Value randomize_numbers_entry(Context& c, const Args& a) { return randomize_numbers(a[0], a[1], c.host); }

Value read_data_from_file_entry(Context&, const Args& a) { return read_data_from_file(a[0]); }

Value process_data_entry(Context&, const Args& a) { return process_data(a[0]); }

Value drovik_strategy_entry(Context& c, const Args& a) {
  drovik_strategy(c.host, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
  return Value();
}

Value drovik_simulator_entry(Context& c, const Args& a) { return drovik_simulator(c.host, a[0], a[1], a[2], a[3]); }

Value drovik_percentage_entry(Context& c, const Args& a) {
  return drovik_percentage(c.host, a[0], a[1], a[2], a[3], a[4]);
}

Value drovik_optimal_base_unit_entry(Context& c, const Args& a) {
  return drovik_optimal_base_unit(c.host, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// The exact entry points tell the host how far they have come, where its
// table takes progress reports: a large case takes seconds.
constexpr char kExactTask[] = "working out the exact probability";

Value drovik_exact_percentage_entry(Context& c, const Args& a) {
  return exact_percentage(c.host, a[0], a[1], a[2], a[3], progress_to_host(c.link, kExactTask)).percentage;
}

// The exact computation with what it took: for hosts that show the work.
Value drovik_exact_analysis_entry(Context& c, const Args& a) {
  return exact_analysis_value(exact_percentage(c.host, a[0], a[1], a[2], a[3], progress_to_host(c.link, kExactTask)));
}

// The same figures for the strategy as the live run plays it.
Value drovik_exact_live_analysis_entry(Context& c, const Args& a) {
  return exact_analysis_value(
      exact_live_percentage(c.host, a[0], a[1], a[2], a[3], progress_to_host(c.link, kExactTask)));
}

const std::vector<orbisk::EntryPoint<Context>>& entry_points() {
  static const std::vector<orbisk::EntryPoint<Context>> table = {
      {"get_numbers", {"dozen"}, Binding::kPositionOnly, &get_numbers_entry},
      {"generate_sequence", {"up_to_level"}, Binding::kPositionOnly, &generate_sequence_entry},
      {"bet_amount_per_level", {"base_unit", "level"}, Binding::kPositionOrName, &bet_amount_per_level_entry},
      {"profit_per_level", {"base_unit", "level"}, Binding::kPositionOrName, &profit_per_level_entry},
      {"nearest_level", {"base_unit", "diff"}, Binding::kPositionOrName, &nearest_level_entry},
      {"randomize_numbers", {"first_dozen_bet", "second_dozen_bet"}, Binding::kPositionOrName,
       &randomize_numbers_entry},
      {"read_data_from_file", {"file_path"}, Binding::kPositionOnly, &read_data_from_file_entry},
      {"process_data", {"data"}, Binding::kPositionOnly, &process_data_entry},
      {"Drovik_Strategy",
       {"casino", "table", "currency", "base_unit", "initial_balance", "goal", "max_loss", "number", "to_addr",
        "version", "liveStats"},
       Binding::kPositionOrName, &drovik_strategy_entry},
      {"Drovik_Simulator", {"base_unit", "initial_balance", "goal", "max_loss"}, Binding::kPositionOrName,
       &drovik_simulator_entry},
      {"Drovik_Percentage", {"base_unit", "initial_balance", "goal", "max_loss", "quiet"}, Binding::kPositionOrName,
       &drovik_percentage_entry},
      {"Drovik_Optimal_Base_Unit", {"casino", "table", "currency", "initial_balance", "goal", "max_loss"},
       Binding::kPositionOrName, &drovik_optimal_base_unit_entry},
      {"Drovik_Exact_Percentage", {"base_unit", "initial_balance", "goal", "max_loss"}, Binding::kPositionOrName,
       &drovik_exact_percentage_entry},
      {"Drovik_Exact_Analysis", {"base_unit", "initial_balance", "goal", "max_loss"}, Binding::kPositionOrName,
       &drovik_exact_analysis_entry},
      {"Drovik_Exact_Live_Analysis", {"base_unit", "initial_balance", "goal", "max_loss"}, Binding::kPositionOrName,
       &drovik_exact_live_analysis_entry},
  };
  return table;
}

// The load steps, in order: the host's main module, the clock, the
// calendar, the operating system and the JSON reader (both part of this
// library), Percentages, Live_Graph, the screen, the random source, and the
// operations asked by name (where the host's table lists what it offers);
// only then are the entry points registered.
void load(const orbisk_host* host, orbisk_plugin* out) {
  orbisk::check_host_version(host);
  orbisk::require_module(host, ORBISK_MODULE_ORBISK, "Orbisk");
  orbisk::require_module(host, ORBISK_MODULE_CLOCK, "clock");
  orbisk::require_module(host, ORBISK_MODULE_CALENDAR, "calendar");
  orbisk::require_module(host, ORBISK_MODULE_PERCENTAGES, "Percentages");
  orbisk::require_module(host, ORBISK_MODULE_LIVE_GRAPH, "Live_Graph");
  orbisk::require_module(host, ORBISK_MODULE_SCREEN, "screen");
  orbisk::require_module(host, ORBISK_MODULE_RANDOM, "random source");
  orbisk::require_operations(host, SdkHostServices::operations_used());
  orbisk::export_plugin(
      host, std::make_unique<orbisk::EntryTable<Context>>("Drovik", std::make_unique<Context>(host), entry_points()),
      out);
}

}  // namespace
}  // namespace drovik

extern "C" ORBISK_EXPORT int orbisk_plugin_load(const orbisk_host* host, orbisk_plugin* out,
                                                orbisk_reply* error) {
  return orbisk::guard_load(error, [&] { drovik::load(host, out); });
}
