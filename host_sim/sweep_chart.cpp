/*
 * Draws the sweep as one SVG string, built from back to front: background, title, grid lines, then
 * each row's bar, whisker, dot and label, and the legend last. Later elements paint over earlier
 * ones, so whiskers and dots stay visible on their bars. All heights go through one
 * percent-to-pixel mapping, which keeps grid, bars and intervals aligned.
 */
#include "sweep_chart.h"

#include <algorithm>
#include <cstdio>
#include <sstream>


namespace orbisk_sim {
namespace {

// Meant for text between tags, where each call puts its result. Quotes pass unchanged, so it does
// not suit attribute values.
std::string esc(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

std::string sweep_chart_svg(const std::string& title, const std::vector<SweepRow>& rows,
                            std::optional<std::size_t> best) {
  const double left = 60, top = 50, height = 300, bar = 44, gap = 16;
  // Up to 7 rows fit the minimum width of 560; 8 rows need 60 + 8 x 60 + 40 = 580.
  const double width = std::max(560.0, left + rows.size() * (bar + gap) + 40);
  // SVG's y axis points down, so 100 % maps to 50, 75 % to 125 and 0 % to 350.
  auto y = [&](double percent) { return top + height * (1 - percent / 100.0); };
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(width) << "\" height=\"" << num(top + height + 70)
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << num(left) << "\" y=\"24\" font-size=\"15\">" << esc(title) << "</text>\n";
  for (int p = 0; p <= 100; p += 20) {
    svg << "<line x1=\"" << num(left) << "\" x2=\"" << num(width - 30) << "\" y1=\"" << num(y(p)) << "\" y2=\""
        << num(y(p)) << "\" stroke=\"#ddd\"/>\n"
        << "<text x=\"" << num(left - 8) << "\" y=\"" << num(y(p) + 4) << "\" text-anchor=\"end\">" << p
        << " %</text>\n";
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SweepRow& r = rows[i];
    // Half a gap comes before the first bar: it starts at 68 with its centre at 90, and the next
    // one starts at 128.
    double x = left + gap / 2 + i * (bar + gap), cx = x + bar / 2;
    // The best row is tested first, so it is green whatever its filter result.
    const char* fill = best && *best == i ? "#2a9d8f" : (r.passes_filter ? "#8ab6d6" : "#ccc");
    // A rect is placed by its top edge. A 75 % bar starts at 125 and is 225 high, which ends it on
    // the 0 % line at 350.
    svg << "<rect x=\"" << num(x) << "\" y=\"" << num(y(r.percentage)) << "\" width=\"" << num(bar) << "\" height=\""
        << num(height * r.percentage / 100.0) << "\" fill=\"" << fill << "\"><title>" << esc(r.candidate) << ": "
        << esc(percent_text(r.percentage)) << "</title></rect>\n";
    // Whiskers are drawn only for rows that pass the filter, so the interval of any other row is
    // not read.
    if (r.passes_filter)
      svg << "<line x1=\"" << num(cx) << "\" x2=\"" << num(cx) << "\" y1=\"" << num(y(r.interval.low)) << "\" y2=\""
          << num(y(r.interval.high)) << "\" stroke=\"black\" stroke-width=\"1.5\"/>\n";
    if (r.exact)
      svg << "<circle cx=\"" << num(cx) << "\" cy=\"" << num(y(*r.exact)) << "\" r=\"4\" fill=\"#e76f51\"><title>exact "
          << esc(percent_text(*r.exact)) << "</title></circle>\n";
    svg << "<text x=\"" << num(cx) << "\" y=\"" << num(top + height + 18) << "\" text-anchor=\"middle\">"
        << esc(r.candidate) << "</text>\n";
  }
  // The run count is fixed text and must be kept in step with the sampling behind the rows. The
  // first row alone decides whether the legend mentions dots, after a test that there is a row.
  svg << "<text x=\"" << num(left) << "\" y=\"" << num(top + height + 42)
      << "\">bars: sampled success percentage of 10,000 runs; whiskers: its 95 % interval</text>\n"
      << "<text x=\"" << num(left) << "\" y=\"" << num(top + height + 58) << "\">"
      << (rows.empty() || !rows[0].exact ? "" : "dots: exact percentage; ")
      << "green: the best; grey: fails the filter</text>\n"
      << "</svg>\n";
  return svg.str();
}

}  // namespace orbisk_sim
