// Every operation a host answers for the plug-ins that ship with this SDK,
// in one table: where it lives, how it crosses, what it takes and gives,
// and which entry points call it. The names are plugin_abi.h's ORBISK_OP_*;
// docs/host-operations.md is this table in words (a test compares them).
#ifndef ORBISK_HOST_OPERATIONS_H_
#define ORBISK_HOST_OPERATIONS_H_

#include <span>
#include <string>
#include <string_view>

#include "orbisk/plugin_abi.h"

namespace orbisk {

// What an operation does to the world, for a check that may call it.
enum class Effect {
  kNone,   // only answers (the clock, the limits, the chip map, ...)
  kTable,  // reads or acts on the casino table on the screen
  kFiles,  // writes the player's history, balances or e-mail
  kShows,  // shows something: a window, the progress
};

struct HostOperation {
  const char* module;     // "Orbisk", "Percentages", "LiveGraph", "clock", ...
  const char* name;       // as the host is asked for it
  const char* member;     // the orbisk_host member that carries the call
  const char* arguments;  // in order
  const char* result;     // what the caller relies on
  Effect effect;
  const char* callers;  // the entry points that call it
  // Whether it travels by name (through orbisk_call or graph_call), and so
  // is listed in orbisk_host.operations by a host that offers it.
  bool by_name() const { return std::string_view(member) == "orbisk_call" || std::string_view(member) == "graph_call"; }
  // "Orbisk.click_at": the form orbisk_host.operations lists it in.
  std::string qualified_name() const { return std::string(module) + "." + name; }
};

namespace detail {
inline constexpr const char kLive[] = "Drovik_Strategy";
inline constexpr const char kSimulated[] = "Drovik_Simulator, Drovik_Percentage, Drovik_Optimal_Base_Unit";
inline constexpr const char kLimits[] =
    "Drovik_Strategy, Drovik_Simulator, Drovik_Percentage, Drovik_Optimal_Base_Unit, Drovik_Exact_Percentage, "
    "Drovik_Exact_Analysis, Drovik_Exact_Live_Analysis";
inline constexpr const char kCasinoTable[] = "casino, table";
inline constexpr const char kTableBalanceVersion[] = "casino, table, initial_balance, version";
}  // namespace detail

inline constexpr HostOperation kHostOperations[] = {
    {"Orbisk", "max_bets", "max_bets", detail::kCasinoTable,
     "at least six limits: element 0 the largest straight-up stake, element 5 the largest dozen stake", Effect::kNone,
     detail::kLimits},
    {"Orbisk", ORBISK_OP_IS_LIGHT, "orbisk_call", detail::kCasinoTable, "truth value: the table is in its light state",
     Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_MUTE, "orbisk_call", detail::kCasinoTable, "none (mutes the table)", Effect::kTable,
     detail::kLive},
    {"Orbisk", ORBISK_OP_SPEAK_MESSAGE, "orbisk_call", "none", "none (speaks the host's prompt)", Effect::kTable,
     detail::kLive},
    {"Orbisk", ORBISK_OP_CAN_I_BET, "orbisk_call", detail::kCasinoTable, "truth value: the betting window is open",
     Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_BET_TIME_CLOSED, "orbisk_call", detail::kCasinoTable,
     "truth value: betting has closed for the spin", Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_RESULT_CHECK, "orbisk_call", "casino, table, 1", "the winning number, a whole number 0 to 36",
     Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_CLICK_AT, "orbisk_call", "x, y (pixels)", "none (one click at that screen point)",
     Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_FIND_BEST_COMBINATION, "orbisk_call", "casino, table, currency, amount, version",
     "the chips for the amount: a list of [chip value, count] pairs in the map's own order", Effect::kNone,
     detail::kLive},
    {"Orbisk", ORBISK_OP_CLICK_AT_BASE_UNIT, "orbisk_call",
     "casino, table, currency, chip value, balance, initial_balance, version", "none (selects that chip)",
     Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_CLICK_ON_TWELVE, "orbisk_call", "casino, table, dozen (1 to 3)",
     "none (one chip on that dozen)", Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_CLICK_ON_NUMBER, "orbisk_call", "casino, table, number (0 to 36)",
     "none (one chip on that number)", Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_CLICK_AT_REPEAT, "orbisk_call", detail::kTableBalanceVersion,
     "none (presses the table's repeat-last-bet control)", Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_CLICK_AT_DOUBLE, "orbisk_call", detail::kTableBalanceVersion,
     "none (presses the table's double-all-bets control)", Effect::kTable, detail::kLive},
    {"Orbisk", ORBISK_OP_FORMAT_TIME, "orbisk_call", "whole seconds", "a text for the run's duration", Effect::kNone,
     detail::kLive},
    {"Orbisk", ORBISK_OP_SAVE_BALANCE, "orbisk_call", "one list", "none (stores the list)", Effect::kFiles,
     detail::kLive},
    {"Orbisk", ORBISK_OP_SAVE_DATA, "orbisk_call", "one 9-entry list", "none (appends the run to the history)",
     Effect::kFiles, detail::kLive},
    {"Orbisk", ORBISK_OP_SEND_EMAIL, "orbisk_call", "11 values, and the named argument " ORBISK_ARG_FROM_ADDR,
     "none (sends the run's summary)", Effect::kFiles, detail::kLive},
    {"Orbisk", ORBISK_OP_GET_BASE_UNITS, "orbisk_call", "casino, table, currency",
     "the candidate base units, an ordered list", Effect::kNone, "Drovik_Optimal_Base_Unit"},
    {"Percentages", "spin_wheel", "spin_wheel", "none", "one wheel outcome, a whole number 0 to 36", Effect::kNone,
     detail::kSimulated},
    {"Live_Graph", "LiveGraph", "live_graph_new", "title, series name, icon path, initial balance", "a graph window",
     Effect::kShows, detail::kLive},
    {ORBISK_MODULE_NAME_LIVE_GRAPH, ORBISK_GRAPH_OP_UPDATE_GRAPH, "graph_call",
     "series name, spin list, balance list, stake", "none (redraws the curve)", Effect::kShows, detail::kLive},
    {ORBISK_MODULE_NAME_LIVE_GRAPH, ORBISK_GRAPH_OP_KEEP_ALIVE, "graph_call", "none",
     "none (the window handles its pending events)", Effect::kShows, detail::kLive},
    {ORBISK_MODULE_NAME_LIVE_GRAPH, ORBISK_GRAPH_OP_RUN, "graph_call", "none",
     "none (the window has the thread until the host ends it)", Effect::kShows, detail::kLive},
    {"screen", "screen_size", "screen_size", "none", "the primary screen's size, [width, height]", Effect::kNone,
     detail::kLive},
    {"clock", "now", "now", "none", "the wall clock, seconds", Effect::kNone, detail::kLive},
    {"clock", "sleep", "sleep", "seconds", "none (returns after that long)", Effect::kNone, detail::kLive},
    {"calendar", "today", "today", "none", "today's local date: year, month, day", Effect::kNone, detail::kLive},
    {"random source", "random_below", "random_below", "n (above 0)", "a uniform whole number from 0 to n - 1",
     Effect::kNone, "randomize_numbers, Drovik_Strategy"},
    {"bundle", "bundle_dir", "bundle_dir", "none", "the bundle folder the host runs from, a text, or null",
     Effect::kNone, "Add_strategy_Drovik (its load)"},
    {"progress", "progress", "progress", "share done (0 to 1), task text", "none (the host may show it)",
     Effect::kShows, "Drovik_Exact_Percentage, Drovik_Exact_Analysis, Drovik_Exact_Live_Analysis (where offered)"},
};

// The operation called `qualified` ("Orbisk.click_at"), or null.
inline const HostOperation* find_host_operation(std::string_view qualified) {
  for (const HostOperation& op : kHostOperations)
    if (op.qualified_name() == qualified) return &op;
  return nullptr;
}

}  // namespace orbisk

#endif  // ORBISK_HOST_OPERATIONS_H_
