/*
 * Builds SVG documents as text and chooses the tick values for their axes. Each drawing method
 * appends markup to one string in call order, so later elements lie over earlier ones, and
 * finish() wraps that string once the height is known. Titles, texts and tooltips are escaped on
 * the way, while classes and style attributes go in as they stand. Of the two tick finders,
 * round_ticks widens the range outwards to whole steps and nice_ticks stays inside it.
 */
#include "charts/chart_svg.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace orbisk_sim {

// Two decimals are always written first, so stripping zeros stops at the point at the latest:
// 230.00 becomes 230, not 23. A tiny negative such as -0.001 ends as "-0" and is turned into "0".
std::string svg_number(double x) {
  std::string s = fmt::format("{:.2f}", x);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Widths are summed in ems and scaled at the end. "Run 1" gives 0.7 + 0.58 + 0.58 + 0.32 + 0.58 =
// 2.76 ems, or 27.6 pixels at size 10.
double text_width(const std::string& text, double font_size, bool bold) {
  double ems = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte of UTF-8: counted with its first byte
    if (c == ' ' || c == '.' || c == ',' || c == ':' || c == '\'' || c == 'i' || c == 'l' || c == '(' || c == ')')
      ems += 0.32;
    else if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '%')
      ems += 0.9;
    else if (c >= 'A' && c <= 'Z')
      ems += 0.7;
    else
      ems += 0.58;
  }
  return ems * font_size * (bold ? 1.1 : 1.0);
}

// The most ticks a finder gives, whatever range it is handed.
constexpr double kMostTicks = 1000;

std::vector<double> Ticks::values() const {
  std::vector<double> out;
  const double count = (last - first) / step;
  // Written as a negated test so that NaN, which fails every comparison, is turned away as well.
  if (!(count >= 0 && count <= kMostTicks)) return {first};  // not a range a chart can show
  int n = static_cast<int>(std::llround(count));
  // Multiplying from the first tick keeps rounding errors from adding up as repeated addition
  // would.
  for (int i = 0; i <= n; ++i) out.push_back(first + i * step);
  return out;
}

// For 0 to 95 with 6 ticks the raw step is 19, the power is 10 and the step becomes 20, giving 0
// to 100. Rounding both ends outwards can add a tick: -5 to 90 gives -20 to 100, which is seven.
Ticks round_ticks(double lo, double hi, int max_ticks) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) return Ticks{};
  double span = hi - lo;
  if (!(span > 0)) span = std::max(std::fabs(hi), 1.0);
  double raw = span / std::max(1, max_ticks - 1);
  double power = std::pow(10, std::floor(std::log10(raw)));
  double step = power * 10;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * power >= raw) {
      step = m * power;
      break;
    }
  }
  Ticks t;
  t.step = step;
  // The small tolerance stops an end that already lies on a tick from being pushed a whole step
  // outwards by rounding.
  t.first = std::floor(lo / step + 1e-9) * step;
  t.last = std::ceil(hi / step - 1e-9) * step;
  // A range of some width is guaranteed here, because callers divide by last - first.
  if (t.last <= t.first) t.last = t.first + step;
  return t;
}

TickValues nice_ticks(double lo, double hi, int most) {
  TickValues t;
  // A range of no width, or one beyond what a double can span (an infinite
  // end, or ends whose difference overflows), gets one tick.
  if (!(hi > lo) || most < 1 || !std::isfinite(hi - lo)) {
    t.first = std::isfinite(lo) ? lo : 0;
    t.values.push_back(t.first);
    return t;
  }
  // The smallest step of 1, 2 or 5 times a power of ten that gives at most
  // `most` ticks.
  double power = std::pow(10.0, std::floor(std::log10((hi - lo) / most)));
  // Counts the multiples of the step inside the range. For 0 to 95 and at most 5 ticks, a step of
  // 10 gives ten and is refused, while 20 gives five: 0, 20, 40, 60, 80.
  auto count = [lo, hi](double step) {
    return std::floor(hi / step + 1e-9) - std::ceil(lo / step - 1e-9) + 1;
  };
  for (double m : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0})
    if (count(m * power) <= most) {
      t.step = m * power;
      break;
    }
  t.first = std::ceil(lo / t.step - 1e-9) * t.step;
  for (double k = 0; k <= most; ++k) {  // at most `most` ticks fit, whatever rounding does
    double v = t.first + k * t.step;
    if (v > hi + t.step * 1e-9) break;
    // A value that is zero but for rounding becomes exactly 0, so that its label carries no stray
    // sign.
    t.values.push_back(std::fabs(v) < t.step * 1e-9 ? 0 : v);
  }
  return t;
}

std::string tick_text(double value, double step) {
  int decimals = 0;
  // Looks for the fewest decimals that write the step exactly, up to six. A step of 0.25 needs
  // two, so 0.5 is labelled 0.50 like its neighbours.
  while (decimals < 6 && std::fabs(step * std::pow(10, decimals) - std::round(step * std::pow(10, decimals))) > 1e-6)
    ++decimals;
  std::string s = fmt::format("{:.{}f}", value, decimals);
  return s == "-0" ? "0" : s;
}

std::string Svg::finish(double height) const {
  const std::string width = svg_number(width_), tall = svg_number(height);
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" )"
                     R"(font-family="DejaVu Sans, Verdana, sans-serif" font-size="12">)"
                     "\n<title>{2}</title>\n"
                     R"(<rect class="canvas" width="100%" height="100%" fill="white"/>)"
                     "\n{3}</svg>\n",
                     width, tall, xml_escaped(title_), out_);
}

namespace {

// Appends one element, on a line of its own.
template <typename... T>
void append_element(std::string& out, fmt::format_string<T...> element, T&&... args) {
  fmt::format_to(std::back_inserter(out), element, std::forward<T>(args)...);
  out += '\n';
}

std::string tooltip_child(const std::string& tooltip) {
  return tooltip.empty() ? "" : fmt::format("<title>{}</title>", xml_escaped(tooltip));
}

}  // namespace

void Svg::rect(const std::string& cls, double x, double y, double w, double h, const std::string& style,
               const std::string& tooltip) {
  // Negative sizes are an error in SVG, so they are drawn as zero.
  append_element(out_, R"(<rect class="{}" x="{}" y="{}" width="{}" height="{}" {}>{}</rect>)", cls, svg_number(x),
                 svg_number(y), svg_number(std::max(0.0, w)), svg_number(std::max(0.0, h)), style,
                 tooltip_child(tooltip));
}

void Svg::line(const std::string& cls, double x1, double y1, double x2, double y2, const std::string& style) {
  append_element(out_, R"(<line class="{}" x1="{}" y1="{}" x2="{}" y2="{}" {}/>)", cls, svg_number(x1), svg_number(y1),
                 svg_number(x2), svg_number(y2), style);
}

void Svg::circle(const std::string& cls, double cx, double cy, double r, const std::string& style,
                 const std::string& tooltip) {
  append_element(out_, R"(<circle class="{}" cx="{}" cy="{}" r="{}" {}>{}</circle>)", cls, svg_number(cx),
                 svg_number(cy), svg_number(r), style, tooltip_child(tooltip));
}

void Svg::text(const std::string& cls, double x, double y, const std::string& text, const std::string& style) {
  append_element(out_, R"(<text class="{}" x="{}" y="{}" {}>{}</text>)", cls, svg_number(x), svg_number(y), style,
                 xml_escaped(text));
}

void Svg::upright_text(const std::string& cls, double x, double y, const std::string& text,
                       const std::string& style) {
  // The text sits at the origin and is rotated there before being moved to (x, y), so it turns
  // about its own anchor. The raw string needs its own delimiter because rotate(-90)" would end a
  // plain one.
  append_element(out_, R"svg(<text class="{}" x="0" y="0" transform="translate({} {}) rotate(-90)" {}>{}</text>)svg",
                 cls, svg_number(x), svg_number(y), style, xml_escaped(text));
}

}  // namespace orbisk_sim
