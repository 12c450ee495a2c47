// The balance curve of orbisk-sim (graphs/RUN.svg): round tick values, a
// spin axis that ends where the run ends, the goal and loss limit lines, the
// currency and a title that names the run. The rendered image is checked
// in tests/browser/graph_render.test.js.
#include "reports/graph.h"

#include "charts/chart_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace orbisk_sim {
namespace {

// The attributes of the SVG element with `id`, and its text.
struct Element {
  std::map<std::string, std::string> attributes;
  std::string text;
  double number(const std::string& name) const { return std::stod(attributes.at(name)); }
};

Element element(const std::string& svg, const std::string& id) {
  std::smatch m;
  Element e;
  if (!std::regex_search(svg, m, std::regex("<[a-z]+ ([^>]*)id=\"" + id + "\"([^>]*?)/?>([^<]*)"))) {
    ADD_FAILURE() << "no element " << id;
    return e;
  }
  std::string attributes = m[1].str() + " " + m[2].str();
  e.text = m[3];
  std::regex attribute("([a-z0-9-]+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); it != std::sregex_iterator();
       ++it)
    e.attributes[(*it)[1]] = (*it)[2];
  return e;
}

// The labels of the ticks inside the group `id`.
std::vector<std::string> ticks(const std::string& svg, const std::string& id) {
  std::size_t from = svg.find("<g id=\"" + id + "\">"), to = svg.find("</g>", from);
  std::string group = svg.substr(from, to - from);
  std::vector<std::string> out;
  std::regex tick("class=\"tick\"[^>]*>([^<]*)<");
  for (auto it = std::sregex_iterator(group.begin(), group.end(), tick); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

GraphData run_of(std::vector<double> balances) {
  GraphData g;
  g.title = "Live Stats";
  g.series = "KEX Drovik";
  g.initial_balance = balances.front();
  for (std::size_t i = 0; i < balances.size(); ++i) g.spins.push_back(static_cast<double>(i));
  g.balances = std::move(balances);
  g.run = GraphRun{"Demo", "Table 1", "USD", "1", 100, 1000};
  g.finished = true;
  return g;
}

TEST(GraphTicks, AreRoundValuesAPersonWouldChoose) {
  struct Case {
    double lo, hi;
    int most;
    double step;
    std::vector<double> values;
  };
  const Case cases[] = {
      {0, 7, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 18, 10, 2, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
      {0, 18, 8, 5, {0, 5, 10, 15}},
      {0, 137, 10, 20, {0, 20, 40, 60, 80, 100, 120}},
      {-940, 340, 8, 200, {-800, -600, -400, -200, 0, 200}},
      {83.3, 236.7, 8, 20, {100, 120, 140, 160, 180, 200, 220}},
      {99.5, 100.62, 8, 0.2, {99.6, 99.8, 100, 100.2, 100.4, 100.6}},
      {-5, 5, 4, 5, {-5, 0, 5}},
  };
  for (const Case& c : cases) {
    TickValues t = nice_ticks(c.lo, c.hi, c.most);
    EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo << ".." << c.hi;
    ASSERT_EQ(t.values.size(), c.values.size()) << c.lo << ".." << c.hi;
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(t.values[i], c.values[i], 1e-9);
  }
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> any(-1e6, 1e6), width(0.01, 1e5);
  for (int i = 0; i < 2000; ++i) {
    double lo = any(rng), hi = lo + width(rng);
    int most = 4 + i % 7;
    TickValues t = nice_ticks(lo, hi, most);
    double mantissa = t.step / std::pow(10.0, std::floor(std::log10(t.step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
        << t.step;
    // A step of the next size would give at most `most` ticks too: the
    // ticks are as many as the round steps allow.
    EXPECT_LE(static_cast<int>(t.values.size()), most);
    EXPECT_GE(static_cast<double>(t.values.size()), std::floor(most / 2.5)) << lo << ".." << hi << " by " << t.step;
    for (double v : t.values) {
      EXPECT_GE(v, lo - t.step * 1e-6);
      EXPECT_LE(v, hi + t.step * 1e-6);
      EXPECT_NEAR(v / t.step, std::round(v / t.step), 1e-6);
    }
  }
}

// Whatever range a tick finder is handed, it ends, with few ticks.
TEST(GraphTicks, AnyRangeGetsABoundedNumberOfTicks) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, double> ranges[] = {
      {-inf, inf}, {0, inf}, {-1e308, 1e308}, {0, nan}, {nan, nan}, {1e308, 1.7e308}, {1e300, 1e300 * (1 + 1e-15)}};
  for (auto [lo, hi] : ranges) {
    const TickValues t = nice_ticks(lo, hi, 8);
    EXPECT_GE(t.values.size(), 1u) << lo << ".." << hi;
    EXPECT_LE(t.values.size(), 9u) << lo << ".." << hi;
    EXPECT_LE(round_ticks(lo, hi, 8).values().size(), 1001u) << lo << ".." << hi;
  }
  GraphData g = run_of({1e308, 1e308});
  g.run->goal = 1e308;
  g.run->max_loss = 1e308;
  EXPECT_NE(render_svg(g).find("</svg>"), std::string::npos);
}

// A casino or table name that is not UTF-8 still gives well-formed XML:
// the bytes that are not are replaced.
TEST(GraphImage, ANameThatIsNotUtf8StaysWellFormed) {
  GraphData g = run_of({100, 88});
  g.run->casino = "Caf\xE9";
  g.run->table = "T\xFF\xFE";
  const std::string svg = render_svg(g);
  EXPECT_NE(svg.find("Caf\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(svg.find("Caf\xE9"), std::string::npos);
  EXPECT_EQ(svg.find('\xFF'), std::string::npos);
}

TEST(GraphImage, NamesTheRunAndDrawsItsGoalAndLossLimit) {
  std::string svg = render_svg(run_of({100, 88, 90, 230}));
  EXPECT_EQ(element(svg, "title").text, "KEX Drovik at Demo, Table 1: base unit 1 USD");
  EXPECT_EQ(element(svg, "subtitle").text, "Live Stats: starting at 100, goal +100, loss limit 1000");
  EXPECT_EQ(element(svg, "y-label").text, "balance (USD)");
  EXPECT_EQ(element(svg, "goal-label").text, "goal 200");
  EXPECT_EQ(element(svg, "loss-label").text, "loss limit -900");
  EXPECT_EQ(element(svg, "start-label").text, "start 100");
  EXPECT_EQ(ticks(svg, "y-axis"), (std::vector<std::string>{"-800", "-600", "-400", "-200", "0", "200"}));
  EXPECT_EQ(ticks(svg, "x-axis"), (std::vector<std::string>{"0", "1", "2", "3"}));

  // The lines lie where the balance axis puts their values: on the same
  // scale as its ticks, the goal above the start above the loss limit.
  double goal = element(svg, "goal-line").number("y1"), loss = element(svg, "loss-line").number("y1"),
         start = element(svg, "start-line").number("y1");
  EXPECT_LT(goal, start);
  EXPECT_LT(start, loss);
  EXPECT_NEAR((start - goal) / (loss - start), 100.0 / 1000.0, 1e-3);
}

TEST(GraphImage, TheSpinAxisEndsWhereTheRunEnds) {
  std::vector<double> balances(14, 100);
  std::string svg = render_svg(run_of(balances));
  EXPECT_EQ(ticks(svg, "x-axis"), (std::vector<std::string>{"0", "2", "4", "6", "8", "10", "12", "13"}));
  std::string points = element(svg, "curve").attributes.at("points");
  double last_x = std::stod(points.substr(points.rfind(' ') + 1));
  Element axis_end = element(svg, "goal-line");
  EXPECT_DOUBLE_EQ(last_x, axis_end.number("x2")) << "the curve's last spin is the plot's right end";

  balances.resize(41, 100);  // 0..40: a tick stands at the end
  EXPECT_EQ(ticks(render_svg(run_of(balances)), "x-axis"),
            (std::vector<std::string>{"0", "5", "10", "15", "20", "25", "30", "35", "40"}));
}

TEST(GraphImage, ALongTitleIsShortenedAndWithoutTheRunTheWindowTitleShows) {
  GraphData g = run_of({100, 120});
  g.run->casino = std::string(100, 'C');
  std::string title = element(render_svg(g), "title").text;
  EXPECT_EQ(title, "KEX Drovik at " + std::string(48, 'C') + "\xe2\x80\xa6");

  g.run.reset();
  std::string svg = render_svg(g);
  EXPECT_EQ(element(svg, "title").text, "Live Stats");
  EXPECT_EQ(element(svg, "y-label").text, "balance");
  EXPECT_EQ(svg.find("goal-line"), std::string::npos);
  EXPECT_EQ(svg.find("loss-line"), std::string::npos);
}

}  // namespace
}  // namespace orbisk_sim
