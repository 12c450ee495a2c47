// Where a live run shows and leaves its results: the live graph window
// (module Live_Graph), and the duration text, saved balance lists, run
// history and summary e-mail of the module Orbisk.
#ifndef DROVIK_HOST_RUN_REPORTS_H_
#define DROVIK_HOST_RUN_REPORTS_H_

#include <memory>

#include "orbisk/value.h"

namespace drovik {

using orbisk::Value;

// The host's live graph window (Live_Graph.LiveGraph).
class LiveGraph {
 public:
  virtual ~LiveGraph() = default;
  virtual void update_graph(const Value& series, const Value& spins, const Value& balances,
                            const Value& stake) = 0;
  virtual void keep_alive() = 0;
  virtual void run() = 0;
};

class RunReports {
 public:
  virtual ~RunReports() = default;
  virtual std::unique_ptr<LiveGraph> make_live_graph(const Value& title, const Value& series,
                                                     const Value& icon_path,
                                                     const Value& initial_balance) = 0;
  virtual Value format_time(const Value& seconds) = 0;
  virtual void save_balance(const Value& list) = 0;
  virtual void save_data(const Value& record) = 0;
  // args: the eleven positional values; from_addr: the keyword argument.
  virtual void send_email(const Value& args, const Value& from_addr) = 0;
};

}  // namespace drovik

#endif  // DROVIK_HOST_RUN_REPORTS_H_
