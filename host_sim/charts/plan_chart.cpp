/*
 * Draws three parts down one canvas: the grid of cells, the colour scale with its notes, and a
 * scatter of the choices. The width and the grid's size are worked out first from the headings and
 * the titles; after the grid, the scale and the scatter each start at a given y and return the y
 * below them, which finally gives the image its end. Cells and points are separate lists, so the
 * scatter picks its own scales from the points and does not depend on the cells.
 */
#include "charts/plan_chart.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "charts/chart_svg.h"
#include "stats.h"

namespace orbisk_sim {
namespace {

constexpr double kLeft = 110, kRight = 30, kTitleY = 30, kSubtitleY = 52, kGridTop = 104;
constexpr double kCellWidth = 112, kCellHeight = 58, kMinWidth = 760;
constexpr double kScatterHeight = 300;
constexpr const char* kFrontier = "#1e7d54";
constexpr const char* kChoiceDot = "#9aa5b1";

// The colour of a success from 0 to 100 %: from a pale yellow through
// green to a deep blue, evenly bright steps so that a cell's colour reads
// as its figure.
std::string success_colour(double percent) {
  // The stops stand for 0, 25, 50, 75 and 100 %, and a colour between two of them is mixed channel
  // by channel.
  static constexpr std::array<std::array<double, 3>, 5> stops = {
      {{255, 247, 188}, {194, 230, 153}, {120, 198, 121}, {49, 163, 84}, {0, 90, 50}}};
  double t = std::clamp(percent, 0.0, 100.0) / 100 * (stops.size() - 1);
  // Capped at the second to last stop, so that 100 % takes the last pair with f = 1 and doesn't
  // read past the end. For 60 %, t is 2.4, i is 2 and f is 0.4, which gives (92, 184, 106), or
  // #5cb86a.
  std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(t), stops.size() - 2);
  double f = t - static_cast<double>(i);
  auto channel = [&](int c) { return static_cast<int>(std::lround(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f)); };
  return fmt::format("#{:02x}{:02x}{:02x}", channel(0), channel(1), channel(2));
}

// White text on the dark end of the scale, ink on the light end.
const char* text_colour(double percent) { return percent >= 62 ? "white" : kInk; }

std::string short_percent(double p) { return fmt::format("{:.1f} %", p); }

struct Layout {
  double width = 0, left = kLeft, column = kCellWidth;
  double grid_top = kGridTop, grid_bottom = 0;
};

Layout layout_for(const std::string& title, const std::string& subtitle, const PlanGrid& g) {
  Layout l;
  // Counted as at least one column, so that the division below is defined for a grid without
  // goals.
  double columns = static_cast<double>(std::max<std::size_t>(g.goals.size(), 1));
  l.width = std::max({kMinWidth, kLeft + columns * kCellWidth + kRight, 48 + text_width(title, 18, true),
                      48 + text_width(subtitle, 13)});
  // The columns share whatever width was settled on: three goals need only 476 px, so the minimum
  // of 760 holds and each column becomes about 207 px wide.
  l.column = (l.width - kLeft - kRight) / columns;
  l.grid_bottom = kGridTop + kCellHeight * static_cast<double>(g.loss_limits.size());
  return l;
}

void draw_cell(Svg& svg, const Layout& l, const PlanGrid& g, std::size_t row, std::size_t column) {
  // Cells are stored row by row, so a list shorter than goals times loss limits would be read past
  // its end here.
  const PlanCell& c = g.cells[row * g.goals.size() + column];
  double x = l.left + l.column * static_cast<double>(column), y = l.grid_top + kCellHeight * static_cast<double>(row);
  double cx = x + l.column / 2;
  // Must come before the success is used: its default of 0 would otherwise be coloured and printed
  // as a real 0 %.
  if (c.best.empty()) {
    svg.rect("cell cell-none", x + 1, y + 1, l.column - 2, kCellHeight - 2, "fill=\"#f3f3f3\"",
             fmt::format("goal {}, loss limit {}: no base unit is played", g.goals[column], g.loss_limits[row]));
    svg.text("cell-value", cx, y + kCellHeight / 2 + 4, "none played", "text-anchor=\"middle\" font-size=\"11\" " + fill(kMuted));
    return;
  }
  std::string tooltip = fmt::format("goal {}, loss limit {}: base unit {}, success {}{}{}", g.goals[column],
                                    g.loss_limits[row], c.best, percent_text(c.success), c.sampled ? " (sampled)" : "",
                                    c.within_noise ? ", the runner-up within the sampling noise" : "");
  svg.rect(c.on_frontier ? "cell frontier-cell" : "cell", x + 1, y + 1, l.column - 2, kCellHeight - 2,
           "fill=\"" + success_colour(c.success) + "\"" +
               (c.on_frontier ? fmt::format(R"( stroke="{}" stroke-width="3")", kInk) : std::string()),
           tooltip);
  const std::string ink = std::string("fill=\"") + text_colour(c.success) + "\"";
  svg.text("cell-unit", cx, y + 25, c.best, "text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\" " + ink);
  // The word "sampled" and the "~" are explained by the notes in draw_scale; change them together.
  std::string value = short_percent(c.success) + (c.sampled ? " sampled" : "") + (c.within_noise ? " ~" : "");
  svg.text("cell-value", cx, y + 43, value, "text-anchor=\"middle\" font-size=\"11\" " + ink);
}

void draw_grid(Svg& svg, const Layout& l, const PlanGrid& g) {
  svg.text("axis-label", l.left + (l.width - kRight - l.left) / 2, kGridTop - 30, "goal (profit to reach)",
           "text-anchor=\"middle\" " + fill(kInk));
  for (std::size_t c = 0; c < g.goals.size(); ++c)
    svg.text("tick column-head", l.left + l.column * (static_cast<double>(c) + 0.5), kGridTop - 10, g.goals[c],
             "text-anchor=\"middle\" " + fill(kInk));
  // The extra 4 px lowers the text's baseline, so that the heading looks centred on its row.
  for (std::size_t r = 0; r < g.loss_limits.size(); ++r)
    svg.text("tick row-head", l.left - 10, kGridTop + kCellHeight * (static_cast<double>(r) + 0.5) + 4,
             g.loss_limits[r], "text-anchor=\"end\" " + fill(kInk));
  svg.upright_text("axis-label", 24, (l.grid_top + l.grid_bottom) / 2, "loss limit", "text-anchor=\"middle\" " + fill(kInk));
  for (std::size_t r = 0; r < g.loss_limits.size(); ++r)
    for (std::size_t c = 0; c < g.goals.size(); ++c) draw_cell(svg, l, g, r, c);
}

// The colour scale under the grid, and what the marks mean; returns the y
// below it.
double draw_scale(Svg& svg, const Layout& l, double y) {
  const double x0 = l.left, w = std::min(320.0, l.width - kRight - l.left), h = 12;
  svg.text("legend", x0, y, "success of the best base unit", "font-size=\"11\" " + fill(kInk));
  const int steps = 50;
  // Each step takes the colour at its middle, from 1 % for the first to 99 % for the last. The
  // extra half pixel of width makes neighbours overlap and hides hairline gaps.
  for (int i = 0; i < steps; ++i)
    svg.rect("scale-step", x0 + w * i / steps, y + 6, w / steps + 0.5, h, "fill=\"" + success_colour(100.0 * (i + 0.5) / steps) + "\"");
  for (int p = 0; p <= 100; p += 25)
    svg.text("tick scale-tick", x0 + w * p / 100, y + 6 + h + 14, fmt::format("{} %", p),
             "text-anchor=\"middle\" font-size=\"11\" " + fill(kMuted));
  double note_y = y + 6 + h + 34;
  svg.rect("legend-swatch", x0, note_y - 10, 14, 12, fmt::format(R"(fill="white" stroke="{}" stroke-width="3")", kInk));
  svg.text("legend", x0 + 20, note_y, "on the frontier: no other choice has more success and less average loss",
           "font-size=\"11\" " + fill(kInk));
  svg.text("legend", x0, note_y + 18,
           "\"sampled\": too large to work out exactly; \"~\": the runner-up lies within the sampling noise",
           "font-size=\"11\" " + fill(kInk));
  return note_y + 30;
}

// The comparisons are strict, so boxes that only touch don't overlap. y grows downwards, hence top
// is the smaller number.
struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// The scatter of success against average loss; returns the y below it.
double draw_scatter(Svg& svg, const Layout& l, const PlanGrid& g, double y) {
  svg.text("panel-title", l.left, y + 14, "Success against the average loss of a run",
           "font-size=\"13\" font-weight=\"bold\" " + fill(kInk));
  svg.text("legend", l.left, y + 32,
           "each dot a choice worked out exactly; the frontier's are labelled base unit: goal/loss limit",
           "font-size=\"11\" " + fill(kMuted));
  double top = y + 52, bottom = top + kScatterHeight, left = l.left, right = l.width - kRight;
  // low and high start at the opposite ends, so the first point replaces them; with no points they
  // would stay reversed, which the test after the loop puts right.
  double most_loss = 0, low = 100, high = 0;
  for (const PlanPoint& p : g.points) {
    most_loss = std::max(most_loss, p.average_loss);
    low = std::min(low, p.success);
    high = std::max(high, p.success);
  }
  if (g.points.empty()) low = 0, high = 100;
  // The floor of 0.01 gives the axis a length when no choice has an average loss above 0.
  Ticks xs = round_ticks(0, std::max(most_loss, 0.01), 6);
  xs.first = 0;
  // The success axis needn't begin at 0: successes from 61 to 84 ask for a scale from 59 to 86.
  // The clamps keep the margin from asking for less than 0 or more than 100 %.
  Ticks ys = round_ticks(std::max(0.0, low - 2), std::min(100.0, high + 2), 6);
  auto px = [&](double loss) { return left + (right - left) * (loss - xs.first) / (xs.last - xs.first); };
  auto py = [&](double success) { return bottom - (bottom - top) * (success - ys.first) / (ys.last - ys.first); };
  for (double v : ys.values()) {
    svg.line("grid scatter-grid", left, py(v), right, py(v), "stroke=\"#e3e6e8\"");
    svg.text("tick", left - 8, py(v) + 4, tick_text(v, ys.step) + " %", "text-anchor=\"end\" " + fill(kMuted));
  }
  for (double v : xs.values())
    svg.text("tick", px(v), bottom + 16, tick_text(v, xs.step), "text-anchor=\"middle\" " + fill(kMuted));
  svg.line("axis", left, bottom, right, bottom, "stroke=\"#9aa5b1\"");
  svg.upright_text("axis-label", 24, (top + bottom) / 2, "success", "text-anchor=\"middle\" " + fill(kInk));
  svg.text("axis-label", (left + right) / 2, bottom + 36, "average loss per run", "text-anchor=\"middle\" " + fill(kInk));
  // The other choices are drawn before the frontier, so that its line and dots lie over them.
  for (const PlanPoint& p : g.points)
    if (!p.on_frontier)
      svg.circle("choice-dot", px(p.average_loss), py(p.success), 3, fill(kChoiceDot),
                 fmt::format("{}: {}, average loss {:.2f}", p.label, percent_text(p.success), p.average_loss));
  std::vector<const PlanPoint*> line;
  for (const PlanPoint& p : g.points)
    if (p.on_frontier) line.push_back(&p);
  // Ordered by loss, the line runs from left to right without doubling back. The same order
  // decides which point gets to place its label first.
  std::sort(line.begin(), line.end(), [](const PlanPoint* a, const PlanPoint* b) { return a->average_loss < b->average_loss; });
  for (std::size_t i = 1; i < line.size(); ++i)
    svg.line("frontier-line", px(line[i - 1]->average_loss), py(line[i - 1]->success), px(line[i]->average_loss),
             py(line[i]->success), fmt::format(R"(stroke="{}" stroke-width="2")", kFrontier));
  // Labels beside the frontier's points where they fit clear of each other
  // and of the points; the rest keep their tooltips.
  std::vector<Box> taken;
  // Room is reserved for all the points before any label is placed, so a label also keeps clear of
  // frontier dots that are still to be drawn. The half sizes are a little larger than the dots.
  for (const PlanPoint& p : g.points) {
    double r = p.on_frontier ? 6 : 4;
    taken.push_back({px(p.average_loss) - r, py(p.success) - r, px(p.average_loss) + r, py(p.success) + r});
  }
  for (const PlanPoint* p : line) {
    double x = px(p->average_loss), yy = py(p->success), w = text_width(p->label, 10), h = 12;
    svg.circle("frontier-dot", x, yy, 4.5, fmt::format(R"(fill="{}" stroke="white" stroke-width="1.5")", kFrontier),
               fmt::format("{}: {}, average loss {:.2f}", p->label, percent_text(p->success), p->average_loss));
    struct Spot {
      double dx, dy;
      bool after;  // the label starts at the spot; else it ends there
    };
    // The spots are tried in this order and the first that fits is taken: right, left, lower
    // right, upper left. The 8 px sideways clear the 6 px reserved around the point itself.
    for (const Spot& s : {Spot{8, 4, true}, Spot{-8, 4, false}, Spot{8, 16, true}, Spot{-8, -8, false}}) {
      double dx = s.dx, dy = s.dy;
      const char* anchor = s.after ? "start" : "end";
      double x0 = s.after ? x + dx : x + dx - w;
      // The box reaches from 10 px above the text's baseline to 2 px below it. For a point at
      // (200, 300) with a 60 px label, the first spot gives x from 208 to 268 and y from 294 to
      // 306.
      Box b{x0, yy + dy - h + 2, x0 + w, yy + dy + 2};
      if (b.left < left || b.right > l.width - 4 || b.top < top - 8 || b.bottom > bottom) continue;
      if (std::any_of(taken.begin(), taken.end(), [&](const Box& t) { return t.overlaps(b); })) continue;
      // Later labels must avoid this one too.
      taken.push_back(b);
      svg.text("frontier-label", x + dx, yy + dy, p->label,
               fmt::format("text-anchor=\"{}\" font-size=\"10\" {}", anchor, fill(kInk)));
      break;
    }
  }
  return bottom + 50;
}

}  // namespace

std::string plan_chart_svg(const std::string& title, const std::string& subtitle, const PlanGrid& grid) {
  Layout l = layout_for(title, subtitle, grid);
  Svg svg(l.width, title + " - " + subtitle);
  svg.text("title", 24, kTitleY, title, "font-size=\"18\" font-weight=\"bold\" " + fill(kInk));
  svg.text("subtitle", 24, kSubtitleY, subtitle, "font-size=\"13\" " + fill(kMuted));
  draw_grid(svg, l, grid);
  double y = draw_scale(svg, l, l.grid_bottom + 28);
  y = draw_scatter(svg, l, grid, y + 8);
  return svg.finish(y);
}

}  // namespace orbisk_sim
