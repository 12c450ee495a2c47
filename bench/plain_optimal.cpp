// The optimal base unit by the simulator's rules, the plainest fair way:
// doubles, one run after another, an in-process PCG32 wheel, each
// candidate's stakes worked out once per level (with the run's roundings)
// and no rounding of a balance that is already whole cents. It is the
// yardstick for a whole `orbisk-sim call Drovik_Optimal_Base_Unit` process:
// the same work with no plug-in boundary, no cents tables, no tricks.
//
//   plain_optimal BALANCE GOAL MAX_LOSS [CANDIDATE ...]
//
// Prints the chosen base unit and its percentage, as the entry point does.
// The table limits are orbisk-sim's defaults (1000, 2000, 3000, 4000, 5000,
// 10000); the candidates default to 0.1 0.2 0.5 1 2 5 10 20 50 100.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <pcg_random.hpp>

#include "arithmetic/rounding.h"

namespace {

using drovik::round_cents;

constexpr double kMaxStraightUp = 1000;  // max_bets element 0
constexpr double kMaxDozen = 10000;      // max_bets element 5
constexpr int kRuns = 10000;
constexpr int kWinningNumbers[24] = {0, 1, 2, 34, 3, 35, 36, 26, 32, 12, 28, 4,
                                     7, 25, 29, 6, 9, 27, 31, 11, 33, 30, 5, 8};

// An unbiased draw of 0..36 (Lemire's multiply-and-shift).
int spin(pcg32& rng) {
  constexpr std::uint32_t n = 37;
  std::uint64_t m = static_cast<std::uint64_t>(rng()) * n;
  if (static_cast<std::uint32_t>(m) < n) {
    const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
    while (static_cast<std::uint32_t>(m) < threshold) m = static_cast<std::uint64_t>(rng()) * n;
  }
  return static_cast<int>(m >> 32);
}

// covers[min(losses, 11)][result]: whether a spin at that many losses covers the result.
struct Coverage {
  bool covers[12][37] = {};
  Coverage() {
    for (int losses = 0; losses < 12; ++losses)
      for (int i = 0; i < (losses <= 10 ? 2 * (losses + 1) : 24); ++i) covers[losses][kWinningNumbers[i]] = true;
  }
};
const Coverage kCoverage;

bool covered(int result, int losses) { return kCoverage.covers[losses < 11 ? losses : 11][result]; }

bool in_first_or_third_dozen(int result) { return (result >= 1 && result <= 12) || (result >= 25 && result <= 36); }

// A candidate's stakes by level, filled once: the straight-up and dozen
// stakes double with each loss and are rounded to cents at every step, as
// a run doubles them; `floor` is the lowest balance at which the level's
// whole stake still fits above the loss limit, `fits` whether the table
// takes it. Level 0 is the first level (no loss yet).
struct Levels {
  static constexpr int kMost = 64;  // stakes of a base unit of a cent pass the limits long before
  double straight_up[kMost], dozen[kMost], amount[kMost], floor[kMost];
  bool fits[kMost];

  Levels(double base_unit, double initial_balance, double max_loss) {
    double su = round_cents(base_unit), dz = round_cents(5 * base_unit);
    for (int level = 0; level < kMost; ++level) {
      straight_up[level] = su;
      dozen[level] = dz;
      amount[level] = round_cents(2 * dz + 2 * (level + 1) * su);
      floor[level] = initial_balance - max_loss + amount[level];
      fits[level] = su <= kMaxStraightUp && dz <= kMaxDozen && level + 1 < kMost;
      dz = round_cents(2 * dz);
      su = round_cents(2 * su);
    }
  }
};

// One run; true when it reaches the goal. Balances after a payout and the
// reference are whole cents already and are not rounded again.
bool simulate(pcg32& rng, const Levels& at, double initial_balance, double goal) {
  const double target = initial_balance + goal;
  double balance = initial_balance, reference = initial_balance;
  int level = 0;
  while (balance >= at.floor[level] && balance < target && at.fits[level]) {
    const int result = spin(rng);
    balance -= at.amount[level];
    if (covered(result, level)) {
      balance = round_cents(balance + 36 * at.straight_up[level] + (result != 0 ? 3 * at.dozen[level] : 0));
      if (balance >= reference || (level <= 10 && result == 0)) {
        level = 0;
        reference = balance;
      }
    } else {
      if (in_first_or_third_dozen(result)) balance = round_cents(balance + 3 * at.dozen[level]);
      ++level;
    }
  }
  return balance >= target;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: plain_optimal BALANCE GOAL MAX_LOSS [CANDIDATE ...]\n");
    return 2;
  }
  const double balance = std::atof(argv[1]), goal = std::atof(argv[2]), max_loss = std::atof(argv[3]);
  std::vector<double> candidates;
  for (int i = 4; i < argc; ++i) candidates.push_back(std::atof(argv[i]));
  if (candidates.empty()) candidates = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};

  pcg32 rng(20261224u);
  double best = candidates[0], best_percentage = -1;
  for (double c : candidates) {
    double percentage = 0;
    if (c <= goal && c <= balance && c <= max_loss) {
      const Levels levels(c, balance, max_loss);
      int wins = 0;
      for (int r = 0; r < kRuns; ++r) wins += simulate(rng, levels, balance, goal);
      percentage = wins * 100.0 / kRuns;
    }
    if (percentage > best_percentage) best = c, best_percentage = percentage;
  }
  std::printf("[%g, %.2f]\n", best, best_percentage);
  return 0;
}
