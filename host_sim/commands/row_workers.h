// The analyses' rows on several threads. The plug-in starts no threads of
// its own and keeps no state between calls, so the host may run one call
// per thread, each thread with its own host object (its own wheel, table
// and clock) and its own instance of the loaded plug-in.
#ifndef ORBISK_SIM_ROW_WORKERS_H_
#define ORBISK_SIM_ROW_WORKERS_H_

#include <cstddef>
#include <functional>
#include <optional>

#include <CLI/CLI.hpp>

#include "commands/progress_line.h"
#include "options.h"
#include "orbisk/loader.h"
#include "session.h"

namespace orbisk_sim {

// How many threads work `rows` rows: `jobs` when given (--jobs), else as
// many as the machine has; never more than the rows, at least one. A trace
// keeps them on one thread, so that it stays one file in call order.
unsigned row_threads(const HostOptions& options, std::optional<unsigned> jobs, std::size_t rows);

// One row's work, given the session and the plug-in of the thread it runs
// on. It must keep its result by `row` and depend on nothing but the row
// (restart the wheel for sampled work), so that the results are the same
// on any number of threads.
using RowWork = std::function<void(std::size_t row, Session& session, orbisk::Plugin& plugin)>;

// Works rows 0 .. rows-1. With one thread they run in order on the calling
// thread in `home` and `home_plugin`; with more, each thread makes its own
// Session from home's options (without the trace) and loads its own
// Drovik, and takes the next row not yet taken. `progress`, when given,
// counts the rows done. After every thread has ended, rethrows the failure
// of the first row that failed; rows not yet started when a row fails are
// left out.
void work_rows(Session& home, orbisk::Plugin& home_plugin, std::size_t rows, unsigned threads, const RowWork& work,
               ProgressLine* progress = nullptr);

// --jobs N on `cmd`: the most threads the rows may take.
void add_jobs_option(CLI::App* cmd, std::optional<unsigned>& jobs);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_ROW_WORKERS_H_
