// The live graph of the reference host. There is no window: each
// update_graph redraws the balance curve as an SVG image that a person can
// open (in a browser), written atomically to DATA_DIR/graphs/RUN.svg;
// keep_alive only refreshes the live view, and run finishes the image and
// returns at once, since there is no window to hand the thread to.
#ifndef ORBISK_SIM_REPORTS_GRAPH_H_
#define ORBISK_SIM_REPORTS_GRAPH_H_

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orbisk/host.h"
#include "orbisk/value.h"
#include "table/live_view.h"

namespace orbisk_sim {

struct GraphData {
  std::string title, series;
  double initial_balance = 0;
  std::vector<double> spins, balances;  // the curve, point by point
  std::string stake;                    // the last stake, as passed
  bool finished = false;                // run was called
};

// The SVG image of the curve: axes with their scales, the starting balance
// as a dashed line, the curve, and a caption with the last point.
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
  GraphWindow(const orbisk::Value& args, GraphOutcome& outcome, LiveView* view);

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
