// The progress line on standard error and a plug-in's own lines beside it.
#include "commands/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orbisk_sim {
namespace {

#ifndef _WIN32
// Standard error goes to a file while the object lives.
class CapturedStderr {
 public:
  CapturedStderr() : path_(std::filesystem::temp_directory_path() / ("progress-line-" + std::to_string(getpid()))) {
    std::fflush(stderr);
    saved_ = dup(2);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStderr() {
    restore();
    std::filesystem::remove(path_);
  }
  std::string text() {
    restore();
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::filesystem::path path_;
  int saved_ = -1;
};

// A plug-in prints its line as its call begins, before the work reports
// anything: that line stands alone, and the progress line follows it.
TEST(ProgressLine, APluginsFirstLineIsNotRunIntoByTheProgress) {
  using namespace std::chrono_literals;
  CapturedStderr captured;
  {
    ProgressLine line(true);
    line.start("simulating runs", 10000);
    std::this_thread::sleep_for(450ms);  // two redraws: nothing is reported yet
    std::fputs("Please wait while calculating the probability ...\n", stderr);
    std::fflush(stderr);
    line.runs_done(5000);
    std::this_thread::sleep_for(450ms);
    line.start("the next task", 10);  // clears the line before the next plug-in call prints
    std::fputs("Please wait again ...\n", stderr);
    std::fflush(stderr);
    line.share_done(0.25);
    std::this_thread::sleep_for(450ms);
  }
  const std::string text = captured.text();
  EXPECT_EQ(text.rfind("Please wait while calculating the probability ...\n", 0), 0u) << text;
  EXPECT_NE(text.find("\rsimulating runs: 5,000 of 10,000 runs, "), std::string::npos) << text;
  const std::size_t again = text.find("Please wait again ...\n");
  ASSERT_NE(again, std::string::npos) << text;
  EXPECT_EQ(text[again - 1], '\r') << "the progress line was not cleared before the next line: " << text;
  EXPECT_NE(text.find("\rthe next task: 25 % done, ", again), std::string::npos) << text;
}
#endif

}  // namespace
}  // namespace orbisk_sim
