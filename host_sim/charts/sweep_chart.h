// The sweep's chart: the success percentage of every candidate base unit,
// sampled (a bar with its 95 % interval as a whisker) and exact for a fair
// wheel (a dot beside the whisker), and, with the exact figures, how the
// runs of each candidate end (a column split by goal, loss limit and table
// limit), as an SVG image.
#ifndef ORBISK_SIM_SWEEP_CHART_H_
#define ORBISK_SIM_SWEEP_CHART_H_

#include <optional>
#include <string>
#include <vector>

#include "exact_figures.h"
#include "stats.h"

namespace orbisk_sim {

struct SweepRow {
  std::string candidate;        // as the host gave it
  std::string skipped;          // why the library does not play it ("above the goal"); empty when it does
  double percentage = 0;        // sampled, percent
  Interval interval;            // 95 % Wilson interval of the sampled figure
  double mean_spins = 0;
  std::optional<ExactFigures> exact;  // when asked for and worked out
  std::string exact_failure;    // when asked for and not worked out: a short reason ("too large")
  std::optional<ExactFigures> live;  // the live run's exact figures, when asked for and worked out
};

// The rows the sweep points out, by position.
struct SweepMarks {
  std::optional<std::size_t> library_pick;  // what Drovik_Optimal_Base_Unit answers
  std::optional<std::size_t> truly_best;    // the highest exact percentage
  bool every_row_exact = true;  // false: truly_best is only the best of the rows worked out
};

// The chart as SVG text. `title` heads it, `subtitle` (the money inputs)
// stands under it; `with_exact` adds the exact dots, the outcome split and
// their legend.
std::string sweep_chart_svg(const std::string& title, const std::string& subtitle,
                            const std::vector<SweepRow>& rows, const SweepMarks& marks, bool with_exact);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_SWEEP_CHART_H_
