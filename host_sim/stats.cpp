#include "stats.h"

#include <fmt/core.h>

#include <cmath>

namespace orbisk_sim {

Interval wilson_95(double successes, double trials) {
  const double z = 1.959963984540054;
  double p = successes / trials;
  double denom = 1 + z * z / trials;
  double centre = (p + z * z / (2 * trials)) / denom;
  double half = z * std::sqrt(p * (1 - p) / trials + z * z / (4 * trials * trials)) / denom;
  return {100 * std::max(0.0, centre - half), 100 * std::min(1.0, centre + half)};
}

std::string percent_text(double percent) {
  return fmt::format("{:.2f} %", percent);
}

}  // namespace orbisk_sim
