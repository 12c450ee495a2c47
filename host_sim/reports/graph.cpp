#include "reports/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/chart_svg.h"
#include "orbisk/check.h"
#include "orbisk/entry_points.h"
#include "orbisk/error.h"
#include "reports/run_files.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

constexpr double kWidth = 800, kHeight = 450;
constexpr double kLeft = 84, kRight = 124, kTop = 76, kBottom = 78;
constexpr double kTitleLeft = 20;
constexpr std::size_t kTitleChars = 62;  // a bold 18 px title of this many letters fits the width

// At most `most` letters of a UTF-8 text, with an ellipsis when cut.
std::string shortened(const std::string& text, std::size_t most) {
  std::size_t letters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;  // inside a letter
    if (++letters > most) return text.substr(0, i) + "\xe2\x80\xa6";
  }
  return text;
}

std::string text_of(const Value& v) { return v.is_string() ? v.get<std::string>() : orbisk::to_json_text(v); }

std::vector<double> numbers(const Value& list, const std::string& what) {
  std::vector<double> out;
  for (const Value& v : orbisk::check_list(list, "update_graph: " + what, orbisk::kHostRules))
    out.push_back(orbisk::check_number(v, "update_graph: entry " + std::to_string(out.size()) + " of " + what,
                                       orbisk::kHostRules));
  return out;
}

// The values of a call of the graph window's operation `op`, bound as the
// host's other operations are: by position, a host error for another count.
orbisk::Args bound(const char* op, const std::vector<const char*>& params, const Value& args) {
  return orbisk::bind_arguments({op, params, orbisk::Binding::kPositionOnly, orbisk::Callee::kHostOperation}, args,
                                Value());
}

struct Scale {
  double lo, hi, from, to;
  double at(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

double loss_floor(const GraphData& g) { return g.initial_balance - g.run->max_loss; }
double goal_line(const GraphData& g) { return g.initial_balance + g.run->goal; }

// The balance axis: the curve, the start, the goal and the loss limit, out
// to the nearest ticks.
Scale y_scale(const GraphData& g, TickValues& ticks) {
  double lo = g.initial_balance, hi = g.initial_balance;
  for (double b : g.balances) lo = std::min(lo, b), hi = std::max(hi, b);
  if (g.run) {
    lo = std::min({lo, loss_floor(g), goal_line(g)});
    hi = std::max({hi, loss_floor(g), goal_line(g)});
  }
  if (hi <= lo) lo -= 1, hi += 1;
  // A little room beyond the extremes, so that no line lies on the axis;
  // the ticks are the round values inside.
  double pad = (hi - lo) * 0.04;
  ticks = nice_ticks(lo - pad, hi + pad, 8);
  return {lo - pad, hi + pad, kHeight - kBottom, kTop};
}

// The spin axis, from the first spin to the last: the run ends where the
// axis does.
Scale x_scale(const GraphData& g) {
  double lo = g.spins.empty() ? 0 : *std::min_element(g.spins.begin(), g.spins.end());
  double hi = g.spins.empty() ? 1 : *std::max_element(g.spins.begin(), g.spins.end());
  if (hi <= lo) hi = lo + 1;
  return {lo, hi, kLeft, kWidth - kRight};
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" + svg_number(x2) + "\" y2=\"" + svg_number(y2) + "\" " +
         attributes + "/>\n";
}

std::string label(double x, double y, const std::string& anchor, const std::string& text,
                  const std::string& attributes = "") {
  return "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" text-anchor=\"" + anchor + "\"" +
         (attributes.empty() ? "" : " " + attributes) + ">" + xml_escaped(text) + "</text>\n";
}

std::string y_axis(const Scale& ys, const TickValues& ticks, const GraphData& g) {
  std::string s = "<g id=\"y-axis\">\n" + line(kLeft, ys.from, kLeft, ys.to, "stroke=\"#57606a\"");
  for (double v : ticks.values) {
    double y = ys.at(v);
    s += line(kLeft + 1, y, kWidth - kRight, y, "stroke=\"#eaeef2\"") + line(kLeft - 5, y, kLeft, y, "stroke=\"#57606a\"") +
         label(kLeft - 8, y + 4, "end", svg_number(v), "class=\"tick\" fill=\"#57606a\"");
  }
  std::string unit = g.run && !g.run->currency.empty() ? "balance (" + g.run->currency + ")" : "balance";
  double middle = (ys.from + ys.to) / 2;
  s += "<text id=\"y-label\" x=\"0\" y=\"0\" text-anchor=\"middle\" fill=\"#24292f\" transform=\"translate(20 " +
       svg_number(middle) + ") rotate(-90)\">" + xml_escaped(unit) + "</text>\n";
  return s + "</g>\n";
}

std::string x_axis(const Scale& xs, const Scale& ys) {
  std::string s = "<g id=\"x-axis\">\n" + line(kLeft, ys.from, kWidth - kRight, ys.from, "stroke=\"#57606a\"");
  TickValues ticks = nice_ticks(xs.lo, xs.hi, 10);
  if (ticks.step < 1) {  // whole spins only
    ticks = TickValues{std::ceil(xs.lo), 1, {}};
    for (double v = ticks.first; v <= xs.hi; ++v) ticks.values.push_back(v);
  }
  std::vector<double> values = ticks.values;
  // The axis ends where the run ends: its last spin is marked, unless a tick
  // stands close by.
  if (values.empty() || xs.hi - values.back() >= ticks.step / 2) values.push_back(xs.hi);
  for (double v : values)
    s += line(xs.at(v), ys.from, xs.at(v), ys.from + 5, "stroke=\"#57606a\"") +
         label(xs.at(v), ys.from + 19, "middle", svg_number(v), "class=\"tick\" fill=\"#57606a\"");
  s += label((kLeft + kWidth - kRight) / 2, ys.from + 40, "middle", "spin", "id=\"x-label\" fill=\"#24292f\"");
  return s + "</g>\n";
}

// A dashed level line across the plot: the starting balance, the goal, the
// loss limit.
struct Level {
  std::string id, colour, text;
  double y;
};

// The lines, with their labels in the margin beside the plot's right end,
// moved apart where lines lie too close for their labels.
std::string level_lines(const GraphData& g, const Scale& ys) {
  std::vector<Level> levels = {{"start", "#6e7781", "start " + svg_number(g.initial_balance), ys.at(g.initial_balance)}};
  if (g.run) {
    levels.push_back({"goal", "#1a7f37", "goal " + svg_number(goal_line(g)), ys.at(goal_line(g))});
    levels.push_back({"loss", "#cf222e", "loss limit " + svg_number(loss_floor(g)), ys.at(loss_floor(g))});
  }
  std::string s;
  for (const Level& l : levels)
    s += line(kLeft, l.y, kWidth - kRight, l.y,
              "id=\"" + l.id + "-line\" stroke=\"" + l.colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"");
  std::sort(levels.begin(), levels.end(), [](const Level& a, const Level& b) { return a.y < b.y; });
  constexpr double kGap = 14;
  std::vector<double> at;
  for (const Level& l : levels) at.push_back(at.empty() ? l.y : std::max(l.y, at.back() + kGap));
  double over = at.back() - (kHeight - kBottom);  // keep the lowest above the spin axis's labels
  for (std::size_t i = at.size(); over > 0 && i-- > 0;) {
    at[i] -= over;
    over = i > 0 ? at[i - 1] + kGap - at[i] : 0;
  }
  for (std::size_t i = 0; i < levels.size(); ++i)
    s += label(kWidth - kRight + 8, at[i] + 4, "start", levels[i].text,
               "id=\"" + levels[i].id + "-label\" fill=\"" + levels[i].colour + "\"");
  return s;
}

std::string curve(const GraphData& g, const Scale& xs, const Scale& ys) {
  std::string points;
  for (std::size_t i = 0; i < g.spins.size(); ++i)
    points += (i ? " " : "") + svg_number(xs.at(g.spins[i])) + "," + svg_number(ys.at(g.balances[i]));
  std::string s = "<polyline id=\"curve\" fill=\"none\" stroke=\"#0969da\" stroke-width=\"2\" "
                  "stroke-linejoin=\"round\" points=\"" + points + "\"/>\n";
  // A dot on each spin while they are few enough to tell apart, and on the last.
  bool dots = g.spins.size() <= 60;
  for (std::size_t i = 0; i < g.spins.size(); ++i)
    if (dots || i + 1 == g.spins.size())
      s += "<circle cx=\"" + svg_number(xs.at(g.spins[i])) + "\" cy=\"" + svg_number(ys.at(g.balances[i])) + "\" r=\"" +
           (i + 1 == g.spins.size() ? "4" : "2.5") + "\" fill=\"#0969da\"/>\n";
  return s;
}

// "KEX Drovik at Demo, Table 1: base unit 1 USD", or LiveGraph's title
// when the host does not know the run.
std::string heading(const GraphData& g) {
  if (!g.run) return g.title;
  std::string text = g.series + " at " + g.run->casino + ", " + g.run->table + ": base unit " + g.run->base_unit;
  if (!g.run->currency.empty()) text += " " + g.run->currency;
  return text;
}

std::string caption(const GraphData& g) {
  std::string text = g.series;
  if (!g.spins.empty()) text += ": spin " + svg_number(g.spins.back()) + ", balance " + svg_number(g.balances.back());
  if (!g.stake.empty() && g.stake != "0") text += ", next stake " + g.stake;
  text += g.finished ? " (run finished)" : " (run in progress)";
  return text;
}

}  // namespace

std::string render_svg(const GraphData& g) {
  TickValues y_ticks;
  Scale xs = x_scale(g), ys = y_scale(g, y_ticks);
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_number(kWidth) + "\" height=\"" + svg_number(kHeight) +
       "\" viewBox=\"0 0 " + svg_number(kWidth) + " " + svg_number(kHeight) +
       "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n";
  s += "<title>" + xml_escaped(g.title + " - " + g.series) + "</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text id=\"title\" x=\"" + svg_number(kTitleLeft) + "\" y=\"32\" font-size=\"18\" font-weight=\"bold\" fill=\"#24292f\">" +
       xml_escaped(shortened(heading(g), kTitleChars)) + "</text>\n";
  if (g.run)
    s += label(kTitleLeft, 54, "start",
               g.title + ": starting at " + svg_number(g.initial_balance) + ", goal +" + svg_number(g.run->goal) +
                   ", loss limit " + svg_number(g.run->max_loss),
               "id=\"subtitle\" fill=\"#57606a\"");
  s += y_axis(ys, y_ticks, g) + x_axis(xs, ys) + level_lines(g, ys) + curve(g, xs, ys);
  s += label(kTitleLeft, kHeight - 10, "start", caption(g), "id=\"caption\" fill=\"#24292f\"");
  s += "</svg>\n";
  return s;
}

GraphWindow::GraphWindow(const Value& args, GraphOutcome& outcome, LiveView* view, std::optional<GraphRun> run)
    : outcome_(outcome), view_(view) {
  data_.run = std::move(run);
  static const std::vector<const char*> kValues = {"title", "series", "icon", "initial_balance"};
  const orbisk::Args a = bound("LiveGraph", kValues, args);
  data_.initial_balance = orbisk::check_number(a[3], "LiveGraph: the initial balance", orbisk::kHostRules);
  data_.title = text_of(a[0]);
  data_.series = text_of(a[1]);
}

void GraphWindow::update(const Value& args) {
  static const std::vector<const char*> kValues = {"series", "spins", "balances", "stake"};
  bound("update_graph", kValues, args);
  std::vector<double> spins = numbers(args[1], "the spins"), balances = numbers(args[2], "the balances");
  if (spins.size() != balances.size())
    throw orbisk::Error::host("update_graph: " + std::to_string(spins.size()) + " spins but " +
                              std::to_string(balances.size()) + " balances");
  orbisk::check_number(args[3], "update_graph: the stake", orbisk::kHostRules);
  data_.series = text_of(args[0]);
  data_.spins = std::move(spins);
  data_.balances = std::move(balances);
  data_.stake = orbisk::to_json_text(args[3]);
  draw();
  if (view_) view_->on_graph(args[1], args[2], args[3]);
}

void GraphWindow::draw() {
  // Redrawn on every spin: replaced atomically, but not forced to the disk
  // each time.
  write_atomically(outcome_.file, render_svg(data_), data_.finished);
  outcome_.written = true;
  outcome_.points = data_.spins.size();
  outcome_.finished = data_.finished;
}

Value GraphWindow::call(std::string_view op, const Value& args) {
  if (op == ORBISK_GRAPH_OP_UPDATE_GRAPH) {
    update(args);
  } else if (op == ORBISK_GRAPH_OP_KEEP_ALIVE || op == ORBISK_GRAPH_OP_RUN) {
    if (!args.empty()) throw orbisk::Error::host(std::string(op) + " takes no values");
    if (op == ORBISK_GRAPH_OP_RUN) {
      data_.finished = true;  // no window to hand the thread to: finish the image, return at once
      draw();
    } else if (view_) {
      view_->refresh();
    }
  } else {
    throw orbisk::Error::host("the graph window has no operation '" + std::string(op) + "'");
  }
  return nullptr;
}

}  // namespace orbisk_sim
