/*
 * Keeps one status line on a terminal and redraws it in place. Spins, notices and graph points are
 * turned into text and handed to show(), which stores it and has refresh() draw it. The shown_
 * flag tells whether the line is on screen now, so that clear() can take it away and refresh()
 * bring it back.
 */
#include "table/live_view.h"

#include "print.h"
#include "terminal.h"

namespace orbisk_sim {

std::FILE* LiveView::terminal_for(const HostOptions& options) {
  if (options.trace == "-" || !stderr_is_terminal()) return nullptr;
  return stderr;
}

void LiveView::show(const std::string& line) {
  line_ = line;
  // Without this refresh() would take the new text as drawn already and return.
  shown_ = false;
  refresh();
}

void LiveView::refresh() {
  if (!out_ || line_.empty() || shown_) return;
  // Back to the first column and erase to the line's end, so that a shorter text leaves no tail of
  // a longer one.
  std::fprintf(out_, "\r\033[K%s", line_.c_str());
  flush_output(out_);
  shown_ = true;
}

void LiveView::clear() {
  if (!out_ || !shown_) return;
  std::fputs("\r\033[K", out_);
  flush_output(out_);
  shown_ = false;
}

void LiveView::finish() {
  if (!out_ || !shown_) return;
  std::fputc('\n', out_);
  flush_output(out_);
  shown_ = false;
  // Unlike after clear(), a later refresh() has nothing to bring back.
  line_.clear();
}

void LiveView::on_spin(const SpinRecord& s) {
  show("spin " + std::to_string(s.spin) + "  result " + std::to_string(s.result) + "  stake " +
       money_text(s.staked) + "  paid " + money_text(s.returned) + "  table balance " + money_text(s.balance));
}

void LiveView::on_notice(const std::string& text) { show(text); }

void LiveView::on_graph(const orbisk::Value& spins, const orbisk::Value& balances, const orbisk::Value& stake) {
  if (!out_ || spins.empty() || balances.empty()) return;
  std::string line = "after " + orbisk::to_json_text(spins.back()) + " spins  booked balance " +
                     orbisk::to_json_text(balances.back());
  if (orbisk::is_truthy(stake)) line += "  next stake " + orbisk::to_json_text(stake);
  show(line);
}

}  // namespace orbisk_sim
