/*
 * Turns the exact distribution of final balances into an SVG histogram. The balances are read
 * twice, once into bins of equal width for the columns and once into three group totals for the
 * sentences above the plot; both passes sort a balance with the same test, so words and colours
 * agree. The sentences are drawn first, because their number decides where the plot begins. The
 * two scales are set next, and the axes, columns and markers are placed through them.
 */
#include "charts/outcome_chart.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "charts/chart_svg.h"
#include "stats.h"

namespace orbisk_sim {
namespace {

constexpr double kWidth = 900, kLeft = 82, kRight = 36;
constexpr double kTitleY = 30, kSubtitleY = 52, kPlotHeight = 300;
constexpr double kMinVisible = 2;  // px: a bin with any runs in it is never flat
// Half a cent, so that rounding in the balances can't move a run to another group: with start 100
// and goal 50, 149.9999999 still counts as reaching 150, while 149.99 does not.
constexpr double kCentsSlack = 0.005;


// The values are indexes into the shares of a bin, the group sums and the class and colour tables
// of draw_bins, so all of these must keep this order.
enum Group { kWon = 0, kLost = 1, kShortOfGoal = 2 };

// What the runs that end at `balance` did.
Group group_of(double balance, double start, double goal) {
  if (balance >= start + goal - kCentsSlack) return kWon;
  // A balance equal to the start is no loss: with start 100 the limit is 99.995, so 100 falls
  // through to the last group.
  if (balance < start - kCentsSlack) return kLost;
  return kShortOfGoal;
}

// The balances mean something only while share is above 0. weighted adds up balance times percent,
// so weighted / share is the group's mean balance.
struct GroupSum {
  double share = 0;  // percent of runs
  double low = 0, high = 0, weighted = 0;
};

struct Bins {
  double origin = 0, width = 1;
  std::vector<std::array<double, 3>> share;  // percent of runs, by group
};

Bins bin(const ExactFigures& f, double start, double goal) {
  double lo = f.final_balance.front().first, hi = f.final_balance.back().first;
  Bins b;
  b.width = round_ticks(lo, hi, 48).step;
  // Bin edges fall on multiples of the width: a lowest balance of 37 with width 10 gives origin
  // 30, which puts that balance in bin 0.
  b.origin = std::floor(lo / b.width) * b.width;
  // The small slack keeps a balance that lies on an edge in the bin starting there: 0.3 / 0.1
  // comes out just below 3 in floating point and would otherwise land in bin 2.
  auto index = [&](double x) { return static_cast<std::size_t>(std::floor((x - b.origin) / b.width + 1e-9)); };
  b.share.assign(index(hi) + 1, {0, 0, 0});
  // A bin can hold more than one group, when the start or the goal falls inside it; the shares
  // stay apart so that the column can be split.
  for (const auto& [balance, p] : f.final_balance) b.share[index(balance)][group_of(balance, start, goal)] += 100 * p;
  return b;
}

std::array<GroupSum, 3> sums(const ExactFigures& f, double start, double goal) {
  std::array<GroupSum, 3> s;
  for (const auto& [balance, p] : f.final_balance) {
    GroupSum& g = s[group_of(balance, start, goal)];
    // Relies on the balances rising: the first one met is the group's lowest, and the last one to
    // overwrite high is its highest.
    if (g.share == 0) g.low = balance;
    g.high = balance;
    g.share += 100 * p;
    g.weighted += balance * p * 100;
  }
  return s;
}

std::string money(double x) { return fmt::format("{:.2f}", x); }

// The scales must be set before x() or y() is called. y() divides by the last tick alone, so it is
// right only for a scale that begins at 0.
struct Plot {
  double top = 0, bottom = 0, left = kLeft, right = kWidth - kRight;
  Ticks x_ticks, y_ticks;
  double x(double balance) const {
    return left + (right - left) * (balance - x_ticks.first) / (x_ticks.last - x_ticks.first);
  }
  double y(double percent) const { return bottom - (bottom - top) * percent / y_ticks.last; }
};

// The words above the plot; returns the y below them.
double draw_summary(Svg& svg, const std::array<GroupSum, 3>& s, double start, double y) {
  struct Line {
    Group group;
    const char* colour;
    std::string text;
  };
  std::vector<Line> lines;
  const GroupSum &won = s[kWon], &lost = s[kLost], &between = s[kShortOfGoal];
  if (won.share > 0)
    lines.push_back({kWon, kGoal,
                     fmt::format("{} of runs reach the goal, with a profit of {} to {}", percent_text(won.share),
                                 money(won.low - start), money(won.high - start))});
  // The test also guards the division by the share. Losses are given as positive amounts: with
  // start 100, a mean of 70 and a lowest balance of 0 read as 30.00 on average and 100.00 at most.
  if (lost.share > 0)
    lines.push_back({kLost, kLoss,
                     fmt::format("{} of runs lose money: {} on average, {} at most", percent_text(lost.share),
                                 money(start - lost.weighted / lost.share), money(start - lost.low))});
  if (between.share > 0)
    lines.push_back({kShortOfGoal, kTable,
                     percent_text(between.share) + " of runs stop short of the goal without a loss (at a table "
                                                   "or loss limit)"});
  for (const Line& line : lines) {
    svg.rect("summary-swatch", 24, y - 11, 14, 14, fill(line.colour));
    svg.text(line.group == kWon ? "summary summary-won" : line.group == kLost ? "summary summary-lost" : "summary summary-short",
             46, y, line.text, "font-size=\"13\" " + fill(kInk));
    y += 22;
  }
  return y;
}

void draw_axes(Svg& svg, const Plot& p) {
  for (double v : p.y_ticks.values()) {
    svg.line("grid", p.left, p.y(v), p.right, p.y(v), "stroke=\"#e3e6e8\"");
    svg.text("tick", p.left - 8, p.y(v) + 4, tick_text(v, p.y_ticks.step) + " %", "text-anchor=\"end\" " + fill(kMuted));
  }
  for (double v : p.x_ticks.values()) {
    svg.line("tick-mark", p.x(v), p.bottom, p.x(v), p.bottom + 5, "stroke=\"#9aa5b1\"");
    svg.text("tick", p.x(v), p.bottom + 19, tick_text(v, p.x_ticks.step), "text-anchor=\"middle\" " + fill(kMuted));
  }
  svg.line("axis", p.left, p.bottom, p.right, p.bottom, "stroke=\"#9aa5b1\"");
  svg.text("axis-label", (p.left + p.right) / 2, p.bottom + 40, "final balance of a run",
           "text-anchor=\"middle\" " + fill(kInk));
  svg.upright_text("axis-label", 22, (p.top + p.bottom) / 2, "share of runs", "text-anchor=\"middle\" " + fill(kInk));
}

void draw_bins(Svg& svg, const Plot& p, const Bins& b) {
  static const char* const kClass[3] = {"bin bin-won", "bin bin-lost", "bin bin-short"};
  static const char* const kColour[3] = {kGoal, kLoss, kTable};
  for (std::size_t i = 0; i < b.share.size(); ++i) {
    double from = b.origin + b.width * static_cast<double>(i), to = from + b.width;
    // Half a pixel is left free on either side, so a 10 px bin gets a 9 px column; very narrow
    // bins still get 1 px.
    double x = p.x(from) + 0.5, w = std::max(1.0, p.x(to) - p.x(from) - 1), y = p.bottom;
    for (int g : {kWon, kShortOfGoal, kLost}) {
      double share = b.share[i][g];
      if (share <= 0) continue;
      // Segments are stacked upwards from the axis, with y as the running top. A share worth 0.1
      // px is raised to 2 px and lifts what stands above it, so a column can be slightly taller
      // than its scale; the tooltip has the true share.
      double h = std::max(kMinVisible, p.bottom - p.y(share));
      svg.rect(kClass[g], x, y - h, w, h, fill(kColour[g]),
               fmt::format("{} to {}: {} of runs", money(from), money(to), percent_text(share)));
      y -= h;
    }
  }
}

// A dashed upright line across the plot with its label above it, left or
// right of the line, and kept off the line at `avoid_x`.
void draw_marker(Svg& svg, const Plot& p, const char* cls, double balance, const std::string& label, bool label_left,
                 const char* colour, double avoid_x) {
  double x = p.x(balance), w = text_width(label, 11);
  svg.line(cls, x, p.top - 4, x, p.bottom, fmt::format(R"(stroke="{}" stroke-dasharray="4 3")", colour));
  double at = label_left ? x - 4 : x + 4;
  // If the line to avoid crosses the label, the label moves beyond it: with the marker at 300 and
  // a 60 px label ending at 296, a line at 280 makes it end at 276. The next test mirrors this for
  // labels on the right.
  if (label_left && avoid_x > at - w - 2 && avoid_x < x) at = avoid_x - 4;
  if (!label_left && avoid_x > x && avoid_x < at + w + 2) at = avoid_x + 4;
  svg.text(std::string(cls) + "-label", at, p.top - 8, label,
           fmt::format(R"(font-size="11" text-anchor="{}" {})", label_left ? "end" : "start", fill(colour)));
}

}  // namespace

std::string outcome_chart_svg(const std::string& title, const std::string& subtitle, const ExactFigures& f,
                              double initial_balance, double goal) {
  Bins b = bin(f, initial_balance, goal);
  std::array<GroupSum, 3> s = sums(f, initial_balance, goal);
  double width = std::max({kWidth, 48 + text_width(title, 18, true), 48 + text_width(subtitle, 13)});
  Svg svg(width, title + " - " + subtitle);
  svg.text("title", 24, kTitleY, title, "font-size=\"18\" font-weight=\"bold\" " + fill(kInk));
  svg.text("subtitle", 24, kSubtitleY, subtitle, "font-size=\"13\" " + fill(kMuted));
  double y = draw_summary(svg, s, initial_balance, kSubtitleY + 34);

  Plot p;
  p.right = width - kRight;
  p.top = y + 44;
  p.bottom = p.top + kPlotHeight;
  double last_edge = b.origin + b.width * static_cast<double>(b.share.size());
  // The start and the goal are taken into the range so that their markers lie on the plot even
  // when no run ends near them.
  p.x_ticks = round_ticks(std::min({b.origin, initial_balance}), std::max({last_edge, initial_balance + goal}), 9);
  double tallest = 0;
  for (const auto& shares : b.share) tallest = std::max(tallest, shares[0] + shares[1] + shares[2]);
  // A little headroom above the tallest column; the floor of 1 % keeps the scale from having no
  // length.
  p.y_ticks = round_ticks(0, std::max(tallest * 1.05, 1.0), 6);
  p.y_ticks.first = 0;
  draw_axes(svg, p);
  draw_bins(svg, p, b);
  double total = s[0].share + s[1].share + s[2].share;
  // Without a given expected profit, the mean comes from the group sums. The factor of 100 is in
  // both parts and cancels: 60 % at 150 and 40 % at 0 give 9000 / 100 = 90.
  double average = f.expected_profit ? initial_balance + *f.expected_profit
                   : total > 0        ? (s[0].weighted + s[1].weighted + s[2].weighted) / total
                                      : initial_balance;
  // The average's label has a row of its own above the start and goal
  // labels, which it would often meet: the average lies near the start.
  double ax = p.x(average), profit = average - initial_balance;
  svg.line("average-line", ax, p.top - 20, ax, p.bottom, fmt::format(R"(stroke="{}" stroke-width="1.5")", kInk));
  // The label runs towards the middle of the plot, away from the nearer edge.
  bool label_left = ax > (p.left + p.right) / 2;
  svg.text("average-label", label_left ? ax - 5 : ax + 5, p.top - 24,
           fmt::format("average final balance {}: a {} of {} a run", money(average), profit < 0 ? "loss" : "profit",
                       money(std::fabs(profit))),
           fmt::format(R"(font-size="11" font-weight="bold" text-anchor="{}" {})", label_left ? "end" : "start",
                       fill(kInk)));
  // The average line rises through the row of these two labels, so its position is passed as the
  // one to avoid.
  draw_marker(svg, p, "start-line", initial_balance, "start " + money(initial_balance), true, kMuted, ax);
  draw_marker(svg, p, "goal-line", initial_balance + goal, "goal " + money(initial_balance + goal), false, kGoal, ax);
  return svg.finish(p.bottom + 60);
}

}  // namespace orbisk_sim
