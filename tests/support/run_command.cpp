#include "support/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace drovik::testing {
namespace {

void apply_env(const std::vector<std::string>& env) {
  for (const std::string& e : env) {
    std::size_t eq = e.find('=');
    std::string name = e.substr(0, eq), value = eq == std::string::npos ? "" : e.substr(eq + 1);
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
}

// Reads both pipes to their ends without letting either fill up. With
// `until`, stops early (returning true) once either output holds it or
// `deadline` has passed.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err, const std::string* until = nullptr,
           std::chrono::steady_clock::time_point deadline = {}) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    int wait_ms = -1;
    if (until) {
      if (out.find(*until) != std::string::npos || err.find(*until) != std::string::npos) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      wait_ms = static_cast<int>(left.count());
    }
    if (poll(fds, 2, wait_ms) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  return false;
}

StoppedResult run_command_until(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string* until, double seconds) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    apply_env(env);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  StoppedResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(seconds));
  if (drain(out_pipe[0], err_pipe[0], result.out, result.err, until, deadline)) {
    result.stopped = kill(pid, SIGTERM) == 0;
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

}  // namespace

CommandResult run_command(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
  return run_command_until(program, args, env, nullptr, 0);
}

StoppedResult run_command_until(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& until, double seconds) {
  return run_command_until(program, args, env, &until, seconds);
}

CommandResult run_sim(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return run_command(ORBISK_TEST_SIM, args, env);
}

}  // namespace drovik::testing
