// The planner's chart: a heat map of goals (columns) by loss limits (rows),
// each cell coloured by the success of its best base unit and labelled with
// that base unit and its success; and, under it, every choice's success
// against its average loss per run, with the frontier (the choices no other
// beats on both) drawn as a line through its points.
#ifndef ORBISK_SIM_PLAN_CHART_H_
#define ORBISK_SIM_PLAN_CHART_H_

#include <optional>
#include <string>
#include <vector>

namespace orbisk_sim {

// One cell of the grid: the best base unit for a goal and a loss limit.
struct PlanCell {
  std::string best;            // the base unit as the host gave it; empty when none is played
  double success = 0;          // percent
  bool sampled = false;        // sampled, not exact
  bool within_noise = false;   // the runner-up lies within the sampling noise
  bool on_frontier = false;
};

// One choice of goal, loss limit and base unit whose average loss is known.
struct PlanPoint {
  std::string label;           // "0.5, goal 50, loss limit 250"
  double success = 0, average_loss = 0;
  bool on_frontier = false;
};

struct PlanGrid {
  std::vector<std::string> goals, loss_limits;  // the column and row headings
  std::vector<PlanCell> cells;                  // row by row: cells[row * goals.size() + column]
  std::vector<PlanPoint> points;
};

// The chart as SVG text. REQUIRES: cells.size() == goals.size() * loss_limits.size().
std::string plan_chart_svg(const std::string& title, const std::string& subtitle, const PlanGrid& grid);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_PLAN_CHART_H_
