/*
 * Judges sampled success figures and formats them as text. The functions share no state, and
 * percentages go in and out as 0 to 100 while the arithmetic uses fractions.
 */
#include "stats.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orbisk_sim {

Interval wilson_95(double successes, double trials) {
  const double z = 1.959963984540054;
  double p = successes / trials;
  double denom = 1 + z * z / trials;
  double centre = (p + z * z / (2 * trials)) / denom;
  double half = z * std::sqrt(p * (1 - p) / trials + z * z / (4 * trials * trials)) / denom;
  // 50 successes in 100 trials give about 40.4 to 59.6. The clamps stop rounding from pushing an
  // end past 0 or 100.
  return {100 * std::max(0.0, centre - half), 100 * std::min(1.0, centre + half)};
}

bool within_sampling_noise(double a, double a_runs, double b, double b_runs) {
  auto variance = [](double percent, double runs) {
    double p = percent / 100;
    return runs > 0 ? p * (1 - p) / runs : 0.0;
  };
  double spread = variance(a, a_runs) + variance(b, b_runs);
  // A sampled 0 % or 100 % has no variance of its own, so one run stands in as the standard error:
  // 100 runs allow a gap just under 1.96 points. Two exact figures keep a spread of 0, and the
  // strict comparison then fails even when they are equal.
  if (a_runs > 0 && spread == 0) spread = 1 / (a_runs * a_runs);  // 0 % or 100 % of the runs: a run either way
  if (b_runs > 0 && spread == 0) spread = 1 / (b_runs * b_runs);
  return std::fabs(a - b) / 100 < 1.959963984540054 * std::sqrt(spread);
}

std::vector<std::size_t> frontier(const std::vector<std::pair<double, double>>& points) {
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  // By average loss, the higher success first among equal losses: a choice
  // is then beaten exactly when an earlier one has at least its success.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (points[a].second != points[b].second) return points[a].second < points[b].second;
    if (points[a].first != points[b].first) return points[a].first > points[b].first;
    // std::sort is not stable, so the position decides between equal pairs and keeps them in input
    // order.
    return a < b;
  });
  std::vector<std::size_t> kept;
  for (std::size_t i : order) {
    if (!kept.empty()) {
      const auto& last = points[kept.back()];
      bool same = last == points[i];
      // The last kept point has the highest success so far, so comparing with it alone is enough.
      // After (40, 2), the point (35, 3) is dropped and (45, 3) stays.
      if (!same && last.first >= points[i].first) continue;
    }
    kept.push_back(i);
  }
  return kept;
}

std::string percent_text(double percent) {
  return fmt::format("{:.2f} %", percent);
}

std::string count_text(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 1234567 gets one before index 1
    // and one before index 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace orbisk_sim
