// The chart of `history --chart`: the cumulative profit over the runs of
// the history, in the order they were played, with what the simulator's
// model expects for the same runs beside it (a dashed line), as an SVG
// image.
#ifndef ORBISK_SIM_HISTORY_CHART_H_
#define ORBISK_SIM_HISTORY_CHART_H_

#include <string>
#include <vector>

#include "commands/history_figures.h"
#include "reports/history.h"

namespace orbisk_sim {

// The chart as SVG text; `source` (the history file) stands in the
// subtitle. A run the model has no figure for adds nothing to its line.
// REQUIRES: runs is not empty.
std::string history_chart_svg(const std::vector<HistoryRun>& runs, ModelCache& model, const std::string& source);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_HISTORY_CHART_H_
