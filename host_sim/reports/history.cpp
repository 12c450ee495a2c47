#include "reports/history.h"

namespace orbisk_sim {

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
  entry["record"] = record;
  return entry;
}

orbisk::Value balances_entry(const std::string& run_id, const std::string& saved_at, int n,
                             const orbisk::Value& list) {
  return {{"run", run_id}, {"saved_at", saved_at}, {"n", n}, {"list", list}};
}

}  // namespace orbisk_sim
