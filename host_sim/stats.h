// Small statistics for the reference host's reports.
#ifndef ORBISK_SIM_STATS_H_
#define ORBISK_SIM_STATS_H_

#include <string>

namespace orbisk_sim {

struct Interval {
  double low = 0, high = 0;  // percent
};

// The Wilson score interval at 95 % for `successes` out of `trials`, in
// percent. REQUIRES: trials > 0.
Interval wilson_95(double successes, double trials);

// "12.34 %" style text with two decimals.
std::string percent_text(double percent);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_STATS_H_
