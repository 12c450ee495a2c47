// The state of one live run, shared by its setup, spin loop, placements and
// end: the run's arguments as used, its money bookkeeping, its progression
// and flags, and the balance curve.
#ifndef DROVIK_LIVE_RUN_SPIN_STATE_H_
#define DROVIK_LIVE_RUN_SPIN_STATE_H_

#include <cstdint>
#include <memory>

#include "arithmetic/number.h"
#include "host/run_reports.h"
#include "live_run/table_layout.h"
#include "orbisk/value.h"

namespace drovik {

// The series name of the live graph, the strategy's name in the reports.
inline constexpr const char* kStrategyName = "KEX Drovik";

struct SpinState {
  // Passed to the host unchanged.
  Value casino, table, currency, to_addr, version;
  Value base_unit_arg;      // base_unit as given, for the reports
  Number base_unit;         // unrounded: level-1 stakes and recovery levels
  Number initial_balance;   // rounded to cents, as are goal and max_loss
  Number goal, max_loss;

  // What the run bets on (the resolved settings).
  Value style, first_dozen_bet, second_dozen_bet;
  Value winning_numbers;      // ordered list, played in pairs from the front
  Value straight_up_numbers;  // the numbers that get chips in the next spin

  // Money and progression.
  // The run's own bookkeeping, never read from the table: the chips it put
  // down and what they returned.
  Number balance;
  Number initial_balance_1;  // the high mark: the best balance so far
  Number bet_straight_up, bet_dozen;  // the stakes of the level, on each number and dozen
  // The whole stake of the next spin: what its placement will put down
  // (next_stake, placement.h). Worked out after the setup and every spin.
  Number bet_amount;
  std::int64_t losses = 0;   // progression level minus 1
  // The chips of the last betting pass, as they went down: booked, paid
  // out, and put down again by the repeat control.
  TableLayout layout;

  // How the next layout is put down.
  bool repeat = false;           // re-place the last layout with the repeat control
  bool double_bets = false;      // after a repeat, press the double control
  bool add_two_numbers = true;   // after a repeat, add chips on the new pair
  bool conservative = false;     // build the next fresh layout from the base unit

  std::int64_t spin = 1;
  Value spins = Value::array();     // the balance curve: spin indices ...
  Value balances = Value::array();  // ... and balances, equally long

  Number max_straight_up, max_dozen;  // table limits
  Number screen_width, screen_height;
  double start = 0.0;                 // wall clock at the call, seconds
  std::shared_ptr<LiveGraph> live_graph;  // only when liveStats is true; shared so that a state copies
};

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_SPIN_STATE_H_
