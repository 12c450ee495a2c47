// orbisk-sim's results reach their reader, or it says they did not: a result
// written to /dev/full, to a closed standard output or to a full disk is an
// error with exit status 1; a reader that went away ends it quietly.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/faults.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it
  std::string err;  // what it wrote to standard error
};

// Runs orbisk-sim with `args`, its standard output given by `set_stdout` in
// the child (a descriptor to put on 1, or -1 to close it), and its standard
// error read through a pipe.
Outcome run_with_stdout(const std::vector<std::string>& args, int stdout_fd, int stderr_fd = -2) {
  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    if (stdout_fd >= 0)
      ::dup2(stdout_fd, 1);
    else
      ::close(1);
    ::dup2(stderr_fd >= 0 ? stderr_fd : err_pipe[1], 2);
    ::close(err_pipe[0]);
    std::vector<char*> argv{const_cast<char*>(ORBISK_TEST_SIM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ORBISK_TEST_SIM, argv.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err_pipe[0], buffer, sizeof buffer)) > 0;)
    outcome.err.append(buffer, static_cast<std::size_t>(n));
  ::close(err_pipe[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
  return outcome;
}

// Commands whose whole result is a short text, and one whose result is
// longer than the stream's buffer (it fails while the command runs).
const std::vector<std::vector<std::string>>& commands() {
  static const std::vector<std::vector<std::string>> list = {
      {"call", "bet_amount_per_level", "1", "2"},
      {"exact", "1", "100", "10", "100"},
      {"--wheel", "0", "live", "--goal", "200", "--no-graph"},
      {"help"},
  };
  return list;
}

std::string words(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  return line;
}

class OrbiskSimOutput : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("orbisk-output-"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> in_data_dir(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", dir_.string()});
    return args;
  }
  fs::path dir_;
};

TEST_F(OrbiskSimOutput, AResultWrittenToAFullDeviceIsAnError) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const auto& args : commands()) {
    const Outcome o = run_with_stdout(in_data_dir(args), full);
    EXPECT_EQ(o.status, 1) << words(args);
    EXPECT_TRUE(o.err.ends_with("orbisk-sim: cannot write the result: No space left on device\n"))
        << words(args) << ": " << o.err;
  }
  ::close(full);
}

TEST_F(OrbiskSimOutput, AClosedStandardOutputIsAnError) {
  for (const auto& args : commands()) {
    const Outcome o = run_with_stdout(in_data_dir(args), -1);
    EXPECT_EQ(o.status, 1) << words(args);
    EXPECT_TRUE(o.err.ends_with("orbisk-sim: cannot write the result: Bad file descriptor\n"))
        << words(args) << ": " << o.err;
  }
}

TEST_F(OrbiskSimOutput, AResultRedirectedToAFullDiskIsAnError) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  SmallDisk disk(2 * page);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  { std::ofstream(disk.path() / "filler", std::ios::binary) << std::string(4 * page, 'x'); }
  for (const auto& args : commands()) {
    const int out = ::open((disk.path() / "result.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    const Outcome o = run_with_stdout(in_data_dir(args), out);
    ::close(out);
    EXPECT_EQ(o.status, 1) << words(args);
    EXPECT_TRUE(o.err.ends_with("orbisk-sim: cannot write the result: No space left on device\n"))
        << words(args) << ": " << o.err;
  }
}

// A reader that went away ends the program as it always did: by the signal
// of the broken pipe, with nothing on standard error.
TEST_F(OrbiskSimOutput, ABrokenPipeEndsQuietly) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[0]);
  const Outcome o = run_with_stdout(in_data_dir({"help"}), pipe_fds[1]);
  ::close(pipe_fds[1]);
  EXPECT_EQ(o.signal, SIGPIPE);
  EXPECT_EQ(o.err, "");
}

// A failure that can no longer be told (standard error is full too) still
// makes the exit status 1.
TEST_F(OrbiskSimOutput, AFailedWriteToStandardErrorMakesTheStatusOne) {
  const int full = ::open("/dev/full", O_WRONLY);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(full, 0);
  ASSERT_GE(null_fd, 0);
  EXPECT_EQ(run_with_stdout(in_data_dir({"call", "bet_amount_per_level", "1", "2"}), full, full).status, 1);
  EXPECT_EQ(run_with_stdout(in_data_dir({"call", "bet_amount_per_level", "1", "2"}), null_fd, full).status, 0)
      << "nothing was written to standard error";
  EXPECT_EQ(run_with_stdout(in_data_dir({"call", "no_such_entry_point"}), null_fd, full).status, 1);
  ::close(full);
  ::close(null_fd);
}

}  // namespace
}  // namespace drovik::test

#else

TEST(PosixOnly, ResultsThatDoNotReachTheirReader) {
  GTEST_SKIP() << "/dev/full, a closed standard output and a full tmpfs need Linux";
}

#endif  // _WIN32
