#include "support/run_command.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace drovik::test {
namespace {

#ifndef _WIN32

// This process's environment with `env` applied (NAME=VALUE sets NAME, an
// empty VALUE unsets it). Made before the fork: a child of a process with
// other threads may not allocate, as another thread may have held the
// allocator's lock at the fork.
std::vector<std::string> child_environment(const std::vector<std::string>& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) out.emplace_back(*e);
  for (const std::string& change : env) {
    const std::size_t eq = change.find('=');
    const std::string prefix = change.substr(0, eq) + "=";
    std::erase_if(out, [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; });
    if (eq != std::string::npos && eq + 1 < change.size()) out.push_back(change);
  }
  return out;
}

// The null-terminated pointers into `texts` that execve takes.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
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
  std::vector<std::string> arg_texts{program}, env_texts = child_environment(env);
  arg_texts.insert(arg_texts.end(), args.begin(), args.end());
  std::vector<char*> argv = c_strings(arg_texts), envp = c_strings(env_texts);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    execve(program.c_str(), argv.data(), envp.data());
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

#else  // _WIN32: CreateProcess with pipes, read while the child runs.

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// `arg` quoted so that the C runtime's split of the command line gives it
// back unchanged: backslashes count only before a quote.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    for (; i < arg.size() && arg[i] == L'\\'; ++i) ++backslashes;
    if (i == arg.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    out.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    out += arg[i];
  }
  return out + L"\"";
}

struct NoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return ::_wcsicmp(a.c_str(), b.c_str()) < 0; }
};

// This process's environment with `env` applied, as the block CreateProcess
// takes: sorted, names without regard to case, each entry ended by a NUL.
std::wstring environment_block(const std::vector<std::string>& env) {
  std::map<std::wstring, std::wstring, NoCase> vars;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
    const std::wstring e(entry);
    const std::size_t eq = e.find(L'=', 1);  // names like "=C:" start with '='
    vars[e.substr(0, eq)] = eq == std::wstring::npos ? L"" : e.substr(eq + 1);
  }
  ::FreeEnvironmentStringsW(block);
  for (const std::string& e : env) {
    const std::size_t eq = e.find('=');
    const std::wstring name = widen(e.substr(0, eq)), value = eq == std::string::npos ? L"" : widen(e.substr(eq + 1));
    if (value.empty())
      vars.erase(name);
    else
      vars[name] = value;
  }
  std::wstring out;
  for (const auto& [name, value] : vars) out += name + L"=" + value + L'\0';
  return out + L'\0';
}

// Text as a program of this platform reads it in text mode: CR LF becomes LF.
std::string text_mode(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != '\r' || i + 1 >= bytes.size() || bytes[i + 1] != '\n') out += bytes[i];
  return out;
}

// Closes a handle when it goes out of scope.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  void close() {
    if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

// Moves what `pipe` holds now into `sink` without blocking. Returns false
// once the pipe has ended.
bool read_available(HANDLE pipe, std::string& sink) {
  DWORD available = 0;
  if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
  while (available > 0) {
    char buf[65536];
    DWORD n = 0;
    if (!::ReadFile(pipe, buf, std::min<DWORD>(available, sizeof buf), &n, nullptr) || n == 0) return false;
    sink.append(buf, n);
    available -= n;
  }
  return true;
}

// Reads both pipes until the child has exited (not until the pipes end:
// under wine a child ended by TerminateProcess can leave them open). With
// `until`, ends the child once either output holds it or `deadline` has
// passed, and returns whether it was still running then.
bool drain(HANDLE child, HANDLE out_pipe, HANDLE err_pipe, std::string& out, std::string& err,
           const std::string* until, std::chrono::steady_clock::time_point deadline) {
  bool stopped = false;
  for (;;) {
    const bool exited = ::WaitForSingleObject(child, 2) == WAIT_OBJECT_0;
    read_available(out_pipe, out);
    read_available(err_pipe, err);
    if (exited) return stopped;
    const bool seen = until && (out.find(*until) != std::string::npos || err.find(*until) != std::string::npos);
    if (until && !stopped && (seen || std::chrono::steady_clock::now() >= deadline))
      stopped = ::TerminateProcess(child, 1) != 0;  // Windows has no SIGTERM to send
  }
}

StoppedResult run_command_until(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string* until, double seconds) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&out_read.h, &out_write.h, &inherit, 0) || !::CreatePipe(&err_read.h, &err_write.h, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  Handle null_in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr));

  std::wstring command_line = quoted(widen(program));
  for (const std::string& a : args) command_line += L" " + quoted(widen(a));
  std::wstring environment = environment_block(env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in.h;
  startup.hStdOutput = out_write.h;
  startup.hStdError = err_write.h;
  PROCESS_INFORMATION process{};
  // Without a console of its own: a console host for the child would hold
  // on to our standard handles, and outlive a child that is terminated.
  const bool started = ::CreateProcessW(widen(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(), nullptr,
                                        &startup, &process);
  const DWORD why = ::GetLastError();
  out_write.close();  // the child holds its own copies
  err_write.close();
  StoppedResult result;
  if (!started) {
    result.status = 127;
    result.err = "cannot run " + program + ": CreateProcess failed with error " + std::to_string(why) + "\n";
    return result;
  }
  Handle child(process.hProcess), thread(process.hThread);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  std::string out, err;
  result.stopped = drain(child.h, out_read.h, err_read.h, out, err, until, deadline);
  DWORD code = 0;
  result.status = ::GetExitCodeProcess(child.h, &code) ? static_cast<int>(code) : -1;
  result.out = text_mode(out);
  result.err = text_mode(err);
  return result;
}

#endif  // _WIN32

}  // namespace

CommandResult run_command(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
  return run_command_until(program, args, env, nullptr, 0);
}

StoppedResult run_command_until(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& until, double seconds) {
  return run_command_until(program, args, env, &until, seconds);
}

std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
    } else if (c == ' ') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote) throw std::invalid_argument("an unclosed quote in: " + line);
  if (in_word) words.push_back(word);
  return words;
}

CommandResult run_sim(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return run_command(ORBISK_TEST_SIM, args, env);
}

}  // namespace drovik::test
