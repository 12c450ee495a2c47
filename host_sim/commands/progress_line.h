// A line of progress on standard error for work that can take seconds: what
// is being done, how many of how many runs, and the seconds it has taken so
// far. A thread of its own redraws it a few times a second while the work
// runs on the caller's thread, so it moves also while one long library call
// is under way. Only on a terminal; elsewhere it writes nothing, so that
// piped output stays clean.
#ifndef ORBISK_SIM_PROGRESS_LINE_H_
#define ORBISK_SIM_PROGRESS_LINE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace orbisk_sim {

class ProgressLine {
 public:
  // Draws only when `on` (by default: when standard error is a terminal).
  explicit ProgressLine(bool on);
  ProgressLine();
  // Stops the thread and clears the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Starts a new task: "working out the exact figures". Its clock and its
  // count start from zero; the line is drawn at once. `unit` names what is
  // counted ("runs", "choices").
  void start(const std::string& task, std::uint64_t total_runs = 0, const std::string& unit = "runs");
  // The runs (or other units) done of the task so far (safe to call from any thread).
  void runs_done(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }

 private:
  void draw_locked();
  void redraw_until_stopped();

  bool on_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string task_, unit_;
  std::uint64_t total_ = 0;
  std::atomic<std::uint64_t> done_{0};
  std::chrono::steady_clock::time_point started_;
  std::size_t drawn_width_ = 0;
  std::thread thread_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_PROGRESS_LINE_H_
