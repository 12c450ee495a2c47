/*
 * Gathers where probability leaves the chain and turns the totals into the figures of an
 * ExactResult. A chain feeds the tally as mass ends, through end() or its two halves add_way() and
 * add_final(), and finish() then scales the sums to percent. Final balances pile up unsorted in
 * one list that final_balance_entries() condenses, both on the way and at the end.
 */
#include "simulation/exact_tally.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "orbisk/error.h"
#include "orbisk/value.h"

namespace drovik {

std::string grouped_count(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: 1234567 gets one at i = 1 and i = 4,
    // giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void refuse_exact_states(double needed, std::uint64_t limit) {
  // The cast is defined only for values that fit 64 bits, so larger ones are printed as a real.
  const std::string count = needed < 1e18 ? grouped_count(static_cast<std::uint64_t>(std::ceil(needed)))
                                          : orbisk::describe(orbisk::Value(needed));
  throw orbisk::Error::invalid_value("the exact probability needs about " + count +
                                     " states, more than the limit of " + grouped_count(limit) +
                                     "; the sampled percentage (Drovik_Percentage) estimates it instead");
}

OutcomeClasses outcome_classes(const Level& v) {
  OutcomeClasses out;
  OutcomeClass seen[OutcomeClasses::kMax] = {};
  for (int outcome = 0; outcome <= 36; ++outcome) {
    const OutcomeClass c = outcome_class(outcome, v);
    int k = 0;
    while (k < out.count && seen[k] != c) ++k;
    if (k == out.count) {
      seen[k] = c;
      out.outcome[k] = outcome;
      ++out.count;
    }
    ++out.size[k];
  }
  return out;
}

RunEnd run_end(const SimulationState& t, const SimulationParams& p) {
  if (succeeded(t, p)) return RunEnd::kGoal;
  // The count of losses is tested first because it indexes threshold.
  if (t.losses >= p.level_count || !(t.balance >= p.hot.threshold[static_cast<std::size_t>(t.losses)]))
    return RunEnd::kLossLimit;
  return RunEnd::kTableLimit;
}

void ExactTally::end(RunEnd way, double final_balance, double probability) {
  add_way(way, probability);
  add_final(final_balance, probability);
}

// Condensing a long list may turn cents into bin means; the two sums are unaffected.
void ExactTally::add_final(double final_balance, double probability) {
  balance_sum_.add(final_balance * probability);
  ended_.add(probability);
  // The distribution is drawn to the cent; the mean keeps the exact balance.
  ends_.emplace_back(round_cents(final_balance), probability);
  // Keep the list short when the same balances come back pass after pass.
  if (ends_.size() > 4 * (std::size_t{1} << 20)) ends_ = final_balance_entries(std::move(ends_));
}

std::vector<std::pair<double, double>> final_balance_entries(std::vector<std::pair<double, double>> ends) {
  // Equal balances become neighbours, their smallest probabilities first.
  std::sort(ends.begin(), ends.end());
  std::vector<std::pair<double, double>> merged;
  for (const auto& [balance, probability] : ends) {
    if (!(probability > 0)) continue;
    if (!merged.empty() && merged.back().first == balance)
      merged.back().second += probability;
    else
      merged.emplace_back(balance, probability);
  }
  if (merged.size() <= kMaxFinalBalances) return merged;
  const double low = merged.front().first, high = merged.back().first;
  const double width = (high - low) / static_cast<double>(kMaxFinalBalances);
  std::vector<std::pair<double, double>> bins;
  double sum = 0, weighted = 0;
  std::size_t bin = 0;
  for (const auto& [balance, probability] : merged) {
    // The highest balance would land one past the last bin: from 0 to 4000 the width is 2, and
    // 4000 gives 2000, capped to 1999.
    const auto at = std::min(static_cast<std::size_t>((balance - low) / width), kMaxFinalBalances - 1);
    // Bins without runs yield no entry.
    if (at != bin && sum > 0) {
      bins.emplace_back(weighted / sum, sum);
      sum = weighted = 0;
    }
    bin = at;
    sum += probability;
    weighted += probability * balance;
  }
  if (sum > 0) bins.emplace_back(weighted / sum, sum);
  return bins;
}

ExactResult ExactTally::finish(const SimulationParams& p, double open, double rounding, std::uint64_t states,
                               std::uint64_t resets) {
  ExactResult out;
  const double goal = way_[0].value();
  // With goal 0.4 and open 0.02 this gives 41, the middle of 40 to 42.
  out.percentage = 100.0 * (goal + open / 2);
  // The last terms cover the rounding of these few operations themselves.
  out.error_bound = open > 0 || rounding > 0
                        ? 100.0 * (open / 2 + rounding) * (1 + 8 * kUnitRoundoff) + 4 * kUnitRoundoff * out.percentage
                        : 0.0;
  out.states = states;
  out.resets = resets;
  out.goal = 100.0 * goal;
  out.loss_limit = 100.0 * way_[1].value();
  out.table_limit = 100.0 * way_[2].value();
  out.expected_spins = spins_.value();
  out.expected_staked = staked_.value();
  // This empties the list, so finish() comes last.
  out.final_balance = final_balance_entries(std::move(ends_));
  // Only mass that ended is charged the initial balance; otherwise open mass would count as a
  // total loss.
  out.expected_profit = balance_sum_.value() - p.initial_balance * ended_.value();
  return out;
}

}  // namespace drovik
