#include "plugin_output.h"

#include <fcntl.h>

#include <cstdio>
#include <iostream>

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
  int real_stdout = -1;  // a private duplicate of the real standard output
  int plugin_fd = -1;    // the plug-ins' target; -1 while routing is off
  bool own_plugin_fd = false;
  OutputOwner owner = OutputOwner::kHost;
};

Routing& routing() {
  static Routing r;
  return r;
}

void point_stdout_at(int fd) {
  std::cout.flush();
  std::fflush(stdout);
  dup2(fd, kStdout);
}

void drop_plugin_fd(Routing& r) {
  if (r.own_plugin_fd) close(r.plugin_fd);
  r.plugin_fd = -1;
  r.own_plugin_fd = false;
}

}  // namespace

bool route_plugin_output(PluginOutput target) {
  Routing& r = routing();
  hand_output_to(OutputOwner::kHost);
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
  return r.plugin_fd >= 0;
}

OutputOwner hand_output_to(OutputOwner owner) {
  Routing& r = routing();
  OutputOwner previous = r.owner;
  if (r.plugin_fd < 0 || owner == previous) return previous;
  point_stdout_at(owner == OutputOwner::kPlugin ? r.plugin_fd : r.real_stdout);
  r.owner = owner;
  return previous;
}

}  // namespace orbisk_sim
