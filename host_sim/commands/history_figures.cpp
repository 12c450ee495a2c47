/*
 * Condenses a list of recorded runs into summary figures: history_figures passes the same
 * unchanged list to one helper per figure and gathers the results. The helpers keep nothing
 * between calls; what lasts is the caller's ModelCache, which compare_with_model asks run by run.
 * The losing streak follows the order of the list, so the runs must arrive in the order they are
 * to be counted.
 */
#include "commands/history_figures.h"

#include <fmt/core.h>

#include <algorithm>

#include "commands/analysis.h"
#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

std::vector<std::pair<std::string, std::size_t>> outcome_counts(const std::vector<HistoryRun>& runs) {
  std::map<std::string, std::size_t> counts;
  for (const HistoryRun& r : runs) ++counts[r.outcome];
  std::vector<std::pair<std::string, std::size_t>> out;
  // Known outcomes leave the map as they are copied, so the final insert adds just the others, in
  // alphabetical order. Counts of Interrupted 1, Lost 3, Won 2 come out as Won 2, Lost 3,
  // Interrupted 1.
  for (const char* known : {"Won", "Lost", "Table Limit", "Tied"})
    if (auto it = counts.find(known); it != counts.end()) {
      out.emplace_back(*it);
      counts.erase(it);
    }
  out.insert(out.end(), counts.begin(), counts.end());
  return out;
}

std::vector<ProfitGroup> grouped(const std::vector<HistoryRun>& runs, const Value HistoryRun::*key) {
  std::vector<ProfitGroup> groups;
  for (const HistoryRun& r : runs) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const ProfitGroup& g) { return orbisk::values_equal(g.key, r.*key); });
    // A new group keeps the key as its first run holds it; later runs with an equal key join that
    // group.
    if (it == groups.end()) it = groups.insert(groups.end(), ProfitGroup{r.*key, 0, 0});
    ++it->runs;
    it->net_profit += r.profit();
  }
  // Sorts by numeric value, so each key must convert to double.
  std::sort(groups.begin(), groups.end(),
            [](const ProfitGroup& a, const ProfitGroup& b) { return a.key.get<double>() < b.key.get<double>(); });
  return groups;
}

LosingStreak longest_losing_streak(const std::vector<HistoryRun>& runs) {
  LosingStreak best, current;
  for (const HistoryRun& r : runs) {
    // A run that breaks even ends a streak too: profits -5, -3, 0, -4 give a longest streak of 2
    // runs and -8.
    if (r.profit() >= 0) {
      current = LosingStreak();
      continue;
    }
    if (current.runs == 0) {
      current.first_line = r.line;
      current.first_date = r.date;
    }
    ++current.runs;
    current.profit += r.profit();
    current.last_line = r.line;
    current.last_date = r.date;
    // Copying at each new length also counts a streak still open at the end of the list; the
    // strict comparison keeps the earlier of two equally long ones.
    if (current.runs > best.runs) best = current;
  }
  return best;
}

ModelComparison compare_with_model(const std::vector<HistoryRun>& runs, ModelCache& model) {
  ModelComparison m;
  std::map<std::string, std::size_t> why_counts;
  for (const HistoryRun& r : runs) {
    std::string why;
    std::optional<double> expected = model.expected_profit(r, &why);
    // A run without a model figure adds to neither sum, so net_profit and expected_profit cover
    // the same runs.
    if (!expected) {
      ++m.left_out;
      ++why_counts[why];
      continue;
    }
    ++m.runs;
    m.net_profit += r.profit();
    m.expected_profit += *expected;
  }
  for (const auto& [why, count] : why_counts)
    m.left_out_why += fmt::format("{}{} {}", m.left_out_why.empty() ? "" : ", ", count, why);
  return m;
}

}  // namespace

std::optional<double> ModelCache::expected_profit(const HistoryRun& run, std::string* why) {
  if (!run.max_loss) {
    if (why) *why = "without max_loss";
    return std::nullopt;
  }
  const Money money{Value(run.initial_balance), run.goal, *run.max_loss};
  const std::string key = orbisk::to_json_text(Value::array({run.base_unit, money.balance, money.goal, money.max_loss}));
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    // Refusals are cached like figures, so the same inputs are not analysed again. An exception
    // other than orbisk::Error passes through and caches nothing.
    Answer answer;
    try {
      answer.profit = exact_analysis(plugin_, run.base_unit, money).expected_profit;
      if (!answer.profit) answer.why = "without the model's average profit (an older library)";
    } catch (const orbisk::Error& e) {
      answer.why = "refused by the model (" + std::string(e.what()).substr(0, 80) + ")";
    }
    it = cache_.emplace(key, std::move(answer)).first;
  }
  if (why) *why = it->second.why;
  return it->second.profit;
}

HistoryFigures history_figures(const std::vector<HistoryRun>& runs, ModelCache& model) {
  HistoryFigures f;
  f.runs = runs.size();
  f.outcomes = outcome_counts(runs);
  for (const HistoryRun& r : runs) f.net_profit += r.profit();
  f.by_base_unit = grouped(runs, &HistoryRun::base_unit);
  f.by_goal = grouped(runs, &HistoryRun::goal);
  f.losing_streak = longest_losing_streak(runs);
  f.model = compare_with_model(runs, model);
  return f;
}

}  // namespace orbisk_sim
