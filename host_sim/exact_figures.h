// The figures of one exact analysis (Drovik_Exact_Analysis) as the
// analysis commands and their charts read them. Figures that an older
// library does not give are left empty.
#ifndef ORBISK_SIM_EXACT_FIGURES_H_
#define ORBISK_SIM_EXACT_FIGURES_H_

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "orbisk/value.h"

namespace orbisk_sim {

// How runs end, in percent of all runs (the three add up to 100).
struct OutcomeSplit {
  double goal = 0;         // the run reaches its profit goal
  double loss_limit = 0;   // the next stake no longer fits above the loss limit
  double table_limit = 0;  // a stake would pass the table's limits
};

struct ExactFigures {
  double percentage = 0;   // the success percentage
  double error_bound = 0;  // in percent
  std::uint64_t states = 0;
  std::optional<OutcomeSplit> split;
  std::optional<double> expected_profit, expected_staked, expected_spins;  // per run
  // (final balance, probability) in increasing balance; empty when not given.
  std::vector<std::pair<double, double>> final_balance;
};

// Reads the answer of Drovik_Exact_Analysis. Throws a host error naming the
// field when the answer is not an object with a numeric "percentage", or
// when a field it has is of the wrong kind.
ExactFigures read_exact_figures(const orbisk::Value& analysis);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_EXACT_FIGURES_H_
