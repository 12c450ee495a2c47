/*
 * Turns runs into JSON objects for the history and reads such lines back as runs. On reading, the
 * text is split at newlines, each line is parsed and its fields are checked; a line that fails
 * becomes a numbered problem and reading goes on with the next. Both directions index
 * kRecordFields by the same positions, so its order must match the nine-entry record. The two
 * entry builders only make the object; the caller serialises and appends it.
 */
#include "reports/history.h"

#include "orbisk/error.h"
#include "orbisk/file_read.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

// Why `entry` is not a run, or "" when it is one. Named fields first; the
// nine-entry record stands in for a field that is missing.
std::string read_run(const Value& entry, HistoryRun& run) {
  if (!entry.is_object()) return "not a run record: a " + std::string(entry.type_name()) + ", not an object";
  const Value* record = entry.contains("record") && entry["record"].is_array() && entry["record"].size() == 9
                            ? &entry["record"]
                            : nullptr;
  // A named field wins by its presence, not its type: with a text as "goal" the line is rejected
  // even if the record holds a good number. The pointers lead into `entry` and hold only as long
  // as it does.
  auto field = [&](std::size_t i) -> const Value* {
    if (entry.contains(kRecordFields[i])) return &entry[kRecordFields[i]];
    return record ? &(*record)[i] : nullptr;
  };
  auto number = [&](std::size_t i, double& out) -> std::string {
    const Value* v = field(i);
    if (!v) return std::string("no ") + kRecordFields[i];
    if (!v->is_number()) return std::string(kRecordFields[i]) + " is " + orbisk::kind_and_text(*v) + ", not a number";
    out = v->get<double>();
    return "";
  };
  // `base` and `goal` only prove that the fields are numbers; the JSON values themselves are kept
  // below, so they stay as saved.
  double base = 0, goal = 0;
  const std::pair<std::size_t, double*> amounts[] = {
      {3, &base}, {4, &run.initial_balance}, {5, &goal}, {6, &run.final_balance}};
  for (auto [i, out] : amounts)
    if (std::string why = number(i, *out); !why.empty()) return why;
  // Both pointers are non-null here, since number() has already found fields 3 and 5.
  run.base_unit = *field(3);
  run.goal = *field(5);
  const Value* outcome = field(7);
  if (!outcome) return "no outcome";
  if (!outcome->is_string()) return "outcome is " + orbisk::kind_and_text(*outcome) + ", not a text";
  run.outcome = outcome->get<std::string>();
  if (const Value* date = field(0); date && date->is_string()) run.date = date->get<std::string>();
  if (entry.contains("run") && entry["run"].is_string()) run.run = entry["run"].get<std::string>();
  // A max_loss that is not a number counts as absent: read_line then keeps the run but reports a
  // problem.
  if (entry.contains("max_loss") && entry["max_loss"].is_number()) run.max_loss = entry["max_loss"];
  // Must come after the amounts, because it overwrites the record's final balance: with a start of
  // 100, 230 in the record and 210 here, profit() gives 110.
  if (entry.contains("table_balance") && entry["table_balance"].is_number())
    run.final_balance = entry["table_balance"].get<double>();  // the money the table holds
  return "";
}

void read_line(std::string_view text, std::size_t line, History& history) {
  // A carriage return counts as blank, so an empty line ending in CRLF is reported as empty, not
  // as bad JSON.
  if (text.find_first_not_of(" \t\r") == std::string_view::npos) {
    history.problems.push_back({line, "an empty line"});
    return;
  }
  Value entry;
  try {
    entry = orbisk::from_json_text(text);
  } catch (const orbisk::Error& e) {
    history.problems.push_back({line, std::string("not JSON: ") + e.what()});
    return;
  }
  HistoryRun run;
  run.line = line;
  if (std::string why = read_run(entry, run); !why.empty()) {
    history.problems.push_back({line, why});
    return;
  }
  if (!run.max_loss)
    history.problems.push_back(
        {line, "no max_loss (written by an older version, or a run that live did not start): counted, but left "
               "out of what the model expects"});
  history.runs.push_back(std::move(run));
}

}  // namespace

History read_history(std::string_view text) {
  History history;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    read_line(text.substr(at, end - at), ++history.lines, history);
    // For "a\n" this gives 2, the size, so a final newline adds no empty line. For "a" it also
    // gives 2, one past the size, and the loop ends before substr could throw.
    at = end + 1;
  }
  return history;
}

History read_history_file(const std::filesystem::path& file) {
  std::string text;
  try {
    // A line a run: a player's whole record fits well within this bound.
    text = orbisk::read_file(file, {.max_bytes = std::uintmax_t{1} << 30});
  } catch (const orbisk::PathError& e) {
    // symlink_status does not follow links, so a link whose target is gone is not called missing
    // and gets no hint.
    const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(file));
    throw orbisk::Error::file("cannot read the history " + file.string() + ": " + e.reason() +
                              (missing ? " (no live run has saved its record in this data folder)" : ""));
  }
  return read_history(text);
}


orbisk::Value history_entry(const std::string& run_id, const std::string& saved_at, const orbisk::Value& record,
                            const RunSummary* summary) {
  orbisk::Value entry = {{"run", run_id}, {"saved_at", saved_at}};
  if (record.is_array() && record.size() == 9)
    for (std::size_t i = 0; i < 9; ++i) entry[kRecordFields[i]] = record[i];
  if (summary && summary->max_loss) entry["max_loss"] = *summary->max_loss;
  if (summary && summary->spins) entry["spins"] = *summary->spins;
  if (summary && !summary->reason.empty()) entry["reason"] = summary->reason;
  if (summary) entry["money_from"] = summary->money_from;
  if (summary && summary->table_balance) entry["table_balance"] = *summary->table_balance;
  if (summary && summary->interrupted) entry["interrupted"] = true;
  // The nine values of an interrupted run are thus kept only in the named fields, where read_run
  // looks first; null is no list of nine, so its fallback stays off.
  entry["record"] = summary && summary->interrupted ? orbisk::Value() : record;
  return entry;
}

orbisk::Value balances_entry(const std::string& run_id, const std::string& saved_at, int n,
                             const orbisk::Value& list) {
  return {{"run", run_id}, {"saved_at", saved_at}, {"n", n}, {"list", list}};
}

}  // namespace orbisk_sim
