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
  // count start from zero. `unit` names what is counted ("runs",
  // "choices"). A line already drawn is cleared, and the new one is drawn
  // at the task's first report and from then on (or after a second without
  // one): a
  // plug-in prints its own line ("Please wait ...") as its call begins, and
  // that line then stands on a line of its own.
  void start(const std::string& task, std::uint64_t total_runs = 0, const std::string& unit = "runs");
  // The runs (or other units) done of the task so far (safe to call from any thread).
  void runs_done(std::uint64_t done) {
    done_.store(done, std::memory_order_relaxed);
    if (!reported_.load(std::memory_order_relaxed)) first_report();
  }
  // The share of the task done, 0 to 1, where it is known (safe to call
  // from any thread); shown in place of the count.
  void share_done(double share) {
    share_.store(share, std::memory_order_relaxed);
    if (!reported_.load(std::memory_order_relaxed)) first_report();
  }

 private:
  // Draws the line at once: the plug-in's opening line has come by now.
  void first_report();
  void draw_locked();
  void clear_locked();
  void redraw_until_stopped();

  bool on_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string task_, unit_;
  std::uint64_t total_ = 0;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<double> share_{-1};  // below 0: not known
  std::atomic<bool> reported_{false};
  std::chrono::steady_clock::time_point started_;
  std::size_t drawn_width_ = 0;
  std::thread thread_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_PROGRESS_LINE_H_
