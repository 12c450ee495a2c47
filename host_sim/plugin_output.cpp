#include "plugin_output.h"

#include <fcntl.h>

#include <cstdio>
#include <iostream>
#include <mutex>

#include "print.h"

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define open _open
#define O_WRONLY _O_WRONLY
constexpr const char* kNullDevice = "NUL";
#else
#include <unistd.h>
constexpr const char* kNullDevice = "/dev/null";
#endif

namespace orbisk_sim {
namespace {

constexpr int kStdout = 1, kStderr = 2;

struct Routing {
  std::mutex mutex;      // the host may run plug-ins on several threads at once
  int real_stdout = -1;  // a private duplicate of the real standard output
  int plugin_fd = -1;    // the plug-ins' target; -1 while routing is off
  bool own_plugin_fd = false;
  int plugin_turns = 0;  // threads now running plug-in code
  OutputOwner pointed_at = OutputOwner::kHost;  // whose target descriptor 1 is
};

// Who has standard output on this thread.
thread_local OutputOwner t_owner = OutputOwner::kHost;

Routing& routing() {
  static Routing r;
  return r;
}

void point_stdout_at(int fd) {
  std::cout.flush();
  flush_output(stdout);
  dup2(fd, kStdout);
}

// Points descriptor 1 at the plug-ins' target while any thread runs plug-in
// code, else at the real standard output.
void follow_turns(Routing& r) {
  OutputOwner wanted = r.plugin_turns > 0 ? OutputOwner::kPlugin : OutputOwner::kHost;
  if (r.plugin_fd < 0 || wanted == r.pointed_at) return;
  point_stdout_at(wanted == OutputOwner::kPlugin ? r.plugin_fd : r.real_stdout);
  r.pointed_at = wanted;
}

void drop_plugin_fd(Routing& r) {
  if (r.own_plugin_fd) close(r.plugin_fd);
  r.plugin_fd = -1;
  r.own_plugin_fd = false;
}

}  // namespace

bool route_plugin_output(PluginOutput target) {
  hand_output_to(OutputOwner::kHost);
  Routing& r = routing();
  std::lock_guard lock(r.mutex);
  if (r.pointed_at != OutputOwner::kHost && r.real_stdout >= 0) point_stdout_at(r.real_stdout);
  r.pointed_at = OutputOwner::kHost;
  drop_plugin_fd(r);
  if (target == PluginOutput::kStandardOutput) return true;
  if (r.real_stdout < 0) r.real_stdout = dup(kStdout);
  if (r.real_stdout < 0) return false;  // no standard output to keep clean
  if (target == PluginOutput::kStandardError) {
    r.plugin_fd = kStderr;
  } else {
    r.plugin_fd = open(kNullDevice, O_WRONLY);
    r.own_plugin_fd = r.plugin_fd >= 0;
  }
  if (r.plugin_fd < 0) return false;
  follow_turns(r);
  return true;
}

OutputOwner hand_output_to(OutputOwner owner) {
  OutputOwner previous = t_owner;
  if (owner == previous) return previous;
  t_owner = owner;
  Routing& r = routing();
  std::lock_guard lock(r.mutex);
  r.plugin_turns += owner == OutputOwner::kPlugin ? 1 : -1;
  follow_turns(r);
  return previous;
}

}  // namespace orbisk_sim
