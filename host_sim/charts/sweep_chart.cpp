/*
 * Draws one column for each candidate base unit: a bar for the sampled success with its interval,
 * a dot for the exact success where there is one, and the marks of the sweep beneath. When exact
 * figures are asked for, a second panel shows how the runs end, and a legend closes the image.
 * Both panels take their column positions from one layout, so they line up, and both hand skipped
 * rows to the same hatched drawing. The parts below the success panel return the y at which the
 * next may begin.
 */
#include "charts/sweep_chart.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "charts/chart_svg.h"

namespace orbisk_sim {
namespace {

constexpr double kLeft = 82, kRight = 28, kMinWidth = 680;
constexpr double kTitleY = 30, kSubtitleY = 52, kPlotTop = 96, kPlotHeight = 260;
constexpr double kSplitHeight = 120;
constexpr const char* kBar = "#9cc3e6";
constexpr const char* kPickBar = "#2f6ea8";
constexpr const char* kExactDot = "#8e3fb0";
constexpr const char* kBestMark = "#1e7d54";

// The pattern is found by its id, which draw_skipped and the legend's swatch name in their fill;
// rename it in all three places or the hatching is lost.
const char* kHatch =
    "<defs><pattern id=\"skipped-hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
    "patternTransform=\"rotate(45)\"><rect width=\"8\" height=\"8\" fill=\"#f3f3f3\"/>"
    "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"8\" stroke=\"#c4c4c4\" stroke-width=\"3\"/></pattern></defs>\n";


// The chart's labels have two decimals, as the table has ("75.71 %").
std::string short_percent(double p) { return percent_text(p); }

// y() divides by the last tick alone and so needs a scale that begins at 0, as success_ticks makes
// it. centre() gives the middle of a column and serves both panels.
struct Layout {
  double width = 0, column = 0, left = kLeft;
  double top = kPlotTop, bottom = kPlotTop + kPlotHeight;
  Ticks ticks;
  double y(double percent) const { return bottom - (bottom - top) * percent / ticks.last; }
  double centre(std::size_t i) const { return left + column * (static_cast<double>(i) + 0.5); }
};

// The scale of the success panel: from 0 to a round value above every
// figure drawn, so that the bars use the height.
Ticks success_ticks(const std::vector<SweepRow>& rows) {
  double high = 0;
  for (const SweepRow& r : rows) {
    // A skipped row draws no bar, so its figures must not stretch the scale.
    if (!r.skipped.empty()) continue;
    // The upper end of the interval and the exact figure count too, since the whisker or the dot
    // may stand higher than the bar.
    high = std::max({high, r.percentage, r.interval.high, r.exact ? r.exact->percentage : 0.0});
  }
  // The 8 % of headroom leaves space for the values written above the bars; the floor of 5 keeps a
  // usable scale when all successes are near 0.
  Ticks t = round_ticks(0, std::max(high * 1.08, 5.0), 6);
  t.first = 0;
  // The headroom can pass what a percentage can reach: a highest figure of 95 asks for 102.6, and
  // the axis is then cut at 100.
  if (t.last > 100) t.last = 100;
  return t;
}

Layout layout_for(const std::string& title, const std::string& subtitle, const std::vector<SweepRow>& rows,
                  bool with_exact) {
  Layout l;
  double n = static_cast<double>(std::max<std::size_t>(rows.size(), 1));
  // Columns are wider with exact figures, because the dot then stands beside the whisker.
  double columns = n * (with_exact ? 92 : 76);
  l.width = std::max({kMinWidth, kLeft + columns + kRight, 48 + text_width(title, 18, true),
                      48 + text_width(subtitle, 13)});
  // Spare width is shared out among the columns: five rows with exact figures need 570 px, the
  // minimum of 680 holds, and each column gets 114 px.
  l.column = (l.width - kLeft - kRight) / n;
  l.ticks = success_ticks(rows);
  return l;
}

void draw_heading(Svg& svg, const std::string& title, const std::string& subtitle) {
  svg.text("title", 24, kTitleY, title, "font-size=\"18\" font-weight=\"bold\" " + fill(kInk));
  svg.text("subtitle", 24, kSubtitleY, subtitle, "font-size=\"13\" " + fill(kMuted));
}

void draw_success_axis(Svg& svg, const Layout& l) {
  for (double p : l.ticks.values()) {
    svg.line("grid success-grid", l.left, l.y(p), l.width - kRight, l.y(p), "stroke=\"#e3e6e8\"");
    svg.text("tick", l.left - 8, l.y(p) + 4, tick_text(p, l.ticks.step) + " %",
             "text-anchor=\"end\" " + fill(kMuted));
  }
  svg.line("axis", l.left, l.bottom, l.width - kRight, l.bottom, "stroke=\"#9aa5b1\"");
  svg.upright_text("axis-label", 22, (l.top + l.bottom) / 2, "success: runs that reach the goal",
                   "text-anchor=\"middle\" " + fill(kInk));
}

void draw_skipped(Svg& svg, const Layout& l, std::size_t i, const SweepRow& r, double top, double bottom) {
  double w = l.column * 0.56, cx = l.centre(i);
  svg.rect("skipped", cx - w / 2, top, w, bottom - top, "fill=\"url(#skipped-hatch)\" stroke=\"#c4c4c4\"",
           fmt::format("{}: not played, the base unit is {}", r.candidate, r.skipped));
  std::string label = "not played: " + r.skipped;
  // The label is written upright, so its length is measured against the height of the panel. It
  // falls back to the short wording, and then to none; the tooltip still gives the reason. The
  // success panel leaves 244 px for it, the lower panel 104 px.
  if (text_width(label, 11) > bottom - top - 16) label = "not played";
  if (text_width(label, 11) <= bottom - top - 16)
    svg.upright_text("skipped-label", cx + 4, (top + bottom) / 2, label,
                     "text-anchor=\"middle\" font-size=\"11\" " + fill(kMuted));
}

void draw_whisker(Svg& svg, const Layout& l, double x, const Interval& iv) {
  double lo = l.y(iv.low), hi = l.y(iv.high);
  const std::string stroke = fmt::format(R"(stroke="{}" stroke-width="1.6")", kInk);
  svg.line("whisker", x, lo, x, hi, stroke);
  svg.line("whisker-cap", x - 4, lo, x + 4, lo, stroke);
  svg.line("whisker-cap", x - 4, hi, x + 4, hi, stroke);
}

void draw_success_column(Svg& svg, const Layout& l, std::size_t i, const SweepRow& r, bool pick) {
  // Skipped rows leave here, before their percentage, interval or exact figure is read.
  if (!r.skipped.empty()) return draw_skipped(svg, l, i, r, l.top, l.bottom);
  double w = l.column * 0.56, cx = l.centre(i);
  svg.rect(pick ? "bar pick" : "bar", cx - w / 2, l.y(r.percentage), w, l.bottom - l.y(r.percentage),
           fill(pick ? kPickBar : kBar),
           fmt::format("{}: sampled {}, 95 % interval {} to {}", r.candidate, percent_text(r.percentage),
                       percent_text(r.interval.low), percent_text(r.interval.high)));
  // The whisker left of the centre and the exact dot right of it, so
  // that neither hides the other when they agree.
  double offset = r.exact ? w / 5 : 0;
  draw_whisker(svg, l, cx - offset, r.interval);
  // The value is written above whichever stands higher, the whisker's top or the dot's upper edge.
  // Since y grows downwards, the higher one has the smaller y.
  double label_y = l.y(r.interval.high);
  if (r.exact) {
    double cy = l.y(r.exact->percentage);
    svg.circle("exact-dot", cx + offset, cy, 4.5,
               fmt::format(R"(fill="{}" stroke="white" stroke-width="1.5")", kExactDot),
               fmt::format("{}: exact {}", r.candidate, percent_text(r.exact->percentage)));
    label_y = std::min(label_y, cy - 4.5);
  }
  svg.text("value", cx, label_y - 6, short_percent(r.percentage),
           "text-anchor=\"middle\" font-size=\"11\" " + fill(kInk));
}

// The candidate's label under the success panel and, under it, what the
// sweep says of it. Returns the y below the last line written.
double draw_candidate_labels(Svg& svg, const Layout& l, const std::vector<SweepRow>& rows, const SweepMarks& marks) {
  double y = l.bottom + 18;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // One row can carry both marks. The pick's mark then takes the first line and moves the other
    // down by 14 px.
    bool marked = marks.library_pick == i || marks.truly_best == i;
    svg.text("candidate", l.centre(i), y, rows[i].candidate,
             std::string("text-anchor=\"middle\" ") + (marked ? "font-weight=\"bold\" " : "") + fill(kInk));
    double line = y + 15;
    if (marks.library_pick == i) {
      svg.text("mark pick-mark", l.centre(i), line, "library's pick",
               "text-anchor=\"middle\" font-size=\"11\" " + fill(kPickBar));
      line += 14;
    }
    // "truly best" is claimed only when all rows have exact figures; otherwise the row is just the
    // best of those worked out.
    if (marks.truly_best == i)
      svg.text("mark best-mark", l.centre(i), line, marks.every_row_exact ? "truly best" : "best worked out",
               "text-anchor=\"middle\" font-size=\"11\" font-weight=\"bold\" " + fill(kBestMark));
  }
  // A fixed distance with space for two lines of marks, so what follows stays in place whether a
  // row has none, one or both.
  double axis_y = y + 50;
  svg.text("axis-label", l.left + (l.width - kRight - l.left) / 2, axis_y, "base unit",
           "text-anchor=\"middle\" " + fill(kInk));
  return axis_y + 12;
}

void draw_split_segment(Svg& svg, const char* cls, const char* colour, double x, double w, double y, double h,
                        double percent, const std::string& what) {
  // Written as a negation so that a height that is not a number is dropped along with zero and
  // negative ones.
  if (!(h > 0)) return;
  svg.rect(cls, x, y, w, h, fill(colour), what + ": " + percent_text(percent));
  // The figure needs 15 px of height, which is 12.5 % of the 120 px panel; smaller segments show
  // their share only in the tooltip.
  if (h >= 15)
    svg.text("split-value", x + w / 2, y + h / 2 + 4, short_percent(percent),
             "text-anchor=\"middle\" font-size=\"10\" fill=\"white\"");
}

void draw_split_column(Svg& svg, const Layout& l, std::size_t i, const SweepRow& r, double top, double bottom) {
  if (!r.skipped.empty()) return draw_skipped(svg, l, i, r, top, bottom);
  double w = l.column * 0.56, cx = l.centre(i), x = cx - w / 2, h = bottom - top;
  // The exact result may be missing altogether, or be there without a split. The first case shows
  // the row's own reason for the failure.
  if (!r.exact || !r.exact->split) {
    std::string why = r.exact ? "not given" : r.exact_failure;
    svg.text("exact-missing", cx, top + h / 2 - 4, "not worked out:", "text-anchor=\"middle\" font-size=\"10\" " + fill(kMuted));
    svg.text("exact-missing", cx, top + h / 2 + 9, why, "text-anchor=\"middle\" font-size=\"10\" " + fill(kMuted));
    return;
  }
  const OutcomeSplit& s = *r.exact->split;
  // Segments are stacked from the bottom: goal, table limit, loss limit. Shares of 70, 5 and 25 %
  // become 84, 6 and 30 px and together fill the panel.
  double goal_h = h * s.goal / 100, table_h = h * s.table_limit / 100, loss_h = h * s.loss_limit / 100;
  draw_split_segment(svg, "split-goal", kGoal, x, w, bottom - goal_h, goal_h, s.goal, r.candidate + ": reach the goal");
  draw_split_segment(svg, "split-table", kTable, x, w, bottom - goal_h - table_h, table_h, s.table_limit,
                     r.candidate + ": stop at a table limit");
  draw_split_segment(svg, "split-loss", kLoss, x, w, bottom - goal_h - table_h - loss_h, loss_h, s.loss_limit,
                     r.candidate + ": stop at the loss limit");
}

// The panel of how runs end; returns the y below it.
double draw_split_panel(Svg& svg, const Layout& l, const std::vector<SweepRow>& rows, double y) {
  double top = y + 30, bottom = top + kSplitHeight;
  svg.text("panel-title", l.left, y + 14, "How the runs end, exact for a fair wheel",
           "font-size=\"13\" font-weight=\"bold\" " + fill(kInk));
  // This panel has a fixed scale from 0 to 100 %, unlike the success panel, because the shares are
  // parts of a whole.
  for (double p : {0.0, 50.0, 100.0}) {
    double py = bottom - kSplitHeight * p / 100;
    svg.line("grid split-grid", l.left, py, l.width - kRight, py, "stroke=\"#e3e6e8\"");
    svg.text("tick", l.left - 8, py + 4, svg_number(p) + " %", "text-anchor=\"end\" " + fill(kMuted));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) draw_split_column(svg, l, i, rows[i], top, bottom);
  svg.upright_text("axis-label", 22, (top + bottom) / 2, "share of runs", "text-anchor=\"middle\" " + fill(kInk));
  for (std::size_t i = 0; i < rows.size(); ++i)
    svg.text("candidate-split", l.centre(i), bottom + 16, rows[i].candidate,
             "text-anchor=\"middle\" font-size=\"11\" " + fill(kMuted));
  return bottom + 24;
}

// The swatch is chosen by comparing this string in draw_swatch, and a name not known there draws
// nothing. The hatch ignores the colour.
struct LegendItem {
  std::string swatch;  // "box", "whisker", "dot", "hatch"
  const char* colour;
  std::string text;
};

// y is the baseline of the item's text, and the shapes are set around it so that they look level
// with the words.
void draw_swatch(Svg& svg, const LegendItem& item, double x, double y) {
  if (item.swatch == "box") svg.rect("legend-swatch", x, y - 10, 14, 12, fill(item.colour));
  if (item.swatch == "hatch")
    svg.rect("legend-swatch", x, y - 10, 14, 12, "fill=\"url(#skipped-hatch)\" stroke=\"#c4c4c4\"");
  if (item.swatch == "dot")
    svg.circle("legend-swatch", x + 7, y - 4, 4.5, fill(item.colour));
  if (item.swatch == "whisker") {
    std::string stroke = "stroke=\"" + std::string(item.colour) + "\" stroke-width=\"1.6\"";
    svg.line("legend-swatch", x + 7, y - 11, x + 7, y + 3, stroke);
    svg.line("legend-swatch", x + 3, y - 11, x + 11, y - 11, stroke);
    svg.line("legend-swatch", x + 3, y + 3, x + 11, y + 3, stroke);
  }
}

// Legend items side by side, wrapped at the canvas's edge; returns the y
// below them.
double draw_legend_row(Svg& svg, double width, const std::vector<LegendItem>& items, double y) {
  double x = 24;
  for (const LegendItem& item : items) {
    double w = 20 + text_width(item.text, 11) + 18;
    // The second test keeps an item that is too wide for the canvas on the row it starts, since
    // wrapping it would only leave an empty row above.
    if (x + w > width - 12 && x > 24) {
      x = 24;
      y += 20;
    }
    draw_swatch(svg, item, x, y);
    svg.text("legend", x + 20, y, item.text, "font-size=\"11\" " + fill(kInk));
    x += w;
  }
  return y + 16;
}

// The success panel's legend on one row, the split's on the next.
double draw_legend(Svg& svg, double width, bool with_exact, bool any_skipped, double y) {
  std::vector<LegendItem> success = {{"box", kBar, "sampled success of 10,000 runs"},
                                     {"box", kPickBar, "the library's pick"},
                                     {"whisker", kInk, "its 95 % interval"}};
  if (with_exact) success.push_back({"dot", kExactDot, "exact success (fair wheel)"});
  y = draw_legend_row(svg, width, success, y) + 6;
  // The second row lists just the colours and hatching that this chart can contain. If there are
  // none, no height is used for it.
  std::vector<LegendItem> other;
  if (with_exact) {
    other.push_back({"box", kGoal, "reach the goal"});
    other.push_back({"box", kLoss, "stop at the loss limit"});
    other.push_back({"box", kTable, "stop at a table limit"});
  }
  if (any_skipped) other.push_back({"hatch", "", "not played: above the goal, the balance or the loss limit"});
  return other.empty() ? y : draw_legend_row(svg, width, other, y) + 6;
}

}  // namespace

std::string sweep_chart_svg(const std::string& title, const std::string& subtitle,
                            const std::vector<SweepRow>& rows, const SweepMarks& marks, bool with_exact) {
  Layout l = layout_for(title, subtitle, rows, with_exact);
  Svg svg(l.width, title + " - " + subtitle);
  svg.raw(kHatch);
  draw_heading(svg, title, subtitle);
  // The grid lines come before the bars, so that the bars cover them.
  draw_success_axis(svg, l);
  for (std::size_t i = 0; i < rows.size(); ++i) draw_success_column(svg, l, i, rows[i], marks.library_pick == i);
  double y = draw_candidate_labels(svg, l, rows, marks);
  // Without exact figures the panel is left out and y stays below the labels, so the legend moves
  // up into its place.
  if (with_exact) y = draw_split_panel(svg, l, rows, y + 8);
  bool any_skipped = std::any_of(rows.begin(), rows.end(), [](const SweepRow& r) { return !r.skipped.empty(); });
  y = draw_legend(svg, l.width, with_exact, any_skipped, y + 14);
  return svg.finish(y + 12);
}

}  // namespace orbisk_sim
