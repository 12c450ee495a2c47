/*
 * Carries out a run's report operations: the saves append lines, while mails and graphs get
 * numbered files, and Reports remembers what was made. State passes between the calls:
 * save_balance keeps the last two lists, and save_data or save_interrupted stores the summary that
 * send_email uses, so a mail sent before them has only default values, apart from a spin count
 * taken from the lists. add_report_ops connects all this to the host.
 */
#include "reports/reports.h"

#include <fmt/core.h>

#include <cmath>

#include "orbisk/check.h"
#include "orbisk/entry_points.h"
#include "orbisk/error.h"
#include "orbisk/plugin_abi.h"
#include "reports/email.h"
#include "reports/history.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

// The report operations that take their values by position only, listed as
// a plug-in lists its entry points. send_email, with its named from_addr,
// checks its values itself.
const std::vector<orbisk::EntryPoint<Reports>>& report_operations() {
  // Static because the handlers made in add_report_ops keep references to these elements; they
  // must neither move nor die while the host can call them.
  static const std::vector<orbisk::EntryPoint<Reports>> table = {
      {ORBISK_OP_FORMAT_TIME, {"seconds"}, orbisk::Binding::kPositionOnly,
       [](Reports&, const orbisk::Args& a) -> Value { return format_duration(a[0]); }},
      {ORBISK_OP_SAVE_BALANCE, {"list"}, orbisk::Binding::kPositionOnly,
       [](Reports& r, const orbisk::Args& a) -> Value {
         r.save_balance(a[0]);
         return nullptr;
       }},
      {ORBISK_OP_SAVE_DATA, {"record"}, orbisk::Binding::kPositionOnly,
       [](Reports& r, const orbisk::Args& a) -> Value {
         r.save_data(a[0]);
         return nullptr;
       }},
  };
  return table;
}

}  // namespace

std::string format_duration(const Value& seconds) {
  const double real = orbisk::check_number(seconds, "format_time: the seconds", orbisk::kHostRules);
  if (!std::isfinite(real)) throw orbisk::Error::host("format_time: the seconds must be a finite number");
  // Integers are read directly, as a double cannot hold every 64-bit value. Reals are cut towards
  // zero, so -0.5 becomes 0 and gets no minus sign.
  long long s = seconds.is_number_float() ? static_cast<long long>(std::trunc(real)) : seconds.get<long long>();
  const char* sign = s < 0 ? "-" : "";
  // Negating as unsigned also works for the lowest long long, which has no positive counterpart.
  // For -3723, `a` is 3723 and the result "-1:02:03".
  unsigned long long a = s < 0 ? 0ULL - static_cast<unsigned long long>(s) : static_cast<unsigned long long>(s);
  return fmt::format("{}{}:{:02}:{:02}", sign, a / 3600, a / 60 % 60, a % 60);
}

Reports::Reports(const std::filesystem::path& data_dir, LiveView* view) : files_(data_dir), view_(view) {}

void Reports::save_balance(const Value& list) {
  append_line(files_.balances(),
              orbisk::to_json_text(balances_entry(files_.run_id(), utc_timestamp(), balances_saved_ + 1, list)));
  // Counted only after the append, so if that throws, the next call uses the same number.
  ++balances_saved_;
  // Shifts the lists by one: after the first call saved_[0] is still null, and after the second it
  // holds the first list and saved_[1] the second.
  saved_[0] = std::move(saved_[1]);
  saved_[1] = list;
}

void Reports::save_data(const Value& record) {
  // Set before the append because the line includes it. Without a summariser, a default summary
  // replaces any earlier one.
  summary_ = summarise_ ? summarise_(record) : RunSummary();
  append_line(files_.history(),
              orbisk::to_json_text(history_entry(files_.run_id(), utc_timestamp(), record, &summary_)));
  last_record_ = record;
}

// Leaves last_record_ alone, so last_record() tells only of records passed to save_data.
void Reports::save_interrupted(const Value& record, RunSummary summary) {
  summary.interrupted = true;
  summary_ = summary;
  append_line(files_.history(),
              orbisk::to_json_text(history_entry(files_.run_id(), utc_timestamp(), record, &summary_)));
}

void Reports::send_email(const Value& values, const Value& kwargs) {
  for (const auto& [name, value] : kwargs.items())
    if (name != "from_addr") throw orbisk::Error::host("send_email takes no named value '" + name + "'");
  if (!kwargs.contains("from_addr")) throw orbisk::Error::host("send_email: the sender (from_addr) is missing");
  int n = static_cast<int>(emails_.size()) + 1;
  std::filesystem::path file = files_.numbered("outbox", ".eml", n);
  std::string id = file.stem().string() + "@orbisk-sim.invalid";
  // A copy, so the spin count filled in below reaches the mail but not summary().
  RunSummary summary = summary_;
  const Value& spins = saved_spins();
  // For the list [0,1,2,3] the count is 3. A negative last entry is refused, since it would wrap
  // to a huge size_t.
  if (!summary.spins && spins.is_array() && !spins.empty() && spins.back().is_number_integer() &&
      spins.back().get<std::int64_t>() >= 0)
    summary.spins = spins.back().get<std::size_t>();  // the curve's last point is the spin count
  write_atomically(file, summary_email(values, kwargs["from_addr"], rfc5322_date_now(), id, summary));
  // Added only once written: the size of this list gives the next mail its number.
  emails_.push_back(file);
  if (view_) view_->clear();  // the run has ended: what follows starts on a clean line
}

std::unique_ptr<orbisk::HostGraph> Reports::make_graph(const Value& args) {
  // The slot comes first, so its number counts itself, from 1, and the window can hold a reference
  // to it.
  graphs_.emplace_back();
  graphs_.back().file = files_.numbered("graphs", ".svg", static_cast<int>(graphs_.size()));
  try {
    return std::make_unique<GraphWindow>(args, graphs_.back(), view_, graph_run_);
  } catch (...) {
    // Also frees the number for the next graph.
    graphs_.pop_back();  // no window was made
    throw;
  }
}

void add_report_ops(ReferenceHost& host, Reports& r) {
  for (const auto& op : report_operations())
    host.add_op(op.name, [&op, &r](const Value& args, const Value& kwargs) {
      return orbisk::call_operation(op, r, args, kwargs);
    });
  host.add_op(ORBISK_OP_SEND_EMAIL, [&r](const Value& args, const Value& kwargs) -> Value {
    r.send_email(args, kwargs);
    return nullptr;
  });
  host.set_graph_factory([&r](const Value& args) { return r.make_graph(args); });
}

}  // namespace orbisk_sim
