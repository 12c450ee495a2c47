// The optimal base unit by the simulator's rules written as plainly as they
// read: doubles, one run after another, an in-process PCG32 wheel. It is the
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

// One run; true when it reaches the goal.
bool simulate(pcg32& rng, double base_unit, double initial_balance, double goal, double max_loss) {
  double balance = initial_balance, reference = initial_balance;
  int losses = 0;
  double straight_up = round_cents(base_unit), dozen = round_cents(5 * base_unit);
  double amount = round_cents(2 * dozen + 2 * straight_up);
  while (balance >= initial_balance - max_loss + amount && balance < initial_balance + goal &&
         straight_up <= kMaxStraightUp && dozen <= kMaxDozen) {
    const int result = spin(rng);
    balance -= amount;
    if (covered(result, losses)) {
      balance = round_cents(balance + 36 * straight_up + (result != 0 ? 3 * dozen : 0));
      if (round_cents(balance) >= round_cents(reference) || (losses <= 10 && result == 0)) {
        losses = 0;
        dozen = round_cents(5 * base_unit);
        straight_up = round_cents(base_unit);
        reference = round_cents(balance);
      }
    } else {
      ++losses;
      if (in_first_or_third_dozen(result)) balance = round_cents(balance + 3 * dozen);
      dozen = round_cents(2 * dozen);
      straight_up = round_cents(2 * straight_up);
    }
    amount = round_cents(2 * dozen + 2 * (losses + 1) * straight_up);
  }
  return balance >= initial_balance + goal;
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
      int wins = 0;
      for (int r = 0; r < kRuns; ++r) wins += simulate(rng, c, balance, goal, max_loss);
      percentage = wins * 100.0 / kRuns;
    }
    if (percentage > best_percentage) best = c, best_percentage = percentage;
  }
  std::printf("[%g, %.2f]\n", best, best_percentage);
  return 0;
}
