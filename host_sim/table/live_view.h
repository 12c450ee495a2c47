// The live view of a run on a terminal: one line on standard error, redrawn
// as the run goes (the spin, its result and stake, the table's balance; the
// stake and balance the strategy books, when it draws its graph). Off when
// standard error is not a terminal, or when the trace is written there.
#ifndef ORBISK_SIM_TABLE_LIVE_VIEW_H_
#define ORBISK_SIM_TABLE_LIVE_VIEW_H_

#include <cstdio>
#include <string>

#include "options.h"
#include "orbisk/value.h"
#include "table/table.h"

namespace orbisk_sim {

class LiveView : public TableObserver {
 public:
  // `out` null: the view is off.
  explicit LiveView(std::FILE* out) : out_(out) {}
  // Standard error when it is a terminal and the trace does not go there.
  static std::FILE* terminal_for(const HostOptions& options);
  ~LiveView() override { finish(); }

  bool on() const { return out_ != nullptr; }
  void on_spin(const SpinRecord& spin) override;
  void on_notice(const std::string& text) override;
  // A point of the strategy's balance curve and its next stake.
  void on_graph(const orbisk::Value& spins, const orbisk::Value& balances, const orbisk::Value& stake);
  // Shows the line again if it was erased (the graph's keep_alive).
  void refresh();
  // Erases the line, so that other output can start on a clean line.
  void clear();
  // Ends the line: what it shows stays on the terminal.
  void finish();

 private:
  void show(const std::string& line);

  std::FILE* out_;
  std::string line_;
  bool shown_ = false;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TABLE_LIVE_VIEW_H_
