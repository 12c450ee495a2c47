#include "live_run/placement.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "arithmetic/stakes.h"
#include "orbisk/check.h"
#include "orbisk/error.h"

namespace drovik {
namespace {

// Pauses in seconds; the table of casino "Stake_us" reacts more slowly to
// its repeat and double controls.
constexpr double kCentrePause = 0.01;
constexpr double kTargetPause = 0.1;
constexpr double kDoublePause = 0.2, kStakeUsDoublePause = 0.5;
constexpr double kRepeatPause = 0.1, kStakeUsRepeatPause = 0.3;

bool is_stake_us(const SpinState& s) { return s.casino == Value("Stake_us"); }

orbisk::Error bad_chip_map(const Value& map) {
  return orbisk::wrong_kind("the answer of find_best_combination", "a chip map (a list of [chip value, count] pairs)",
                            map);
}

// A chip value written as a map key: "5" is the whole number 5, "0.5" the real.
Value chip_from_key(const std::string& key, const Value& map) {
  const char* end = key.data() + key.size();
  std::int64_t whole = 0;
  auto w = std::from_chars(key.data(), end, whole);
  if (w.ec == std::errc() && w.ptr == end) return whole;
  double real = 0.0;
  auto r = std::from_chars(key.data(), end, real);
  if (r.ec == std::errc() && r.ptr == end) return real;
  throw bad_chip_map(map);
}

std::int64_t click_count(const Value& count, const Value& map) {
  if (count.is_boolean()) return count.get<bool>() ? 1 : 0;
  if (count.is_number_unsigned()) {
    std::uint64_t u = count.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
  }
  if (!count.is_number_integer()) throw bad_chip_map(map);
  return count.get<std::int64_t>() < 0 ? 0 : count.get<std::int64_t>();
}

// The amounts each placement asks its chip maps for, rounded to cents: the
// placements ask for them, and next_stake works the next layout out from
// them before the chips are known.
struct Amounts {
  Number straight_up, dozen;
};
Amounts normal_amounts(const SpinState& s) { return {round2(s.bet_straight_up), round2(s.bet_dozen)}; }
Amounts conservative_amounts(const SpinState& s) {
  return {level_one_straight_up_stake(s.base_unit), level_one_dozen_stake(s.base_unit)};
}
Number added_number_amount(const SpinState& s) { return round2(s.bet_straight_up / Number(2)); }

Value best_combination(LiveTable& host, const SpinState& s, Number amount) {
  return host.find_best_combination(s.casino, s.table, s.currency, amount.to_value(), s.version);
}

// The stake that a chip map makes: each chip value times its count.
Number stake_of(const std::vector<ChipCount>& chips) {
  Number stake = 0;
  for (const auto& [chip, count] : chips)
    stake = round2(stake + Number::from_value(chip, "a chip value") * Number(count));
  return stake;
}

// Selects each chip of the map, then clicks the target once per chip of
// that value. The chip is selected again for every target.
template <typename Click>
void put_stake(LiveTable& host, const SpinState& s, const std::vector<ChipCount>& chips, Click click) {
  for (const auto& [chip, count] : chips) {
    host.click_at_base_unit(s.casino, s.table, s.currency, chip, s.balance.to_value(),
                            s.initial_balance.to_value(), s.version);
    for (std::int64_t i = 0; i < count; ++i) click();
  }
}

void put_on_number(LiveHost& host, const SpinState& s, const std::vector<ChipCount>& chips, const Value& n,
                   TableLayout& placed) {
  put_stake(host, s, chips, [&] { host.click_on_number(s.casino, s.table, n); });
  placed.add_to_number(n, stake_of(chips));
}

// The dozens, then the numbers of straight_up_numbers, each followed by a
// pause.
void put_layout(LiveHost& host, const SpinState& s, const std::vector<ChipCount>& straight_up,
                const std::vector<ChipCount>& dozen, TableLayout& placed) {
  for (const Value* d : {&s.first_dozen_bet, &s.second_dozen_bet}) {
    put_stake(host, s, dozen, [&] { host.click_on_twelve(s.casino, s.table, *d); });
    placed.add_to_dozen(*d, stake_of(dozen));
    host.sleep(kTargetPause);
  }
  for (const Value& n : s.straight_up_numbers) {
    put_on_number(host, s, straight_up, n, placed);
    host.sleep(kTargetPause);
  }
}

// The layout of the normal and the conservative placements, from amounts.
TableLayout planned_layout(const SpinState& s, const Amounts& a) {
  TableLayout l;
  for (const Value* d : {&s.first_dozen_bet, &s.second_dozen_bet}) l.add_to_dozen(*d, a.dozen);
  for (const Value& n : s.straight_up_numbers) l.add_to_number(n, a.straight_up);
  return l;
}

void click_double(LiveHost& host, const SpinState& s, TableLayout& placed) {
  host.click_at_double(s.casino, s.table, s.initial_balance.to_value(), s.version);
  placed.double_all();
}

TableLayout normal_placement(LiveHost& host, const SpinState& s) {
  const Amounts a = normal_amounts(s);
  auto straight_up = chip_counts(best_combination(host, s, a.straight_up));
  auto dozen = chip_counts(best_combination(host, s, a.dozen));
  TableLayout placed;
  put_layout(host, s, straight_up, dozen, placed);
  return placed;
}

// The level-1 layout from the base unit, doubled once per level above 1.
TableLayout conservative_placement(LiveHost& host, SpinState& s) {
  const Amounts a = conservative_amounts(s);
  auto straight_up = chip_counts(best_combination(host, s, a.straight_up));
  auto dozen = chip_counts(best_combination(host, s, a.dozen));
  TableLayout placed;
  put_layout(host, s, straight_up, dozen, placed);
  for (std::int64_t i = 0; i < s.losses; ++i) {
    click_double(host, s, placed);
    host.sleep(is_stake_us(s) ? kStakeUsDoublePause : kDoublePause);
  }
  s.conservative = false;
  return placed;
}

// The last layout again; after a lost spin, half the new straight-up stake
// on each new number, then the whole layout doubled.
TableLayout repeat_placement(LiveHost& host, const SpinState& s) {
  double pause = is_stake_us(s) ? kStakeUsRepeatPause : kRepeatPause;
  host.click_at_repeat(s.casino, s.table, s.initial_balance.to_value(), s.version);
  TableLayout placed = s.layout;
  host.sleep(pause);
  if (s.add_two_numbers) {
    auto straight_up = chip_counts(best_combination(host, s, added_number_amount(s)));
    for (const Value& n : s.straight_up_numbers) {
      put_on_number(host, s, straight_up, n, placed);
      host.sleep(pause);
    }
  }
  host.sleep(pause);
  if (s.double_bets) click_double(host, s, placed);
  return placed;
}

}  // namespace

std::vector<ChipCount> chip_counts(const Value& chip_map) {
  std::vector<ChipCount> out;
  if (chip_map.is_object()) {
    for (const auto& [key, count] : chip_map.items())
      out.emplace_back(chip_from_key(key, chip_map), click_count(count, chip_map));
    return out;
  }
  if (!chip_map.is_array()) throw bad_chip_map(chip_map);
  for (const Value& entry : chip_map) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number()) throw bad_chip_map(chip_map);
    out.emplace_back(entry[0], click_count(entry[1], chip_map));
  }
  return out;
}

void place_layout(LiveHost& host, SpinState& state) {
  Value x = (state.screen_width / Number(2)).to_value();
  Value y = (state.screen_height / Number(2)).to_value();
  host.click_at(x, y);
  host.sleep(kCentrePause);
  host.click_at(x, y);
  if (state.repeat) {
    state.layout = repeat_placement(host, state);
  } else if (state.conservative) {
    state.layout = conservative_placement(host, state);
  } else {
    state.layout = normal_placement(host, state);
  }
}

Number next_stake(const SpinState& s) {
  if (s.repeat) {
    TableLayout next = s.layout;
    if (s.add_two_numbers)
      for (const Value& n : s.straight_up_numbers) next.add_to_number(n, added_number_amount(s));
    if (s.double_bets) next.double_all();
    return next.total();
  }
  if (s.conservative) {
    TableLayout next = planned_layout(s, conservative_amounts(s));
    for (std::int64_t i = 0; i < s.losses; ++i) next.double_all();
    return next.total();
  }
  return planned_layout(s, normal_amounts(s)).total();
}

}  // namespace drovik
