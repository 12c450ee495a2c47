// The peak memory of one computation alone: the largest resident size
// (getrusage) of a child process forked to do it, so that what the
// benchmark already holds, and what earlier runs left, do not count.
#ifndef DROVIK_BENCH_PEAK_MEMORY_H_
#define DROVIK_BENCH_PEAK_MEMORY_H_

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orbisk/error.h"

namespace drovik {

// The peak resident size, in MB, of a child that calls work() once;
// negative when the child failed (a refusal).
template <class Work>
double peak_megabytes_of(Work&& work) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      work();
    } catch (const orbisk::Error&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KB on Linux
}

}  // namespace drovik

#endif  // DROVIK_BENCH_PEAK_MEMORY_H_
