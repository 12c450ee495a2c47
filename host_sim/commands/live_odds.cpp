/*
 * Folds live runs one by one into running totals, then turns those totals into percentages,
 * intervals and a spread of final balances. play_live_runs drives it, passing what the batch
 * returns straight to add. Profits and balances stay in cents until they are read, when they are
 * divided by 100.
 */
#include "commands/live_odds.h"

#include <cmath>

namespace orbisk_sim {

void LiveOdds::add(const LiveRun& run) {
  ++runs_;
  if (run.reached_goal()) ++reached_goal_;
  if (run.booked_final != run.table_final) ++books_apart_;
  ++ends_[run.outcome];
  spins_ += static_cast<double>(run.spins);
  seconds_ += run.seconds;
  operations_ += run.operations;
  sleeps_ += run.sleeps;
  const double profit = static_cast<double>(run.profit());
  const double delta = profit - profit_mean_;
  profit_mean_ += delta / static_cast<double>(runs_);
  // One factor uses the old mean and the other the new, so the mean must be updated first. Profits
  // of 100 and 300 cents give 200 * 100 = 20000.
  profit_m2_ += delta * (profit - profit_mean_);
  ++finals_[run.table_final];
}

double LiveOdds::goal_percentage() const {
  return runs_ ? 100.0 * static_cast<double>(reached_goal_) / static_cast<double>(runs_) : 0;
}

Interval LiveOdds::goal_interval() const {
  return wilson_95(static_cast<double>(reached_goal_), static_cast<double>(runs_));
}

MeanInterval LiveOdds::profit() const {
  MeanInterval m;
  m.mean = m.low = m.high = profit_mean_ / 100;
  // A single run has no spread, and n - 1 would be a zero divisor.
  if (runs_ < 2) return m;
  const double n = static_cast<double>(runs_);
  const double half = 1.959963984540054 * std::sqrt(profit_m2_ / (n - 1) / n) / 100;
  m.low = m.mean - half;
  m.high = m.mean + half;
  return m;
}

std::vector<std::pair<double, double>> LiveOdds::final_balances() const {
  std::vector<std::pair<double, double>> out;
  out.reserve(finals_.size());
  for (const auto& [cents, count] : finals_)
    out.emplace_back(static_cast<double>(cents) / 100, static_cast<double>(count) / static_cast<double>(runs_));
  return out;
}

LiveOdds play_live_runs(LiveBatch& batch, const orbisk::Value& base, const Money& money, std::uint64_t runs,
                        ProgressLine& progress) {
  LiveOdds odds;
  for (std::uint64_t i = 0; i < runs; ++i) {
    odds.add(batch.play(base, money));
    progress.runs_done(i + 1);
  }
  return odds;
}

}  // namespace orbisk_sim
