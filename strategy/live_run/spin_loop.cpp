#include "live_run/spin_loop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "arithmetic/dozens.h"
#include "arithmetic/play_rules.h"
#include "arithmetic/progression.h"
#include "arithmetic/stakes.h"
#include "live_run/placement.h"
#include "orbisk/error.h"

namespace drovik {
namespace {

constexpr const char* kCustomStyle = "Drovik Custom";

// Entries [from, to) of a list, clipped to its length.
Value slice(const Value& list, std::size_t from, std::size_t to) {
  Value part = Value::array();
  for (std::size_t i = from; i < std::min(to, list.size()); ++i) part.push_back(list[i]);
  return part;
}

// Whether x equals (numerically) one of the first n entries of list.
bool among_first(const Value& x, const Value& list, std::size_t n) {
  for (std::size_t i = 0; i < std::min(n, list.size()); ++i)
    if (orbisk::values_equal(x, list[i])) return true;
  return false;
}

bool in_dozen(const Value& result, const Value& dozen) {
  Value numbers = get_numbers(dozen);
  if (numbers.is_null())
    throw orbisk::Error::type("get_numbers(" + orbisk::describe(dozen) +
                              ") gave no value: no dozen list to look for the result in");
  return among_first(result, numbers, numbers.size());
}

std::size_t numbers_at_level(std::int64_t losses) { return static_cast<std::size_t>(2 * (losses + 1)); }

Value first_pair(const Value& numbers) {
  if (numbers.size() < 2)
    throw orbisk::Error::index("list index out of range: winning_numbers has " +
                               std::to_string(numbers.size()) + " entries, two are needed");
  return Value::array({numbers[0], numbers[1]});
}

// The pair the level adds; skipped while a conservative layout is still
// due, which keeps the numbers the recovery set.
void common_update(SpinState& s) {
  if (s.conservative) return;
  std::size_t end = numbers_at_level(s.losses);
  s.straight_up_numbers = slice(s.winning_numbers, end - 2, end);
}

// The custom style plays new dozens and numbers after every new high mark.
void redraw(RandomSource& host, SpinState& s) {
  auto [first, second] = draw_two_dozens(host);
  s.first_dozen_bet = first;
  s.second_dozen_bet = second;
  s.winning_numbers = randomize_numbers(s.first_dozen_bet, s.second_dozen_bet, host);
}

void back_to_level_one(RandomSource& host, SpinState& s) {
  s.repeat = false;
  s.add_two_numbers = true;
  s.losses = 0;
  s.bet_dozen = level_one_dozen_stake(s.base_unit);
  s.bet_straight_up = level_one_straight_up_stake(s.base_unit);
  s.initial_balance_1 = round2(s.balance);
  if (s.style == Value(kCustomStyle)) redraw(host, s);
  s.straight_up_numbers = first_pair(s.winning_numbers);
  common_update(s);
}

// Below the high mark after a win: the level whose win would recover the
// distance, laid out from the base unit on the next fresh layout. Until
// then the repeat control keeps the last layout on the table, and that is
// what is staked.
void recover(SpinState& s) {
  s.conservative = true;
  s.add_two_numbers = false;
  Number diff = abs(round2(s.balance) - round2(s.initial_balance_1));
  std::int64_t level = nearest_level(s.base_unit, diff);
  s.losses = level - 1;
  s.straight_up_numbers = slice(s.winning_numbers, 0, numbers_at_level(s.losses));
}

// What the chips on the table return for the result.
void book_return(SpinState& s, const Value& result) { s.balance = round2(s.balance + s.layout.returned_for(result)); }

void settle_won(RandomSource& host, SpinState& s, const Value& result) {
  book_return(s, result);
  s.double_bets = false;
  if (round2(s.balance) >= round2(s.initial_balance_1)) {
    back_to_level_one(host, s);
  } else {
    recover(s);
  }
}

// The dozen test of a lost spin: the result is looked for in the first
// dozen bet on, then in the second; a dozen other than 1, 2 or 3 fails it.
void look_up_dozens(const Value& result, const SpinState& s) {
  if (!in_dozen(result, s.first_dozen_bet)) in_dozen(result, s.second_dozen_bet);
}

// A lost spin may still be paid: by the dozen that holds the result, and,
// while the repeat control keeps a larger layout than the level covers, by
// a number of that layout.
void settle_lost(SpinState& s, const Value& result) {
  s.repeat = true;
  s.double_bets = true;
  s.losses += 1;
  look_up_dozens(result, s);
  book_return(s, result);
  s.bet_dozen = round2(Number(kMissStakeFactor) * s.bet_dozen);
  s.bet_straight_up = round2(Number(kMissStakeFactor) * s.bet_straight_up);
  common_update(s);
}

}  // namespace

bool loop_continues(const SpinState& s) {
  return s.balance >= least_balance_that_plays(s.initial_balance, s.max_loss, s.bet_amount) &&
         s.balance < s.initial_balance + s.goal && s.bet_straight_up <= s.max_straight_up &&
         s.bet_dozen <= s.max_dozen;
}

bool spin_wins(const SpinState& s, const Value& result) {
  return among_first(result, s.winning_numbers, numbers_at_level(s.losses));
}

void place_bets(LiveHost& host, SpinState& s) {
  s.spins.push_back(s.spin - 1);
  s.balances.push_back(s.balance.to_value());
  if (s.live_graph) {
    s.live_graph->update_graph(kStrategyName, s.spins, s.balances, round2(s.bet_amount).to_value());
    s.live_graph->keep_alive();
  }
  place_layout(host, s);
  s.balance = round2(s.balance - s.layout.total());  // the chips as they went down
}

void settle_spin(RandomSource& host, SpinState& s, const Value& result) {
  if (spin_wins(s, result)) {
    settle_won(host, s, result);
  } else {
    settle_lost(s, result);
  }
  s.bet_amount = next_stake(s);
}

void play_pass(LiveHost& host, SpinState& s) {
  if (host.can_I_bet(s.casino, s.table)) place_bets(host, s);
  if (host.bet_time_closed(s.casino, s.table) && host.can_I_bet(s.casino, s.table)) {
    s.spin += 1;
    Value result = host.result_check(s.casino, s.table, 1);
    settle_spin(host, s, result);
  }
}

void play_spins(LiveHost& host, SpinState& s) {
  while (loop_continues(s)) play_pass(host, s);
}

}  // namespace drovik
