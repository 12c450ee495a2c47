// What orbisk-sim history makes of the runs of a history: the counts, the
// profit by group, the longest losing streak, and the simulator's model
// set beside the runs.
#ifndef ORBISK_SIM_HISTORY_FIGURES_H_
#define ORBISK_SIM_HISTORY_FIGURES_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orbisk/loader.h"
#include "orbisk/value.h"
#include "reports/history.h"

namespace orbisk_sim {

// The model's average profit per run (Drovik_Exact_Analysis's
// expected_profit) for a run's inputs, worked out once for each set of
// identical inputs.
class ModelCache {
 public:
  explicit ModelCache(orbisk::Plugin& plugin) : plugin_(plugin) {}
  // Nothing for a run without its max_loss, or one the model refuses; then
  // `why` (when given) says why in a few words.
  std::optional<double> expected_profit(const HistoryRun& run, std::string* why = nullptr);
  std::size_t worked_out() const { return cache_.size(); }

 private:
  struct Answer {
    std::optional<double> profit;
    std::string why;
  };
  orbisk::Plugin& plugin_;
  std::map<std::string, Answer> cache_;  // by the inputs as JSON text
};

struct ProfitGroup {
  orbisk::Value key;  // the base unit or the goal
  std::size_t runs = 0;
  double net_profit = 0;
};

// The longest run of runs in a row that ended below their start.
struct LosingStreak {
  std::size_t runs = 0;
  double profit = 0;  // together
  std::size_t first_line = 0, last_line = 0;
  std::string first_date, last_date;
};

struct ModelComparison {
  std::size_t runs = 0;         // runs the model has figures for
  double net_profit = 0;        // what those runs made
  double expected_profit = 0;   // what the model expects of them
  std::size_t left_out = 0;     // runs without figures of the model
  std::string left_out_why;     // "2 without max_loss, 1 refused by the model"
};

struct HistoryFigures {
  std::size_t runs = 0;
  // Runs by outcome: Won, Lost, Table Limit, Tied (those that occur), then
  // any other outcome a record holds.
  std::vector<std::pair<std::string, std::size_t>> outcomes;
  double net_profit = 0;
  std::vector<ProfitGroup> by_base_unit, by_goal;  // in increasing key
  LosingStreak losing_streak;
  ModelComparison model;
};

HistoryFigures history_figures(const std::vector<HistoryRun>& runs, ModelCache& model);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_HISTORY_FIGURES_H_
