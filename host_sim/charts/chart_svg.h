// A small writer of SVG charts, shared by the analysis commands' charts
// and the live balance curve: elements with a class each (so that tests and
// style sheets can find them), escaped text, numbers without noise, and the
// layout helpers a chart needs, an estimate of a text's width and a scale with round ticks.
#ifndef ORBISK_SIM_CHART_SVG_H_
#define ORBISK_SIM_CHART_SVG_H_

#include <string>
#include <vector>

#include "markup.h"

namespace orbisk_sim {


// 12.5, 230, -4.25: at most two decimals, no trailing zeros.
std::string svg_number(double x);

// A generous estimate of the width of `text` in a sans-serif font of
// `font_size` pixels (bold when `bold`), so that layouts made with it fit.
double text_width(const std::string& text, double font_size, bool bold = false);

// Round tick values from `lo` to `hi`, at most about `max_ticks` of them:
// a step of 1, 2, 2.5 or 5 times a power of ten, the first tick at or
// below `lo` and the last at or above `hi`. REQUIRES: lo <= hi.
struct Ticks {
  double first = 0, last = 0, step = 1;
  std::vector<double> values() const;
};
Ticks round_ticks(double lo, double hi, int max_ticks);

// Tick values a person would choose: multiples of 1, 2 or 5 times a power of
// ten, at most about `most` of them from `lo` to `hi`. `first` and `step`
// give the ticks first, first + step, ... up to `hi`.
struct TickValues {
  double first = 0, step = 1;
  std::vector<double> values;
};
TickValues nice_ticks(double lo, double hi, int most);

// Tick label text: 1000, 0.25, 12.5 (enough decimals for `step`).
std::string tick_text(double value, double step);

// The colours the charts share, so that a way of ending a run looks the
// same in every chart: text, secondary text, and the three ends of a run.
inline constexpr const char* kInk = "#1f2933";
inline constexpr const char* kMuted = "#5f6b76";
inline constexpr const char* kGoal = "#2a9d8f";
inline constexpr const char* kLoss = "#d1495b";
inline constexpr const char* kTable = "#e9b949";

// The attribute fill="COLOUR".
inline std::string fill(const char* colour) { return std::string("fill=\"") + colour + "\""; }

class Svg {
 public:
  // `title` becomes the image's accessible <title>. The height is given
  // at the end, when the chart knows how far down it has drawn.
  Svg(double width, const std::string& title) : width_(width), title_(title) {}

  // Each element gets `cls` as its class; `style` is further attributes
  // written as they stand (fill="..." stroke="..."); `tooltip` becomes a
  // <title> child when given.
  void rect(const std::string& cls, double x, double y, double w, double h, const std::string& style,
            const std::string& tooltip = "");
  void line(const std::string& cls, double x1, double y1, double x2, double y2, const std::string& style);
  void circle(const std::string& cls, double cx, double cy, double r, const std::string& style,
              const std::string& tooltip = "");
  void text(const std::string& cls, double x, double y, const std::string& text, const std::string& style = "");
  // Text turned a quarter counter-clockwise about (x, y), reading upwards.
  void upright_text(const std::string& cls, double x, double y, const std::string& text,
                    const std::string& style = "");
  // Markup written as it stands (definitions such as patterns).
  void raw(const std::string& markup) { out_ += markup; }

  double width() const { return width_; }
  // The whole document, `height` pixels high, on a white canvas.
  std::string finish(double height) const;

 private:
  double width_;
  std::string title_;
  std::string out_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_CHART_SVG_H_
