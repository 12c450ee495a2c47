/*
 * Wires the host, live view, table and reports into one session and owns the plug-ins loaded into
 * it. The constructor registers the table and report operations on the host, and load then hands
 * that host to each plug-in.
 */
#include "session.h"

#include <cstdlib>
#include <mutex>

#include "reports/reports.h"
#include "table/table_ops.h"

namespace orbisk_sim {
namespace {

// Runs inside the initializer of host_, so APPDATA is set before any part of the session is built.
// The variable belongs to the whole process: a later session finds it set and keeps it.
const HostOptions& with_appdata(const HostOptions& options) {
  static std::mutex environment;  // sessions may start on several threads at once
  std::lock_guard lock(environment);
  const char* appdata = std::getenv("APPDATA");
  if (!appdata || !*appdata) {
    std::string dir = (options.data_dir / "appdata").string();
#if defined(_WIN32)
    _putenv_s("APPDATA", dir.c_str());
#else
    setenv("APPDATA", dir.c_str(), 1);
#endif
  }
  return options;
}

}  // namespace

Session::Session(const HostOptions& options)
    : host_(with_appdata(options)),
      view_(LiveView::terminal_for(options)),
      table_(host_),
      reports_(options.data_dir, &view_) {
  // The table needs the host to be built, so the host gets its table only now; until then its
  // clock adds no waits.
  host_.set_table(&table_);
  add_table_ops(host_, table_);
  add_report_ops(host_, reports_);
  table_.add_observer(&view_);
}

Session::~Session() {
  // Members are destroyed only after this body, so the plug-ins are dropped here to let the flush
  // include anything traced while they go.
  plugins_.clear();
  host_.trace().flush();
}

orbisk::Plugin& Session::load(const std::string& name) {
  plugins_.push_back(orbisk::load_plugin(name, host_.options().plugins, host_));
  // The vector holds pointers, so this reference stays valid when later loads make it grow.
  return *plugins_.back();
}

}  // namespace orbisk_sim
