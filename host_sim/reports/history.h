// The run history of the reference host, in JSON Lines: one JSON object
// per line, UTF-8, so that any program can read it line by line.
//
// history.jsonl, one line per save_data:
//   {"run":"20250307-101500-3fa2c1","saved_at":"2025-03-07T10:15:05Z",
//    "date":"07/03/2025","casino":"Demo","strategy":"KEX Drovik","base_unit":1,
//    "initial_balance":100,"goal":100,"final_balance":230,"outcome":"Won",
//    "duration":"0:00:05","max_loss":1000,"spins":3,
//    "reason":"it reached the goal: the balance 230 is at least 200 (...)",
//    "money_from":"the strategy's books, the same as the table's balance ...",
//    "record":[...the nine entries as saved...]}
//   (the named fields only when the record is a list of nine entries;
//   max_loss, spins, reason and table_balance only when the host knows them,
//   see RunSummary)
// Lines of older versions lack max_loss, spins, reason and money_from;
// history_entry and read_history are the two sides of the format.
// A run that its player stopped saves no record; the host writes its line,
// with the table's balance as the final balance, the outcome "Interrupted",
// "interrupted":true and "record":null.
// balances.jsonl, one line per save_balance, numbered within the run (a
// live run saves its spin indices first, then its balances):
//   {"run":"20250307-101500-3fa2c1","saved_at":"...","n":1,"list":[0,1,2,3]}
#ifndef ORBISK_SIM_REPORTS_HISTORY_H_
#define ORBISK_SIM_REPORTS_HISTORY_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbisk/value.h"

namespace orbisk_sim {

// What the host adds to a run's record in its history and its e-mail, from
// what it saw of the run.
struct RunSummary {
  std::string reason;                   // why the run stopped ("" when unknown)
  std::optional<orbisk::Value> max_loss;  // the loss limit the run was started with
  std::optional<std::size_t> spins;     // the spins played at the table
  bool interrupted = false;             // the host stopped the run: the record is the host's
  // Where the money figures of the record come from, and the table's
  // balance when it is not the record's.
  std::string money_from = kMoneyAsSaved;
  std::optional<orbisk::Value> table_balance;

  static constexpr const char* kMoneyAsSaved =
      "the strategy's books as it saved them, not compared with the table's balance";
};

// The names of the nine entries of a run record, in order.
inline constexpr const char* kRecordFields[9] = {"date",  "casino",        "strategy", "base_unit", "initial_balance",
                                                 "goal",  "final_balance", "outcome",  "duration"};

// ---- reading it back ----

// One run of the history as read back.
struct HistoryRun {
  std::size_t line = 0;           // in the file, from 1
  std::string run, date, outcome;  // the outcome as the run named it: "Won", "Lost", ...
  orbisk::Value base_unit, goal;   // as saved (the base unit unrounded, the goal rounded)
  double initial_balance = 0;
  double final_balance = 0;  // the table's balance where the line gives it apart from the record's
  std::optional<orbisk::Value> max_loss;  // absent in lines of older versions and of runs live did not start

  double profit() const { return final_balance - initial_balance; }
};

// A line that is not read as a run, or is read with less than a run has.
struct HistoryProblem {
  std::size_t line = 0;
  std::string what;  // "not JSON: ...", "no final_balance", ...
};

struct History {
  std::vector<HistoryRun> runs;  // in the order of the file
  std::vector<HistoryProblem> problems;
  std::size_t lines = 0;
};

// The history in `text` (history.jsonl as written above), line by line. A
// line it cannot read is a problem and is left out; a run without its
// max_loss is a run, and a problem too ("written by an older version").
History read_history(std::string_view text);

// The same for the file; a file error naming it when it cannot be read.
History read_history_file(const std::filesystem::path& file);

orbisk::Value history_entry(const std::string& run_id, const std::string& saved_at, const orbisk::Value& record,
                            const RunSummary* summary = nullptr);
orbisk::Value balances_entry(const std::string& run_id, const std::string& saved_at, int n,
                             const orbisk::Value& list);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_HISTORY_H_
