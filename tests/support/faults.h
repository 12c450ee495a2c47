// Faults for tests, made to happen for real: a full disk as a small tmpfs
// (needs root, as CI has; tests skip without it) or as a file size limit on
// a child process (RLIMIT_FSIZE: a write past it fails with EFBIG, "File
// too large", and no root is needed); writers in parallel processes.
#ifndef DROVIK_TESTS_SUPPORT_FAULTS_H_
#define DROVIK_TESTS_SUPPORT_FAULTS_H_

#ifndef _WIN32

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/portable.h"

namespace drovik::test {

// A tmpfs of `bytes` (rounded up to whole pages by the kernel) mounted on
// a fresh folder, unmounted and removed when dropped.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) : path_(make_temp_dir("small-disk-")) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
      mounted_ = true;
    else
      why_not_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Why the disk could not be mounted, for GTEST_SKIP.
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_not_;
};

struct ChildResult {
  int status = -1;      // what body returned, or -1 when the child died
  std::string report;   // what body put into its report
};

// Runs `body` in a child process whose files cannot grow beyond `limit`
// bytes, and returns its result and its report (sent back through a pipe,
// which the limit does not touch).
inline ChildResult run_with_file_size_limit(std::size_t limit, const std::function<int(std::string&)>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    int status = 120;
    std::string report;
    if (::setrlimit(RLIMIT_FSIZE, &rl) == 0) {
      try {
        status = body(report);
      } catch (const std::exception& e) {
        report += std::string("uncaught: ") + e.what();
        status = 121;
      }
    }
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(pipe_fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    result.report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

// Runs `body(i)` for i = 0 .. n-1, each in a process of its own, all at
// once, and returns how many of them did not return 0 (a child that died
// or threw counts too).
inline int run_in_processes(int n, const std::function<int(int)>& body) {
  std::vector<pid_t> children;
  for (int i = 0; i < n; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 1;
      try {
        status = body(i);
      } catch (...) {
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  int failed = 0;
  for (pid_t pid : children) {
    int wstatus = 0;
    if (pid < 0 || ::waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) ++failed;
  }
  return failed;
}

}  // namespace drovik::test

#endif  // _WIN32

#endif  // DROVIK_TESTS_SUPPORT_FAULTS_H_
