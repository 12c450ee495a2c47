// Small statistics for the reference host's reports.
#ifndef ORBISK_SIM_STATS_H_
#define ORBISK_SIM_STATS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbisk_sim {

struct Interval {
  double low = 0, high = 0;  // percent
};

// The Wilson score interval at 95 % for `successes` out of `trials`, in
// percent. REQUIRES: trials > 0.
Interval wilson_95(double successes, double trials);

// True when two success figures in percent lie within the sampling noise
// of each other: they differ by less than 1.96 standard errors of their
// difference. Each was sampled over `runs` runs, or is exact (runs 0: no
// noise of its own); two exact figures are never within it.
bool within_sampling_noise(double a, double a_runs, double b, double b_runs);

// The choices that no other beats on both counts: none has at least their
// success and at most their average loss, and more of one or less of the
// other. `points` are (success, average loss) pairs; returns their positions
// in increasing average loss (equal pairs all stay).
std::vector<std::size_t> frontier(const std::vector<std::pair<double, double>>& points);

// "12.34 %" style text with two decimals.
std::string percent_text(double percent);

// A count with its thousands set apart, "13,531,226", as the help writes
// "10,000".
std::string count_text(std::uint64_t count);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_STATS_H_
