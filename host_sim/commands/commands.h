// The commands of orbisk-sim, one row each: each adds its subcommand to the
// command line and, when chosen, sets the function that runs it.
#ifndef ORBISK_SIM_COMMANDS_H_
#define ORBISK_SIM_COMMANDS_H_

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "options.h"

namespace orbisk_sim {

// The chosen command, run after the whole command line has been parsed.
using Runner = std::function<int()>;

using AddCommand = void (*)(CLI::App& app, HostOptions& options, Runner& runner);

// Parses the host options among `args` (the raw arguments of a command
// such as call, after its NAME) into `options` and returns the other
// arguments in order; everything after "--" is left as it stands. Throws
// CLI::ParseError for an option that is not a host option or a bad value,
// CLI::CallForHelp for -h or --help.
std::vector<std::string> take_host_options(const std::vector<std::string>& args, HostOptions& options);

void add_call_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_live_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_analysis_commands(CLI::App& app, HostOptions& options, Runner& runner);
void add_install_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_history_command(CLI::App& app, HostOptions& options, Runner& runner);
void add_form_command(CLI::App& app, HostOptions& options, Runner& runner);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_COMMANDS_H_
