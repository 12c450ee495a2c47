// The help texts of orbisk-sim's commands, in one layout for all of them:
// plain option names with a placeholder for their value (--seed N), each
// default as "(default: ...)", descriptions wrapped to the terminal's usual
// width, and no parser notation.
#ifndef ORBISK_SIM_HELP_FORMAT_H_
#define ORBISK_SIM_HELP_FORMAT_H_

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

namespace orbisk_sim {

// The formatter every command shares; set it on the top-level app before
// the commands are added, and they inherit it.
std::shared_ptr<CLI::FormatterBase> make_help_formatter();

// The usage line of `app` as its help shows it, after "Usage: "; `name`
// is the command as typed ("orbisk-sim live").
std::string usage_line(const CLI::App& app, const std::string& name);

// Whether the option takes a value (--seed N), not a flag (--quiet).
bool takes_value(const CLI::Option& opt);

// Replaces the usage line that the formatter derives for `cmd` (for a
// command that takes its arguments raw), e.g. "call [--plugin P] NAME [ARG ...]".
// REQUIRES: cmd uses the formatter of make_help_formatter().
void set_usage(CLI::App& cmd, std::string usage);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_HELP_FORMAT_H_
