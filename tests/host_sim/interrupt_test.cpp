// A live run stopped by its player (interrupt.h): the table's next
// operation fails with an "interrupted" host error, the host records what
// was played, and the program ends as an interrupted one does; a second
// signal ends it at once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orbisk/value.h"
#include "support/portable.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;
using orbisk::Value;

// orbisk-sim in a child process whose standard output is a pipe that is
// not read until drain(): once the pipe is full, the run is held in the
// middle, in a write of its spin lines, where a signal can reach it.
class HeldRun {
 public:
  static constexpr int kPipeBytes = 16384;

  explicit HeldRun(const std::vector<std::string>& args) {
    if (::pipe(out_) != 0 || ::pipe(err_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out_[1], 1);
      ::dup2(err_[1], 2);
      ::close(out_[0]);
      ::close(err_[0]);
      std::vector<char*> argv{const_cast<char*>(ORBISK_TEST_SIM)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(ORBISK_TEST_SIM, argv.data());
      ::_exit(127);
    }
    ::close(out_[1]);
    ::close(err_[1]);
    // A small pipe fills after a few hundred spins, so that a slow build
    // (the sanitizers, a loaded machine) gets there soon as well.
    ::fcntl(out_[0], F_SETPIPE_SZ, kPipeBytes);
  }
  ~HeldRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_[0]);
    ::close(err_[0]);
  }

  // Waits until the child's output has filled the pipe (it then stands
  // still in a write); false when the child ended first, or after a minute.
  bool held() {
    const int capacity = ::fcntl(out_[0], F_GETPIPE_SZ);
    for (int i = 0; i < 6000; ++i) {
      int waiting = 0;
      ::ioctl(out_[0], FIONREAD, &waiting);
      if (waiting >= capacity - 256) return true;
      if (!still_running()) {
        ended_ = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  bool still_running() { return ::waitpid(pid_, &wstatus_, WNOHANG) == 0; }
  // Reads all of the output and waits for the end of the child.
  void drain() {
    char buffer[4096];
    for (ssize_t n; (n = ::read(out_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    for (ssize_t n; (n = ::read(err_[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
    if (!ended_) ::waitpid(pid_, &wstatus_, 0);
    ended_ = true;
  }
  // What the child wrote to standard error, once it has ended.
  std::string end_text() {
    drain();
    return err.empty() ? "(nothing on standard error)" : err;
  }
  int status() const { return WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : -1; }
  int killed_by() const { return WIFSIGNALED(wstatus_) ? WTERMSIG(wstatus_) : 0; }

  std::string out, err;

 private:
  int out_[2] = {-1, -1}, err_[2] = {-1, -1};
  pid_t pid_ = -1;
  int wstatus_ = 0;
  bool ended_ = false;
};

std::string last_line(const std::string& text) {
  std::string line, last;
  std::istringstream in(text);
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LiveInterrupt : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("orbisk-interrupt-"); }
  void TearDown() override { fs::remove_all(dir_); }
  // A run of 3000 scripted spins, each a 1 (a number of the KEX list),
  // towards a goal it cannot reach in them: about 200 KB of spin lines.
  std::vector<std::string> long_run() const {
    std::string wheel = "1";
    for (int i = 1; i < 3000; ++i) wheel += ",1";
    return {"--data-dir", dir_.string(), "--wheel", wheel,     "live",          "--no-graph", "--goal",
            "1000000000", "--balance",   "1000000",   "--max-loss", "1000000"};
  }
  fs::path dir_;
};

struct SignalCase {
  int sig;
  int status;
  std::string name;
};

class LiveInterruptBy : public LiveInterrupt, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(LiveInterruptBy, TheRunEndsWithTheErrorAndItsHistoryLineIsMarkedInterrupted) {
  const SignalCase& c = GetParam();
  HeldRun run(long_run());
  ASSERT_TRUE(run.held()) << "the run never filled its output: " << run.end_text();
  run.signal(c.sig);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(run.still_running()) << "the first signal must not end the run before its table says so";
  run.drain();
  EXPECT_EQ(run.killed_by(), 0);
  EXPECT_EQ(run.status(), c.status) << run.err;
  EXPECT_EQ(run.err, "host error: interrupted by " + c.name + "\n");

  const Value entry = orbisk::from_json_text(last_line(read_all(dir_ / "history.jsonl")));
  EXPECT_EQ(entry["interrupted"], true);
  EXPECT_EQ(entry["outcome"], "Interrupted");
  EXPECT_TRUE(entry["record"].is_null());
  const std::size_t spins = entry["spins"].get<std::size_t>();
  EXPECT_GT(spins, 100u);
  EXPECT_LT(spins, 3000u);
  // The spin lines show the table's balance after each spin: the history
  // keeps the last one.
  const std::string spin_line = "spin " + std::to_string(spins) + ": ";
  const std::size_t at = run.out.find(spin_line);
  ASSERT_NE(at, std::string::npos) << last_line(run.out);
  const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
  EXPECT_EQ(line.substr(line.rfind(' ') + 1), orbisk::to_json_text(entry["final_balance"])) << line;
  EXPECT_EQ(last_line(run.out), "history: " + (dir_ / "history.jsonl").string() + " (run " +
                                    entry["run"].get<std::string>() + ", marked interrupted)");
  EXPECT_NE(run.out.find("outcome: interrupted by " + c.name + " after " + std::to_string(spins) + " spins"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveInterruptBy,
                         ::testing::Values(SignalCase{SIGINT, 130, "Ctrl-C (SIGINT)"},
                                           SignalCase{SIGTERM, 143, "SIGTERM"}),
                         [](const auto& param_info) { return param_info.param.sig == SIGINT ? "Sigint" : "Sigterm"; });

TEST_F(LiveInterrupt, ASecondCtrlCEndsTheProgramAtOnce) {
  HeldRun run(long_run());
  ASSERT_TRUE(run.held()) << "the run never filled its output: " << run.end_text();
  run.signal(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  run.signal(SIGINT);
  run.drain();
  EXPECT_EQ(run.killed_by(), SIGINT);
  // Whether the first signal's record was made before the second came is a
  // matter of timing (a slow build gets there); a finished run never is.
  if (fs::exists(dir_ / "history.jsonl")) {
    const Value entry = orbisk::from_json_text(last_line(read_all(dir_ / "history.jsonl")));
    EXPECT_EQ(entry["interrupted"], true);
  }
}

// With --real-time the table's windows are waited out for real: a signal
// does not wait for them to end.
TEST_F(LiveInterrupt, AWaitOfTheTableDoesNotHoldTheSignal) {
  const fs::path trace = dir_ / "trace.jsonl";
  HeldRun run({"--data-dir", dir_.string(), "--trace", trace.string(), "--real-time", "live", "--no-graph"});
  // The run has begun once it traces its first operation; the table's
  // betting window then keeps it waiting for seconds.
  for (int i = 0; i < 1000 && !(fs::exists(trace) && fs::file_size(trace) > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(trace) && fs::file_size(trace) > 0) << "the run did not start";
  const auto signalled = std::chrono::steady_clock::now();
  run.signal(SIGINT);
  run.drain();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
  EXPECT_EQ(run.status(), 130) << run.err;
  EXPECT_NE(run.out.find("outcome: interrupted by Ctrl-C (SIGINT) after 0 spins, table balance 100"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace drovik::test

#else

TEST(PosixOnly, LiveInterrupt) {
  GTEST_SKIP() << "signals sent to a live run: the Windows build catches Ctrl-C with SetConsoleCtrlHandler, which "
                  "needs a console to test";
}

#endif  // _WIN32
