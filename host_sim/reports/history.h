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
// balances.jsonl, one line per save_balance, numbered within the run (a
// live run saves its spin indices first, then its balances):
//   {"run":"20250307-101500-3fa2c1","saved_at":"...","n":1,"list":[0,1,2,3]}
#ifndef ORBISK_SIM_REPORTS_HISTORY_H_
#define ORBISK_SIM_REPORTS_HISTORY_H_

#include <optional>
#include <string>

#include "orbisk/value.h"

namespace orbisk_sim {

// What the host adds to a run's record in its history and its e-mail, from
// what it saw of the run.
struct RunSummary {
  std::string reason;                   // why the run stopped ("" when unknown)
  std::optional<orbisk::Value> max_loss;  // the loss limit the run was started with
  std::optional<std::size_t> spins;     // the spins played at the table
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

orbisk::Value history_entry(const std::string& run_id, const std::string& saved_at, const orbisk::Value& record,
                            const RunSummary* summary = nullptr);
orbisk::Value balances_entry(const std::string& run_id, const std::string& saved_at, int n,
                             const orbisk::Value& list);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_HISTORY_H_
