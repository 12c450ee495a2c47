// Runs orbisk-sim (or any program) as a user would, for end-to-end tests.
#ifndef DROVIK_TESTS_SUPPORT_RUN_COMMAND_H_
#define DROVIK_TESTS_SUPPORT_RUN_COMMAND_H_

#include <string>
#include <vector>

namespace drovik::test {

struct CommandResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs `program` with `args`, standard input empty, and returns its exit
// status and everything it wrote. `env` entries ("NAME=value") are added to
// the environment; "NAME=" with nothing after it removes NAME. On Windows
// the output is read as text, as the C runtime's text mode reads it: each
// CR LF comes back as LF.
CommandResult run_command(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {});

// run_command for a program that does not end by itself (a server): once
// `until` appears in what it wrote, or `seconds` have passed, it is sent
// SIGTERM (on Windows, terminated) and the rest of its output is read.
// `stopped` says whether it was still running then.
struct StoppedResult : CommandResult {
  bool stopped = false;
};
StoppedResult run_command_until(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& until, double seconds);

// The words of a command line as a shell splits them: at spaces, except
// inside double or single quotes, which are dropped. The examples of the
// README and the help texts use no other shell syntax, so the tests run
// them without a shell, on every platform.
std::vector<std::string> shell_words(const std::string& line);

// run_command on the orbisk-sim of the build tree.
CommandResult run_sim(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_RUN_COMMAND_H_
