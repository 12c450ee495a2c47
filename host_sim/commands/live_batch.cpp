/*
 * Plays strategy runs one after another in one session and builds each LiveRun from three sources:
 * the record the plug-in hands to save_data, the run's own table, and the change in the host's
 * clock and counters. The constructor redirects the host's operations, play swaps in a new table
 * each time, and the destructor hands everything back, so the session must outlive the batch.
 */
#include "commands/live_batch.h"

#include <cmath>

#include "commands/kex_settings.h"
#include "orbisk/error.h"
#include "reports/reports.h"
#include "table/table_ops.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

// An amount the run saved, in cents (the run books whole cents).
Cents saved_cents(const Value& record, std::size_t i) {
  if (!record[i].is_number() || record[i].is_boolean())
    throw orbisk::Error::host("the live run saved " + orbisk::describe(record[i]) + " as its " + kRecordFields[i] +
                              ", not an amount");
  // Rounds instead of truncating because the product can fall just short: 1.15 * 100 is slightly
  // under 115 in a double and would be cut to 114.
  return std::llround(record[i].get<double>() * 100);
}

}  // namespace

struct LiveBatch::Memory {
  std::optional<Value> record;
};

LiveBatch::LiveBatch(Session& session, orbisk::Plugin& plugin)
    : session_(session), plugin_(plugin), memory_(std::make_unique<Memory>()) {
  keep_reports_in_memory();
  session_.host().set_output_turns(false);
}

// This body runs before the members are destroyed, so the host is pointed back at the session's
// table and reports while table_ and memory_ still exist.
LiveBatch::~LiveBatch() {
  SessionHost& host = session_.host();
  host.set_output_turns(true);
  add_table_ops(host, session_.table());
  add_report_ops(host, session_.reports());
  host.set_table(&session_.table());
}

// The run's reports, kept for the run's record alone: the duration as
// text, the record itself; the balance curve and the e-mail are dropped.
void LiveBatch::keep_reports_in_memory() {
  SessionHost& host = session_.host();
  host.add_op("format_time", [](const Value& args, const Value&) { return Value(format_duration(args.at(0))); });
  host.add_op("save_balance", [](const Value&, const Value&) { return Value(); });
  // Captures a plain pointer, which stays valid because Memory sits on the heap until the batch
  // ends.
  host.add_op("save_data", [memory = memory_.get()](const Value& args, const Value&) {
    memory->record = args.at(0);
    return Value();
  });
  host.add_op("send_email", [](const Value&, const Value&) { return Value(); });
}

LiveRun LiveBatch::play(const Value& base, const Money& money) {
  SessionHost& host = session_.host();
  // The assignment destroys the previous run's table, so the operations and the host's table are
  // switched to the new one before the plug-in is called.
  table_ = std::make_unique<Table>(host);
  add_table_ops(host, *table_);
  host.set_table(table_.get());
  // Without this reset, a run that saves nothing would be reported with the previous run's record.
  memory_->record.reset();
  // The host's counters run on across runs, hence the differences below: 500 calls before and 620
  // after make 120 for this run.
  const std::uint64_t operations = host.operation_calls(), sleeps = host.sleep_calls();
  const double start = host.now();

  plugin_.call("Drovik_Strategy", Value::array({"Demo", "Table 1", "USD", base, money.balance, money.goal,
                                                money.max_loss, kex_settings(), "player@example.org", 1, false}));

  const std::optional<Value>& record = memory_->record;
  if (!record || !record->is_array() || record->size() != 9 || !(*record)[7].is_string())
    throw orbisk::Error::host("the live run saved no record of nine entries with its outcome");
  LiveRun run;
  run.outcome = (*record)[7].get<std::string>();
  run.start = saved_cents(*record, 4);
  run.goal = saved_cents(*record, 5);
  run.booked_final = saved_cents(*record, 6);
  run.table_final = table_->balance_known() ? table_->balance() : run.start;
  run.spins = table_->spins().size();
  run.seconds = host.now() - start;
  run.operations = host.operation_calls() - operations;
  run.sleeps = host.sleep_calls() - sleeps;
  return run;
}

}  // namespace orbisk_sim
