// The analysis commands' charts as a user gets them: orbisk-sim writes the
// SVG file, the test reads it back with RapidXML and checks what is drawn
// and where, against the figures the same command printed.
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/history_fixture.h"
#include "support/portable.h"
#include "support/run_command.h"
#include "support/sweep_output.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

// One element of the SVG: its name, attributes and the text directly in it.
struct Element {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::string text;     // the element's own text (without that of <title>)
  std::string tooltip;  // the text of a <title> child

  bool has_class(const std::string& cls) const {
    auto it = attrs.find("class");
    if (it == attrs.end()) return false;
    std::istringstream words(it->second);
    for (std::string w; words >> w;)
      if (w == cls) return true;
    return false;
  }
  double num(const std::string& attr) const {
    auto it = attrs.find(attr);
    return it == attrs.end() ? NAN : std::stod(it->second);
  }
};

struct SvgDocument {
  double width = 0, height = 0;
  std::vector<Element> elements;  // in document order, the root left out

  std::vector<Element> with_class(const std::string& cls) const {
    std::vector<Element> out;
    for (const Element& e : elements)
      if (e.has_class(cls)) out.push_back(e);
    return out;
  }
  std::vector<Element> texts_with(const std::string& part) const {
    std::vector<Element> out;
    for (const Element& e : elements)
      if (e.name == "text" && e.text.find(part) != std::string::npos) out.push_back(e);
    return out;
  }
};

using XmlNode = rapidxml::xml_node<char>;

std::string node_text(const XmlNode* node) {
  std::string out;
  for (const XmlNode* c = node->first_node(); c; c = c->next_sibling())
    if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata) out.append(c->value(), c->value_size());
  return out;
}

void collect(const XmlNode* first, std::vector<Element>& out) {
  for (const XmlNode* n = first; n; n = n->next_sibling()) {
    if (n->type() != rapidxml::node_element) continue;
    std::string name(n->name(), n->name_size());
    if (name != "title") {
      Element e;
      e.name = name;
      for (const rapidxml::xml_attribute<char>* a = n->first_attribute(); a; a = a->next_attribute()) {
        std::string attr(a->name(), a->name_size());
        bool is_new = e.attrs.emplace(attr, std::string(a->value(), a->value_size())).second;
        EXPECT_TRUE(is_new) << "<" << name << "> has the attribute " << attr << " twice";
      }
      e.text = node_text(n);
      if (const XmlNode* title = n->first_node("title")) e.tooltip = node_text(title);
      out.push_back(e);
    }
    collect(n->first_node(), out);
  }
}

// Parses the SVG file at `path`; a file that is not well-formed XML fails
// the test. RapidXML checks that tags are closed in order and attributes
// quoted; what it lets through (a bare '&' or an unknown entity, an
// attribute given twice, a second root) is checked here.
SvgDocument read_svg(const fs::path& path) {
  SvgDocument doc;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::vector<char> text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string raw(text.begin(), text.end());
  static const std::regex entity("&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);");
  for (std::size_t at = raw.find('&'); at != std::string::npos; at = raw.find('&', at + 1)) {
    std::string from = raw.substr(at, 12);
    EXPECT_TRUE(std::regex_search(from, entity, std::regex_constants::match_continuous))
        << path << ": a '&' that starts no entity: " << from;
  }
  text.push_back('\0');  // RapidXML parses a zero-terminated buffer in place
  rapidxml::xml_document<char> xml;
  try {
    xml.parse<rapidxml::parse_validate_closing_tags>(text.data());
  } catch (const rapidxml::parse_error& e) {
    ADD_FAILURE() << path << " is not well-formed XML: " << e.what();
    return doc;
  }
  const XmlNode* root = xml.first_node();
  EXPECT_NE(root, nullptr) << path << " has no element";
  if (!root) return doc;
  EXPECT_EQ(std::string(root->name(), root->name_size()), "svg");
  EXPECT_EQ(root->next_sibling(), nullptr) << path << " has more than one root element";
  const rapidxml::xml_attribute<char>* w = root->first_attribute("width");
  const rapidxml::xml_attribute<char>* h = root->first_attribute("height");
  doc.width = w ? std::stod(w->value()) : 0;
  doc.height = h ? std::stod(h->value()) : 0;
  collect(root->first_node(), doc.elements);
  return doc;
}

// The position of an upright text: its transform="translate(x y) ...".
std::pair<double, double> anchor_of(const Element& e) {
  auto it = e.attrs.find("transform");
  if (it != e.attrs.end()) {
    std::smatch m;
    if (std::regex_search(it->second, m, std::regex(R"(translate\(([-0-9.]+) ([-0-9.]+)\))")))
      return {std::stod(m[1]), std::stod(m[2])};
  }
  return {e.num("x"), e.num("y")};
}

// Every drawn element lies on the canvas: rectangles whole, lines at both
// ends, dots at their centre, texts at their anchor.
void expect_all_on_canvas(const SvgDocument& doc) {
  ASSERT_GT(doc.width, 0);
  ASSERT_GT(doc.height, 0);
  auto inside = [&](double x, double y) { return x >= 0 && x <= doc.width && y >= 0 && y <= doc.height; };
  for (const Element& e : doc.elements) {
    if (e.name == "rect" && e.attrs.count("x")) {
      EXPECT_TRUE(inside(e.num("x"), e.num("y")) && inside(e.num("x") + e.num("width"), e.num("y") + e.num("height")))
          << "rect " << e.attrs.at("class") << " " << e.tooltip << " leaves the canvas";
    } else if (e.name == "line" && e.attrs.count("class")) {
      EXPECT_TRUE(inside(e.num("x1"), e.num("y1")) && inside(e.num("x2"), e.num("y2")))
          << "line " << e.attrs.at("class") << " leaves the canvas";
    } else if (e.name == "circle") {
      EXPECT_TRUE(inside(e.num("cx"), e.num("cy"))) << "dot " << e.tooltip << " leaves the canvas";
    } else if (e.name == "text") {
      auto [x, y] = anchor_of(e);
      EXPECT_TRUE(inside(x, y)) << "text '" << e.text << "' is anchored off the canvas";
    }
  }
}

std::string chart_path_in(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\nchart: ([^\n]+)\n"))) return "";
  return m[1];
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override { data_ = make_temp_dir("drovik-charts-"); }
  void TearDown() override { fs::remove_all(data_); }
  CommandResult sim(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", data_.string()});
    return run_sim(args);
  }
  fs::path data_;
};

TEST_F(ChartTest, SweepChartDrawsWhatTheTableSays) {
  const std::vector<std::string> candidates = {"0.5", "1", "2", "5", "10", "25"};
  CommandResult r = sim({"--seed", "1", "--base-units", "0.5,1,2,5,10,25", "sweep", "--exact", "1000", "100", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path chart = chart_path_in(r.out);
  EXPECT_EQ(chart, data_ / "charts" / "sweep-1000-100-1000.svg");
  SvgDocument doc = read_svg(chart);
  expect_all_on_canvas(doc);

  // The success panel's scale: its grid from 0 % at the bottom to its top tick.
  std::vector<Element> grid = doc.with_class("success-grid");
  ASSERT_GE(grid.size(), 3u);
  double y0 = grid.front().num("y1"), y_top = grid.back().num("y1");
  std::vector<Element> ticks = doc.with_class("tick");
  double top_value = std::stod(ticks[grid.size() - 1].text);
  auto percent_at = [&](double y) { return (y0 - y) / (y0 - y_top) * top_value; };

  std::vector<Element> bars = doc.with_class("bar"), dots = doc.with_class("exact-dot"),
                       whiskers = doc.with_class("whisker"), labels = doc.with_class("candidate");
  ASSERT_EQ(bars.size(), candidates.size());
  ASSERT_EQ(dots.size(), candidates.size());
  ASSERT_EQ(whiskers.size(), candidates.size());
  ASSERT_EQ(labels.size(), candidates.size());
  double tallest = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    SCOPED_TRACE(candidates[i]);
    EXPECT_EQ(labels[i].text, candidates[i]);
    // sampled, low, high, exact, at loss limit, as it plays
    std::vector<double> figures = percents_in(row_of(r.out, candidates[i]));
    ASSERT_EQ(figures.size(), 6u) << row_of(r.out, candidates[i]);
    EXPECT_NEAR(percent_at(bars[i].num("y")), figures[0], 0.2);
    EXPECT_NEAR(percent_at(dots[i].num("cy")), figures[3], 0.2);
    EXPECT_NEAR(percent_at(whiskers[i].num("y2")), figures[2], 0.2);
    EXPECT_NEAR(percent_at(whiskers[i].num("y1")), figures[1], 0.2);
    // The whisker stands beside the dot, not under it.
    EXPECT_GT(std::fabs(whiskers[i].num("x1") - dots[i].num("cx")), dots[i].num("r") + 2);
    tallest = std::max(tallest, bars[i].num("height"));
  }
  // The scale lets the bars use the height of the panel.
  EXPECT_GT(tallest, 0.6 * (y0 - y_top));

  // How runs end: the three parts of each column fill the panel, and the
  // goal's part is the exact success.
  std::vector<Element> goal = doc.with_class("split-goal"), loss = doc.with_class("split-loss");
  std::vector<Element> split_grid = doc.with_class("split-grid");
  ASSERT_EQ(goal.size(), candidates.size());
  ASSERT_EQ(loss.size(), candidates.size());
  ASSERT_EQ(split_grid.size(), 3u);
  double panel = split_grid.front().num("y1") - split_grid.back().num("y1");
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::vector<double> figures = percents_in(row_of(r.out, candidates[i]));
    EXPECT_NEAR(goal[i].num("height") / panel * 100, figures[3], 0.2) << candidates[i];
    EXPECT_NEAR(loss[i].num("height") / panel * 100, figures[4], 0.2) << candidates[i];
  }

  // The marks stand under the candidates the table marks.
  auto column_of = [&](const Element& mark) {
    for (std::size_t i = 0; i < labels.size(); ++i)
      if (std::fabs(labels[i].num("x") - mark.num("x")) < 1) return candidates[i];
    return std::string("none");
  };
  ASSERT_EQ(doc.with_class("pick-mark").size(), 1u);
  ASSERT_EQ(doc.with_class("best-mark").size(), 1u);
  EXPECT_NE(row_of(r.out, column_of(doc.with_class("pick-mark")[0])).find("library's pick"), std::string::npos);
  EXPECT_NE(row_of(r.out, column_of(doc.with_class("best-mark")[0])).find("truly best"), std::string::npos);
  ASSERT_EQ(doc.with_class("pick").size(), 1u);
  EXPECT_TRUE(doc.with_class("pick")[0].has_class("bar"));

  // Both axes say what they measure, the upright one turned.
  std::vector<Element> axis_labels = doc.with_class("axis-label");
  ASSERT_GE(axis_labels.size(), 2u);
  EXPECT_EQ(axis_labels[0].text, "success: runs that reach the goal");
  EXPECT_NE(axis_labels[0].attrs.at("transform").find("rotate(-90)"), std::string::npos);
  EXPECT_EQ(axis_labels[1].text, "base unit");
}

TEST_F(ChartTest, ASkippedCandidateLooksDifferentFromOneThatScoredZero) {
  // 20 is played (its first stake of 240 passes the loss limit, so every
  // run fails at once); 60 is above the goal and not played.
  CommandResult r = sim({"--base-units", "0.5,20,60", "sweep", "--exact", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(row_of(r.out, "20").find(" 0.00 %"), std::string::npos) << r.out;
  EXPECT_NE(row_of(r.out, "60").find("not played: above the goal"), std::string::npos) << r.out;
  SvgDocument doc = read_svg(chart_path_in(r.out));
  expect_all_on_canvas(doc);
  std::vector<Element> bars = doc.with_class("bar"), skipped = doc.with_class("skipped"),
                       labels = doc.with_class("candidate"), values = doc.with_class("value");
  ASSERT_EQ(bars.size(), 2u);
  ASSERT_EQ(labels.size(), 3u);
  // 20: a bar of no height with its figure written; 60: a hatched column
  // over the whole panel, and no bar.
  EXPECT_EQ(bars[1].num("height"), 0);
  EXPECT_NEAR(bars[1].num("x") + bars[1].num("width") / 2, labels[1].num("x"), 1);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1].text, "0.00 %");
  ASSERT_EQ(skipped.size(), 2u);  // in the success panel and in the split panel
  EXPECT_NEAR(skipped[0].num("x") + skipped[0].num("width") / 2, labels[2].num("x"), 1);
  EXPECT_EQ(skipped[0].attrs.at("fill"), "url(#skipped-hatch)");
  std::vector<Element> grid = doc.with_class("success-grid");
  EXPECT_NEAR(skipped[0].num("height"), grid.front().num("y1") - grid.back().num("y1"), 0.5);
  EXPECT_FALSE(doc.texts_with("not played: above the goal").empty());
}

TEST_F(ChartTest, NoCandidatesLeavesTheEarlierChartAsItWas) {
  CommandResult first = sim({"--seed", "1", "--base-units", "1,2", "sweep", "1000", "100", "1000"});
  ASSERT_EQ(first.status, 0) << first.err;
  fs::path chart = chart_path_in(first.out);
  std::string before = read_file(chart);
  ASSERT_NE(before.find("class=\"bar"), std::string::npos);

  CommandResult empty = sim({"--base-units", "", "sweep", "1000", "100", "1000"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err,
            "invalid-value error: sweep: the host has no candidate base units (--base-units is empty), so there is "
            "nothing to compare; no chart written, an earlier one is left as it was\n");
  EXPECT_EQ(read_file(chart), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(chart.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ChartTest, ARowThatCannotBeWorkedOutSaysSoInTheChart) {
  // 0.01 on a balance of a thousand million needs far more states than the
  // exact computation takes; 1000 is worked out.
  CommandResult r = sim({"--seed", "1", "--base-units", "0.01,1000", "sweep", "--exact", "1000000000", "1000",
                         "1000000000"});
  ASSERT_EQ(r.status, 0) << r.err;
  SvgDocument doc = read_svg(chart_path_in(r.out));
  expect_all_on_canvas(doc);
  EXPECT_EQ(doc.with_class("bar").size(), 2u);
  EXPECT_EQ(doc.with_class("exact-dot").size(), 1u);
  EXPECT_EQ(doc.with_class("split-goal").size(), 1u);
  std::vector<Element> missing = doc.with_class("exact-missing");
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].text, "not worked out:");
  EXPECT_EQ(missing[1].text, "too large");
  EXPECT_NEAR(missing[0].num("x"), doc.with_class("candidate")[0].num("x"), 1);
  ASSERT_EQ(doc.with_class("best-mark").size(), 1u);
  EXPECT_EQ(doc.with_class("best-mark")[0].text, "best worked out");
}

TEST_F(ChartTest, ExactChartShowsTheSpreadOfTheFinalBalance) {
  CommandResult r = sim({"exact", "--chart", "1", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path chart = chart_path_in(r.out);
  EXPECT_EQ(chart, data_ / "charts" / "exact-1-100-50-100.svg");
  SvgDocument doc = read_svg(chart);
  expect_all_on_canvas(doc);

  // Each bin says in its tooltip which balances it holds and their share.
  std::regex tooltip(R"(^(-?[0-9.]+) to (-?[0-9.]+): ([0-9.]+) % of runs$)");
  std::size_t bins = doc.with_class("bin").size();
  ASSERT_GT(bins, 10u);
  double rounding = 0.005 * static_cast<double>(bins);  // each tooltip's share has two decimals
  double total = 0, start_x = doc.with_class("start-line").at(0).num("x1"),
         goal_x = doc.with_class("goal-line").at(0).num("x1");
  std::map<std::string, double> share_by_group;
  for (const Element& bin : doc.with_class("bin")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(bin.tooltip, m, tooltip)) << bin.tooltip;
    double share = std::stod(m[3]);
    total += share;
    EXPECT_GE(bin.num("height"), 2) << bin.tooltip << ": a bin with runs in it is visible";
    if (bin.has_class("bin-lost")) {
      share_by_group["lost"] += share;
      EXPECT_LE(bin.num("x") + bin.num("width"), start_x + 1) << bin.tooltip;
    }
    if (bin.has_class("bin-won")) {
      share_by_group["won"] += share;
      EXPECT_GE(bin.num("x"), goal_x - 1) << bin.tooltip;
    }
  }
  EXPECT_NEAR(total, 100, rounding);
  // The runs that reach the goal are the exact success; the words above
  // the plot say the same as the bins.
  EXPECT_NEAR(share_by_group["won"], 22.742, rounding);
  std::vector<Element> won = doc.with_class("summary-won"), lost = doc.with_class("summary-lost");
  ASSERT_EQ(won.size(), 1u);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(won[0].text.substr(0, 36), "22.74 % of runs reach the goal, with");
  EXPECT_NEAR(percents_in(lost[0].text).at(0), share_by_group["lost"], rounding);
  // The average drawn is the one printed.
  std::smatch profit;
  ASSERT_TRUE(std::regex_search(r.out, profit, std::regex(R"(profit +(-?[0-9.]+))"))) << r.out;
  std::vector<Element> average = doc.with_class("average-label");
  ASSERT_EQ(average.size(), 1u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "a loss of %.2f a run", -std::stod(profit[1]));
  EXPECT_NE(average[0].text.find(expected), std::string::npos) << average[0].text;
  EXPECT_EQ(doc.texts_with("final balance of a run").size(), 1u);
}

TEST_F(ChartTest, LiveChartShowsTheSpreadOfTheTablesFinalBalance) {
  CommandResult r = sim({"percentage", "--live", "--chart", "--runs", "400", "--seed", "2", "1", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path chart = chart_path_in(r.out);
  EXPECT_EQ(chart, data_ / "charts" / "live-1-100-50-100.svg");
  SvgDocument doc = read_svg(chart);
  expect_all_on_canvas(doc);
  // The green bins hold the runs that reached the goal, as printed.
  std::smatch goal;
  ASSERT_TRUE(std::regex_search(r.out, goal, std::regex(R"(reach the goal +([0-9.]+) %)"))) << r.out;
  double won = 0, total = 0;
  for (const Element& bin : doc.with_class("bin")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bin.tooltip, m, std::regex(R"(: ([0-9.]+) % of runs$)"))) << bin.tooltip;
    total += std::stod(m[1]);
    if (bin.has_class("bin-won")) won += std::stod(m[1]);
  }
  double rounding = 0.005 * static_cast<double>(doc.with_class("bin").size());
  EXPECT_NEAR(total, 100, rounding);
  EXPECT_NEAR(won, std::stod(goal[1]), rounding);
  ASSERT_EQ(doc.with_class("subtitle").size(), 1u);
  EXPECT_NE(doc.with_class("subtitle")[0].text.find("400 live runs of the strategy as it plays"), std::string::npos);
}

TEST_F(ChartTest, HistoryChartDrawsTheCumulativeProfitOfTheRunsItRead) {
  {
    std::ofstream out(data_ / "history.jsonl", std::ios::binary);
    out << kHistoryFixture;
  }
  CommandResult r = sim({"history", "--chart"});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path chart = chart_path_in(r.out);
  EXPECT_EQ(chart, data_ / "charts" / "history.svg");
  SvgDocument doc = read_svg(chart);
  expect_all_on_canvas(doc);
  // One point before the first run and one after each of the five runs read.
  for (const char* line : {"runs-line", "model-line"}) {
    std::vector<Element> found = doc.with_class(line);
    ASSERT_EQ(found.size(), 1u) << line;
    std::string points = found[0].attrs["points"];
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 6) << line << ": " << points;
  }
  ASSERT_EQ(doc.with_class("runs-end-label").size(), 1u);
  EXPECT_EQ(doc.with_class("runs-end-label")[0].text, "played: -62.00");
  EXPECT_EQ(doc.with_class("zero-line").size(), 1u);
  // The end labels are a line apart, whatever the two ends are.
  double runs_y = doc.with_class("runs-end-label")[0].num("y"), model_y = doc.with_class("model-end-label")[0].num("y");
  EXPECT_GE(std::fabs(runs_y - model_y), 14.9);
}

}  // namespace
}  // namespace drovik::test
