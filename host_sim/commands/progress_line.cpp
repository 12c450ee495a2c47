/*
 * Keeps one status line on standard error that is overwritten in place while the work goes on
 * elsewhere. One mutex guards the task text and the drawn width; progress figures go through
 * atomics, so working threads take the lock only for a task's earliest reports. A report on a
 * fresh task draws at once, and the thread then redraws every 200 ms.
 */
#include "commands/progress_line.h"

#include <fmt/core.h>

#include <algorithm>

#include "print.h"
#include "stats.h"
#include "terminal.h"

namespace orbisk_sim {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr std::size_t kMaxWidth = 79;  // one line of the narrowest usual terminal
constexpr double kFirstDrawWithoutReport = 1.0;  // seconds

}  // namespace

ProgressLine::ProgressLine() : ProgressLine(stderr_is_terminal()) {}

ProgressLine::ProgressLine(bool on) : on_(on), started_(std::chrono::steady_clock::now()) {
  if (on_) thread_ = std::thread([this] { redraw_until_stopped(); });
}

ProgressLine::~ProgressLine() {
  if (!on_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // The thread has ended, so nothing else touches the drawn width and no lock is needed.
  clear_locked();
}

void ProgressLine::clear_locked() {
  if (drawn_width_ == 0) return;
  print(stderr, "\r{:{}}\r", "", drawn_width_);
  flush_output(stderr);
  drawn_width_ = 0;
}

void ProgressLine::start(const std::string& task, std::uint64_t total_runs, const std::string& unit) {
  if (!on_) return;
  std::lock_guard lock(mutex_);
  task_ = task;
  unit_ = unit;
  total_ = total_runs;
  done_.store(0, std::memory_order_relaxed);
  share_.store(-1, std::memory_order_relaxed);
  reported_.store(false, std::memory_order_relaxed);
  started_ = std::chrono::steady_clock::now();
  clear_locked();
}

void ProgressLine::first_report() {
  if (!on_) {
    reported_.store(true, std::memory_order_relaxed);
    return;
  }
  std::lock_guard lock(mutex_);
  // Several threads can get here at once; the exchange under the lock lets one of them draw.
  if (reported_.exchange(true, std::memory_order_relaxed)) return;
  draw_locked();
}

void ProgressLine::draw_locked() {
  if (task_.empty()) return;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  if (!reported_.load(std::memory_order_relaxed) && seconds < kFirstDrawWithoutReport) return;
  const double share = share_.load(std::memory_order_relaxed);
  // A share of 0.256 reads ": 26 % done".
  std::string counts = share >= 0    ? fmt::format(": {:.0f} % done", 100 * share)
                       : total_ > 0 ? fmt::format(": {} of {} {}", count_text(done_.load(std::memory_order_relaxed)),
                                                             count_text(total_), unit_)
                                    : "";
  std::string line = fmt::format("{}{}, {:.1f} s", task_, counts, seconds);
  if (line.size() > kMaxWidth) line = line.substr(0, kMaxWidth);
  // Pad over what the last drawing left, so no tail of a longer line stays.
  std::size_t width = std::max(line.size(), drawn_width_);
  print(stderr, "\r{:<{}}", line, width);
  flush_output(stderr);
  // The bare length, not the padded one: after 60 and then 50 characters, the last 10 are already
  // blank.
  drawn_width_ = line.size();
}

void ProgressLine::redraw_until_stopped() {
  // The wait gives up the mutex while it sleeps and holds it again for the stop check and the
  // drawing.
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kRedrawEvery, [this] { return stop_; })) draw_locked();
}

}  // namespace orbisk_sim
