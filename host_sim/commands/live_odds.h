// The odds of the strategy as it plays: what many live runs (live_batch.h)
// come to, as the table counts the money.
#ifndef ORBISK_SIM_LIVE_ODDS_H_
#define ORBISK_SIM_LIVE_ODDS_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/live_batch.h"
#include "commands/progress_line.h"
#include "stats.h"

namespace orbisk_sim {

// A mean with its 95 % interval (the normal approximation, which holds for
// the thousands of runs a batch plays; low = high = mean for one run).
struct MeanInterval {
  double mean = 0, low = 0, high = 0;
};

class LiveOdds {
 public:
  void add(const LiveRun& run);

  std::uint64_t runs() const { return runs_; }
  // The runs whose table money reached the start plus the goal.
  std::uint64_t reached_goal() const { return reached_goal_; }
  double goal_percentage() const;
  Interval goal_interval() const;  // REQUIRES: runs() > 0
  // Runs by the outcome the run named: "Won", "Lost", "Table Limit", "Tied".
  const std::map<std::string, std::uint64_t>& ends() const { return ends_; }
  // The table's profit per run, in money.
  MeanInterval profit() const;
  double mean_spins() const { return runs_ ? spins_ / static_cast<double>(runs_) : 0; }
  double mean_seconds() const { return runs_ ? seconds_ / static_cast<double>(runs_) : 0; }
  std::uint64_t spins() const { return static_cast<std::uint64_t>(spins_); }
  std::uint64_t operations() const { return operations_; }
  std::uint64_t sleeps() const { return sleeps_; }
  // Runs whose strategy saved another final balance than the table holds.
  std::uint64_t books_apart() const { return books_apart_; }
  // (final balance of the table, share of the runs) in increasing balance.
  std::vector<std::pair<double, double>> final_balances() const;

 private:
  std::uint64_t runs_ = 0, reached_goal_ = 0, books_apart_ = 0, operations_ = 0, sleeps_ = 0;
  std::map<std::string, std::uint64_t> ends_;
  double spins_ = 0, seconds_ = 0;
  double profit_mean_ = 0, profit_m2_ = 0;  // Welford's running mean and sum of squares, in cents
  std::map<Cents, std::uint64_t> finals_;
};

// Plays `runs` live runs of `base` and `money` in `batch`, counting them
// into `progress` as they go.
LiveOdds play_live_runs(LiveBatch& batch, const orbisk::Value& base, const Money& money, std::uint64_t runs,
                        ProgressLine& progress);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_LIVE_ODDS_H_
