// The sweep's bar chart: success percentage by base unit, as an SVG image.
#ifndef ORBISK_SIM_SWEEP_CHART_H_
#define ORBISK_SIM_SWEEP_CHART_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "stats.h"

namespace orbisk_sim {

struct SweepRow {
  std::string candidate;         // as the host gave it
  bool passes_filter = false;
  double percentage = 0;         // sampled, percent
  Interval interval;             // 95 % Wilson interval of the sampled figure
  double mean_spins = 0;
  std::optional<double> exact;   // the exact percentage, when asked for
};

// The chart as SVG text: one bar per candidate with its interval as a
// whisker, the exact figure (if any) as a dot, the chosen one marked.
std::string sweep_chart_svg(const std::string& title, const std::vector<SweepRow>& rows,
                            std::optional<std::size_t> best);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_SWEEP_CHART_H_
