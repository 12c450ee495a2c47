// The chart of `exact --chart`: how the final balance of a run is
// distributed, exactly, for a fair wheel. Final balances are gathered into
// bins of a round width; each bin's column is split by what its runs did:
// reach the goal (green), end below the start (red), end in between
// (amber). Above the plot each group is summed up in words, so that the
// many small wins and the rarer large losses are seen at once, and a bin
// that holds any runs at all stays visible however few they are.
#ifndef ORBISK_SIM_OUTCOME_CHART_H_
#define ORBISK_SIM_OUTCOME_CHART_H_

#include <string>

#include "exact_figures.h"

namespace orbisk_sim {

// The chart as SVG text for the runs that start at `initial_balance` with
// profit goal `goal`, from f.final_balance. REQUIRES: f.final_balance is
// not empty and in increasing balance.
std::string outcome_chart_svg(const std::string& title, const std::string& subtitle, const ExactFigures& f,
                              double initial_balance, double goal);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_OUTCOME_CHART_H_
