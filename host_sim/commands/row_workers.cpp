/*
 * Decides how many threads to use and works numbered rows on them. An atomic counter in a shared
 * queue hands out the rows, and a failed row stops the handing out. With several threads, each
 * builds its own session and plug-in before it takes a row. Failures are kept until the threads
 * have been joined, and then one is rethrown on the caller's thread.
 */
#include "commands/row_workers.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orbisk_sim {

unsigned row_threads(const HostOptions& options, std::optional<unsigned> jobs, std::size_t rows) {
  if (!options.trace.empty() || rows < 2) return 1;
  unsigned wanted = jobs ? *jobs : std::max(1u, std::thread::hardware_concurrency());
  // With 8 wanted, 3 rows give 3 threads and 20 rows give 8. The wanted number must not be 0, or
  // the upper bound would lie below the lower one; --jobs refuses 0.
  return static_cast<unsigned>(std::clamp<std::size_t>(rows, 1, wanted));
}

namespace {

// What the threads share: the next row to take, and the failures by row.
class RowQueue {
 public:
  explicit RowQueue(std::size_t rows) : rows_(rows), failures_(rows) {}

  // The next row, or nothing once all are taken or one has failed.
  std::optional<std::size_t> take() {
    if (failed_.load()) return std::nullopt;
    std::size_t row = next_.fetch_add(1);
    if (row >= rows_) return std::nullopt;
    return row;
  }
  void fail(std::size_t row, std::exception_ptr e) {
    failures_[row] = std::move(e);
    failed_.store(true);
  }
  void rethrow_first() const {
    // Goes by row number, not by time: if row 7 fails before row 3 does, row 3's error is the one
    // thrown.
    for (const std::exception_ptr& e : failures_)
      if (e) std::rethrow_exception(e);
  }
  std::uint64_t done() const { return done_.load(); }
  void count_done() { done_.fetch_add(1); }

 private:
  std::size_t rows_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::atomic<std::uint64_t> done_{0};
  std::vector<std::exception_ptr> failures_;  // each written by the one thread that took its row
};

void work_through(RowQueue& queue, Session& session, orbisk::Plugin& plugin, const RowWork& work,
                  ProgressLine* progress) {
  while (std::optional<std::size_t> row = queue.take()) {
    try {
      work(*row, session, plugin);
    } catch (...) {
      queue.fail(*row, std::current_exception());
    }
    // A failed row is counted as done too.
    queue.count_done();
    if (progress) progress->runs_done(queue.done());
  }
}

}  // namespace

void work_rows(Session& home, orbisk::Plugin& home_plugin, std::size_t rows, unsigned threads, const RowWork& work,
               ProgressLine* progress) {
  RowQueue queue(rows);
  if (threads <= 1) {
    work_through(queue, home, home_plugin, work, progress);
    queue.rethrow_first();
    return;
  }
  HostOptions options = home.host().options();
  options.trace.clear();
  std::vector<std::exception_ptr> setup_failures(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      try {
        Session session(options);
        orbisk::Plugin& plugin = session.load("Drovik");
        work_through(queue, session, plugin, work, progress);
      } catch (...) {
        // An exception that left the thread's function would end the program. The queue is not
        // marked as failed, so the other threads go on taking rows.
        setup_failures[t] = std::current_exception();
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  queue.rethrow_first();
  for (const std::exception_ptr& e : setup_failures)
    if (e) std::rethrow_exception(e);
}

void add_jobs_option(CLI::App* cmd, std::optional<unsigned>& jobs) {
  cmd->add_option_function<std::string>(
         "--jobs",
         [&jobs](const std::string& text) {
           unsigned n = 0;
           auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
           // "4x" stops the parse before the end of the text, and a number too large for unsigned
           // sets the error.
           if (text.empty() || error != std::errc() || end != text.data() + text.size() || n == 0)
             throw CLI::ValidationError("--jobs", "'" + text + "' is not a whole number 1 or more");
           jobs = n;
         },
         "Work on at most N threads (default: as many as the machine has)")
      ->type_name("N");
}

}  // namespace orbisk_sim
