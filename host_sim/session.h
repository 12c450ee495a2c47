// One run of orbisk-sim: the simulated host with all its parts (the table,
// the run reports, the live view on a terminal), and the plug-ins loaded
// into it.
#ifndef ORBISK_SIM_SESSION_H_
#define ORBISK_SIM_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "orbisk/loader.h"
#include "reports/reports.h"
#include "reference_host.h"
#include "table/live_view.h"
#include "table/table.h"

namespace orbisk_sim {

// The host of a session: without --real-time its wall clock also counts
// the table's waits for its betting windows, so that a run's duration is
// the time it would have taken at the table.
class SessionHost : public ReferenceHost {
 public:
  using ReferenceHost::ReferenceHost;
  void set_table(const Table* table) { table_ = table; }
  double now() override { return ReferenceHost::now() + (table_ ? table_->waited() : 0); }

 private:
  const Table* table_ = nullptr;
};

class Session {
 public:
  // Sets APPDATA to DATA_DIR/appdata when the environment has none.
  explicit Session(const HostOptions& options);
  ~Session();

  SessionHost& host() { return host_; }
  Table& table() { return table_; }
  Reports& reports() { return reports_; }
  LiveView& live_view() { return view_; }

  // Loads the plug-in `name` from the plug-in folder (see load_plugin for
  // the errors). The session keeps it loaded until it ends.
  orbisk::Plugin& load(const std::string& name);

 private:
  SessionHost host_;
  LiveView view_;
  Table table_;
  Reports reports_;
  std::vector<std::unique_ptr<orbisk::Plugin>> plugins_;  // dropped first: their graph windows go before the reports
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_SESSION_H_
