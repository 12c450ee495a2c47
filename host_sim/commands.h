// The commands of orbisk-sim, one row each: each adds its subcommand to the
// command line and, when chosen, sets the function that runs it.
#ifndef ORBISK_SIM_COMMANDS_H_
#define ORBISK_SIM_COMMANDS_H_

#include <functional>

#include <CLI/CLI.hpp>

#include "options.h"

namespace orbisk_sim {

// The chosen command, run after the whole command line has been parsed.
using Runner = std::function<int()>;

using AddCommand = void (*)(CLI::App& app, HostOptions& options, Runner& runner);

void add_call_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_live_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_analysis_commands(CLI::App& app, HostOptions& options, Runner& runner);
void add_install_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_form_command(CLI::App& app, HostOptions& options, Runner& runner);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_COMMANDS_H_
