#include "reports/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orbisk/error.h"
#include "reports/run_files.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

constexpr double kWidth = 800, kHeight = 420;
constexpr double kLeft = 80, kRight = 24, kTop = 56, kBottom = 64;

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? ' ' : c;
    }
  }
  return out;
}

// 12.5, 230, -4.25: at most two decimals, no trailing zeros.
std::string num(double x) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", x);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string text_of(const Value& v) { return v.is_string() ? v.get<std::string>() : orbisk::to_json_text(v); }

std::vector<double> numbers(const Value& list, const char* what) {
  if (!list.is_array()) throw orbisk::Error::host(std::string("update_graph: ") + what + " must be a list of numbers");
  std::vector<double> out;
  for (const Value& v : list) {
    if (!v.is_number())
      throw orbisk::Error::host(std::string("update_graph: ") + what + " must be a list of numbers, not holding " +
                                orbisk::describe(v));
    out.push_back(v.get<double>());
  }
  return out;
}

struct Scale {
  double lo, hi, from, to;
  double at(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

Scale y_scale(const GraphData& g) {
  double lo = g.initial_balance, hi = g.initial_balance;
  for (double b : g.balances) lo = std::min(lo, b), hi = std::max(hi, b);
  double pad = hi > lo ? (hi - lo) * 0.05 : 1;
  return {lo - pad, hi + pad, kHeight - kBottom, kTop};
}

Scale x_scale(const GraphData& g) {
  double lo = g.spins.empty() ? 0 : *std::min_element(g.spins.begin(), g.spins.end());
  double hi = g.spins.empty() ? 1 : *std::max_element(g.spins.begin(), g.spins.end());
  if (hi <= lo) hi = lo + 1;
  return {lo, hi, kLeft, kWidth - kRight};
}

std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\" " +
         style + "/>\n";
}

std::string label(double x, double y, const std::string& anchor, const std::string& text) {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\">" + xml_escaped(text) +
         "</text>\n";
}

std::string axes(const Scale& xs, const Scale& ys) {
  std::string s = line(kLeft, ys.from, kWidth - kRight, ys.from, "stroke=\"#444\"") +
                  line(kLeft, ys.from, kLeft, ys.to, "stroke=\"#444\"");
  for (int i = 0; i <= 4; ++i) {
    double v = ys.lo + (ys.hi - ys.lo) * i / 4, y = ys.at(v);
    s += line(kLeft - 4, y, kWidth - kRight, y, "stroke=\"#ddd\"") + label(kLeft - 8, y + 4, "end", num(v));
  }
  double step = std::max(1.0, std::ceil((xs.hi - xs.lo) / 10));
  for (double v = xs.lo; v <= xs.hi + 1e-9; v += step)
    s += line(xs.at(v), ys.from, xs.at(v), ys.from + 4, "stroke=\"#444\"") +
         label(xs.at(v), ys.from + 18, "middle", num(v));
  s += label((kLeft + kWidth - kRight) / 2, kHeight - 22, "middle", "spin");
  return s;
}

std::string curve(const GraphData& g, const Scale& xs, const Scale& ys) {
  std::string points;
  for (std::size_t i = 0; i < g.spins.size(); ++i)
    points += (i ? " " : "") + num(xs.at(g.spins[i])) + "," + num(ys.at(g.balances[i]));
  std::string s = "<polyline fill=\"none\" stroke=\"#1f6feb\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
  if (!g.spins.empty())
    s += "<circle cx=\"" + num(xs.at(g.spins.back())) + "\" cy=\"" + num(ys.at(g.balances.back())) +
         "\" r=\"4\" fill=\"#1f6feb\"/>\n";
  return s;
}

std::string caption(const GraphData& g) {
  std::string text = g.series;
  if (!g.spins.empty()) text += ": spin " + num(g.spins.back()) + ", balance " + num(g.balances.back());
  if (!g.stake.empty() && g.stake != "0") text += ", next stake " + g.stake;
  text += g.finished ? " (run finished)" : " (run in progress)";
  return text;
}

}  // namespace

std::string render_svg(const GraphData& g) {
  Scale xs = x_scale(g), ys = y_scale(g);
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) +
       "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<title>" + xml_escaped(g.title + " - " + g.series) + "</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text x=\"" + num(kLeft) + "\" y=\"30\" font-size=\"18\">" + xml_escaped(g.title) + "</text>\n";
  s += axes(xs, ys);
  double start = ys.at(g.initial_balance);
  s += line(kLeft, start, kWidth - kRight, start, "stroke=\"#999\" stroke-dasharray=\"6 4\"");
  s += label(kWidth - kRight, start - 6, "end", "start " + num(g.initial_balance));
  s += curve(g, xs, ys);
  s += label(kLeft, kHeight - 6, "start", caption(g));
  s += "</svg>\n";
  return s;
}

GraphWindow::GraphWindow(const Value& args, GraphOutcome& outcome, LiveView* view)
    : outcome_(outcome), view_(view) {
  if (!args.is_array() || args.size() != 4)
    throw orbisk::Error::host("LiveGraph takes 4 values (title, series, icon, initial_balance), not " +
                              std::to_string(args.is_array() ? args.size() : 1));
  if (!args[3].is_number())
    throw orbisk::Error::host("LiveGraph: the initial balance must be a number, not " + orbisk::describe(args[3]));
  data_.title = text_of(args[0]);
  data_.series = text_of(args[1]);
  data_.initial_balance = args[3].get<double>();
}

void GraphWindow::update(const Value& args) {
  if (args.size() != 4)
    throw orbisk::Error::host("update_graph takes 4 values (series, spins, balances, stake), not " +
                              std::to_string(args.size()));
  std::vector<double> spins = numbers(args[1], "the spins"), balances = numbers(args[2], "the balances");
  if (spins.size() != balances.size())
    throw orbisk::Error::host("update_graph: " + std::to_string(spins.size()) + " spins but " +
                              std::to_string(balances.size()) + " balances");
  if (!args[3].is_number())
    throw orbisk::Error::host("update_graph: the stake must be a number, not " + orbisk::describe(args[3]));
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
  if (op == "update_graph") {
    update(args);
  } else if (op == "keep_alive" || op == "run") {
    if (!args.empty()) throw orbisk::Error::host(std::string(op) + " takes no values");
    if (op == "run") {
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
