// The run reports of the reference host: the Orbisk operations format_time,
// save_balance, save_data and send_email, and the live graph windows. Each
// writes into the data folder (see run_files.h for the layout; history.h,
// email.h and graph.h for the formats), and keeps what it wrote so that the
// live command can say where things went.
#ifndef ORBISK_SIM_REPORTS_REPORTS_H_
#define ORBISK_SIM_REPORTS_REPORTS_H_

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbisk/host.h"
#include "orbisk/value.h"
#include "reports/graph.h"
#include "reports/history.h"
#include "reports/run_files.h"
#include "reference_host.h"
#include "table/live_view.h"

namespace orbisk_sim {

// A duration for people to read: hours, minutes and seconds, "0:00:59",
// "1:02:03", "27:46:40"; a real is cut to whole seconds and a negative
// duration gets a minus sign. A host error when `seconds` is not a number.
std::string format_duration(const orbisk::Value& seconds);

class Reports {
 public:
  // `view` may be null; it must outlive the reports.
  Reports(const std::filesystem::path& data_dir, LiveView* view);

  const RunFiles& files() const { return files_; }

  // Tells the reports what the host knows of the run beyond its record; it
  // is asked once, when the record is saved. Without it the e-mail takes
  // the spins from the saved balance curve.
  using Summarise = std::function<RunSummary(const orbisk::Value& record)>;
  void set_summarise(Summarise summarise) { summarise_ = std::move(summarise); }
  // Tells the graph windows made from now on which run they show.
  void set_graph_run(GraphRun run) { graph_run_ = std::move(run); }

  void save_balance(const orbisk::Value& list);
  void save_data(const orbisk::Value& record);
  // Records a run that the host stopped before the run saved its record:
  // the nine entries of `record`, as the host saw them, with `summary`,
  // marked interrupted (see history.h).
  void save_interrupted(const orbisk::Value& record, RunSummary summary);
  // `kwargs` must hold from_addr and nothing else.
  void send_email(const orbisk::Value& values, const orbisk::Value& kwargs);
  std::unique_ptr<orbisk::HostGraph> make_graph(const orbisk::Value& args);

  // ---- what the run left behind ----
  const std::optional<orbisk::Value>& last_record() const { return last_record_; }
  int balances_saved() const { return balances_saved_; }
  // The lists of the last two save_balance calls (a live run's spin indices
  // and balances), null when not saved.
  const orbisk::Value& saved_spins() const { return saved_[0]; }
  const orbisk::Value& saved_balances() const { return saved_[1]; }
  // What the history and the e-mail added to the record.
  const RunSummary& summary() const { return summary_; }
  const std::vector<std::filesystem::path>& emails() const { return emails_; }
  const std::deque<GraphOutcome>& graphs() const { return graphs_; }

 private:
  RunFiles files_;
  LiveView* view_;
  int balances_saved_ = 0;
  orbisk::Value saved_[2];
  Summarise summarise_;
  RunSummary summary_;
  std::optional<GraphRun> graph_run_;
  std::optional<orbisk::Value> last_record_;
  std::vector<std::filesystem::path> emails_;
  std::deque<GraphOutcome> graphs_;  // stable: each window holds its own
};

// Registers format_time(seconds), save_balance(list), save_data(record),
// send_email(11 values, from_addr=...) and the live graph windows.
// `reports` must outlive the host's use of them.
void add_report_ops(ReferenceHost& host, Reports& reports);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_REPORTS_H_
