/*
 * Draws the running profit of the played runs as a solid line over a dashed one for what the model
 * expects of the same runs. Both series are summed first, because the axis ranges have to cover
 * the two together. The image is then sized to its texts, and a Plot, once it has its ticks, turns
 * run numbers and profits into pixels for the helpers that draw the axes, lines and end labels.
 */
#include "charts/history_chart.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "charts/chart_svg.h"

namespace orbisk_sim {
namespace {

constexpr double kWidth = 900, kLeft = 90, kRight = 170;  // the right margin holds the end labels
constexpr double kTop = 124, kPlotHeight = 320;
constexpr const char* kRuns = "#0969da";

// The ticks must be set before x() or y() is used, since both divide by the tick range. SVG's y
// grows downwards, so profit is subtracted from the bottom: with ticks from -10 to 10, a profit of
// 0 lies at 444 - 320 * 0.5 = 284.
struct Plot {
  double left = kLeft, right = kWidth - kRight, top = kTop, bottom = kTop + kPlotHeight;
  Ticks x_ticks, y_ticks;
  double x(double run) const { return left + (right - left) * (run - x_ticks.first) / (x_ticks.last - x_ticks.first); }
  double y(double profit) const {
    return bottom - (bottom - top) * (profit - y_ticks.first) / (y_ticks.last - y_ticks.first);
  }
};

// The cumulative sums, from 0 before the first run.
std::vector<double> cumulative(const std::vector<double>& per_run) {
  // The result has one more entry than the input and is never empty: 3 and -1 give 0, 3, 2.
  std::vector<double> sums = {0};
  for (double p : per_run) sums.push_back(sums.back() + p);
  return sums;
}

// The index of a sum is its place on the x axis, so the line starts at run 0, before anything was
// played.
std::string points(const Plot& p, const std::vector<double>& sums) {
  std::string out;
  for (std::size_t i = 0; i < sums.size(); ++i)
    out += (i ? " " : "") + svg_number(p.x(static_cast<double>(i))) + "," + svg_number(p.y(sums[i]));
  return out;
}

void draw_axes(Svg& svg, const Plot& p) {
  for (double v : p.y_ticks.values()) {
    // The tick at zero gets a darker line and a class of its own, so that break-even stands out
    // from the grid.
    svg.line(v == 0 ? "zero-line" : "grid", p.left, p.y(v), p.right, p.y(v),
             v == 0 ? "stroke=\"#9aa5b1\"" : "stroke=\"#e3e6e8\"");
    svg.text("tick", p.left - 8, p.y(v) + 4, tick_text(v, p.y_ticks.step), "text-anchor=\"end\" " + fill(kMuted));
  }
  for (double v : p.x_ticks.values()) {
    svg.line("tick-mark", p.x(v), p.bottom, p.x(v), p.bottom + 5, "stroke=\"#9aa5b1\"");
    svg.text("tick", p.x(v), p.bottom + 19, tick_text(v, p.x_ticks.step), "text-anchor=\"middle\" " + fill(kMuted));
  }
  svg.line("axis", p.left, p.bottom, p.right, p.bottom, "stroke=\"#9aa5b1\"");
  svg.text("axis-label", (p.left + p.right) / 2, p.bottom + 40, "runs, in the order played",
           "text-anchor=\"middle\" " + fill(kInk));
  svg.upright_text("axis-label", 22, (p.top + p.bottom) / 2, "profit so far", "text-anchor=\"middle\" " + fill(kInk));
}

// The two end labels just after the lines' last point, kept a line apart.
void draw_end_labels(Svg& svg, const Plot& p, double last_run, double runs_end, double model_end) {
  // SVG places text by its baseline, so 4 pixels more centre a label roughly on its line's end. If
  // the labels are under 15 pixels apart, the lower one moves down: 200 and 205 become 200 and
  // 215. On a tie the label of the played runs moves.
  double runs_y = p.y(runs_end) + 4, model_y = p.y(model_end) + 4;
  if (std::fabs(runs_y - model_y) < 15) {
    if (runs_y < model_y)
      model_y = runs_y + 15;
    else
      runs_y = model_y + 15;
  }
  const double x = p.x(last_run) + 8;
  svg.text("runs-end-label", x, runs_y, "played: " + fmt::format("{:.2f}", runs_end),
           "font-size=\"11\" " + fill(kRuns));
  svg.text("model-end-label", x, model_y, "model: " + fmt::format("{:.2f}", model_end),
           "font-size=\"11\" " + fill(kMuted));
}

void draw_legend(Svg& svg, double y) {
  svg.line("legend-swatch", 24, y - 4, 44, y - 4, fmt::format(R"(stroke="{}" stroke-width="2")", kRuns));
  svg.text("legend", 50, y, "the runs as they were played (the final balance each run saved)",
           "font-size=\"11\" " + fill(kInk));
  y += 18;
  svg.line("legend-swatch", 24, y - 4, 44, y - 4, fmt::format(R"(stroke="{}" stroke-dasharray="5 3")", kMuted));
  svg.text("legend", 50, y,
           "what the simulator's model expects for the same inputs (exact, fair wheel; a simpler strategy)",
           "font-size=\"11\" " + fill(kInk));
}

}  // namespace

std::string history_chart_svg(const std::vector<HistoryRun>& runs, ModelCache& model, const std::string& source) {
  std::vector<double> played, expected;
  for (const HistoryRun& r : runs) {
    played.push_back(r.profit());
    // A run without an expected profit counts as 0, so both series keep the same length and the
    // model line stays level there.
    expected.push_back(model.expected_profit(r).value_or(0));
  }
  const std::vector<double> runs_sum = cumulative(played), model_sum = cumulative(expected);
  const std::string title = "Profit over the runs of the history";
  const std::string subtitle = fmt::format("{} runs from {}", runs.size(), source);
  // The 48 pixels are the 24 pixel margins on both sides of the title and subtitle. A long source
  // name widens the image, and the plot's right edge moves with it.
  const double width = std::max({kWidth, 48 + text_width(title, 18, true), 48 + text_width(subtitle, 13)});
  Svg svg(width, title + " - " + subtitle);
  svg.text("title", 24, 30, title, "font-size=\"18\" font-weight=\"bold\" " + fill(kInk));
  svg.text("subtitle", 24, 52, subtitle, "font-size=\"13\" " + fill(kMuted));
  draw_legend(svg, 78);

  Plot p;
  p.right = width - kRight;
  auto [lo, hi] = std::minmax_element(runs_sum.begin(), runs_sum.end());
  auto [mlo, mhi] = std::minmax_element(model_sum.begin(), model_sum.end());
  // The upper end is at least one unit above the lowest played sum, so a history that never leaves
  // 0 still gets a scale from 0 to 1.
  p.y_ticks = round_ticks(std::min(*lo, *mlo), std::max({*hi, *mhi, *lo + 1}), 7);
  // With no runs this range has no width, and round_ticks widens it, so Plot::x doesn't divide by
  // zero.
  p.x_ticks = round_ticks(0, static_cast<double>(runs.size()), 10);
  draw_axes(svg, p);
  // The model line goes in first, so that the played line stays visible where the two cross.
  svg.raw(fmt::format(R"(<polyline class="model-line" fill="none" stroke="{}" stroke-width="1.5" )"
                      R"(stroke-dasharray="5 3" points="{}"/>)"
                      "\n",
                      kMuted, points(p, model_sum)));
  svg.raw(fmt::format(R"(<polyline class="runs-line" fill="none" stroke="{}" stroke-width="2" )"
                      R"(stroke-linejoin="round" points="{}"/>)"
                      "\n",
                      kRuns, points(p, runs_sum)));
  draw_end_labels(svg, p, static_cast<double>(runs.size()), runs_sum.back(), model_sum.back());
  // The axis label sits 40 pixels below the plot, and 60 leaves room for it and a margin.
  return svg.finish(p.bottom + 60);
}

}  // namespace orbisk_sim
