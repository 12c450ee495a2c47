// The live graph of the reference host. There is no window: each
// update_graph redraws the balance curve as an SVG image that a person can
// open (in a browser), written atomically to DATA_DIR/graphs/RUN.svg;
// keep_alive only refreshes the live view, and run finishes the image and
// returns at once, since there is no window to hand the thread to.
#ifndef ORBISK_SIM_REPORTS_GRAPH_H_
#define ORBISK_SIM_REPORTS_GRAPH_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbisk/host.h"
#include "orbisk/value.h"
#include "table/live_view.h"

namespace orbisk_sim {

// What the host knows of the run a graph shows, beyond LiveGraph's values.
struct GraphRun {
  std::string casino, table, currency;
  std::string base_unit;  // as written
  double goal = 0, max_loss = 0;
};

struct GraphData {
  std::string title, series;
  double initial_balance = 0;
  std::vector<double> spins, balances;  // the curve, point by point
  std::string stake;                    // the last stake, as passed
  bool finished = false;                // run was called
  std::optional<GraphRun> run;          // when the host started the run
};


// The SVG image of the curve (800 x 450): a title that names the run
// (series, casino, table, base unit), the balance axis with its currency,
// the spin axis ending at the last spin, dashed lines for the starting
// balance, the goal and the loss limit (the last two when the run is
// known), the curve, and a caption with the last point. Its parts carry
// ids (title, curve, goal-line, loss-line, start-line, x-axis, y-axis,
// y-label, caption) for the programs that read it.
std::string render_svg(const GraphData& graph);

// What the reports keep of a graph window once the plug-in lets it go.
struct GraphOutcome {
  std::filesystem::path file;
  bool written = false;   // the image exists
  bool finished = false;  // run was called
  std::size_t points = 0;
};

class GraphWindow : public orbisk::HostGraph {
 public:
  // `args` are LiveGraph's four values (title, series, icon, initial
  // balance); a host error when they are not. `outcome` and `view` (which
  // may be null) must outlive the window.
  GraphWindow(const orbisk::Value& args, GraphOutcome& outcome, LiveView* view,
              std::optional<GraphRun> run = std::nullopt);

  // update_graph(series, spins, balances, stake), keep_alive(), run().
  orbisk::Value call(std::string_view op, const orbisk::Value& args) override;

 private:
  void update(const orbisk::Value& args);
  void draw();

  GraphData data_;
  GraphOutcome& outcome_;
  LiveView* view_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_GRAPH_H_
