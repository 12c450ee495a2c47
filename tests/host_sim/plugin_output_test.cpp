// Where file descriptor 1 points while plug-in code runs on several threads
// at once: the plug-ins' target as long as any thread is in plug-in code,
// the real standard output once none is.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "plugin_output.h"

namespace drovik::test {
namespace {

using orbisk_sim::hand_output_to;
using orbisk_sim::OutputOwner;
using orbisk_sim::PluginOutput;
using orbisk_sim::route_plugin_output;

#ifndef _WIN32
// True when descriptors a and b name the same file.
bool same_file(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino &&
         sa.st_rdev == sb.st_rdev;
}
#endif

TEST(PluginOutput, StandardOutputStaysThePluginsWhileAnyThreadRunsPluginCode) {
#ifdef _WIN32
  GTEST_SKIP() << "compares descriptors with fstat and /dev/null";
#else
  int real = dup(1), null_device = open("/dev/null", O_WRONLY);
  ASSERT_GE(real, 0);
  ASSERT_GE(null_device, 0);
  ASSERT_TRUE(route_plugin_output(PluginOutput::kNowhere));
  std::mutex m;
  std::condition_variable changed;
  int step = 0;
  auto wait_for = [&](int s) {
    std::unique_lock lock(m);
    changed.wait(lock, [&] { return step >= s; });
  };
  auto go_to = [&](int s) {
    {
      std::lock_guard lock(m);
      step = s;
    }
    changed.notify_all();
  };
  // The other thread's turn begins first and ends first, while this
  // thread's goes on.
  std::thread other([&] {
    OutputOwner before = hand_output_to(OutputOwner::kPlugin);
    go_to(1);
    wait_for(2);
    hand_output_to(before);
    go_to(3);
  });
  wait_for(1);
  OutputOwner before = hand_output_to(OutputOwner::kPlugin);
  EXPECT_TRUE(same_file(1, null_device));
  go_to(2);
  wait_for(3);
  EXPECT_TRUE(same_file(1, null_device)) << "standard output went back to the host while plug-in code still ran";
  hand_output_to(before);
  EXPECT_TRUE(same_file(1, real)) << "standard output stayed the plug-ins' after every turn ended";
  other.join();
  route_plugin_output(PluginOutput::kStandardOutput);
  EXPECT_TRUE(same_file(1, real));
  close(null_device);
  close(real);
#endif
}

}  // namespace
}  // namespace drovik::test
