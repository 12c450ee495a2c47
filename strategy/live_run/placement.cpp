#include "live_run/placement.h"

#include <charconv>
#include <cstdint>
#include <string>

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

Value amount(Number stake) { return round2(stake).to_value(); }

Value best_combination(LiveTable& host, const SpinState& s, Number stake) {
  return host.find_best_combination(s.casino, s.table, s.currency, amount(stake), s.version);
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

// The dozens, then the numbers of straight_up_numbers, each followed by a
// pause.
void put_layout(LiveHost& host, const SpinState& s, const std::vector<ChipCount>& straight_up,
                const std::vector<ChipCount>& dozen) {
  for (const Value* d : {&s.first_dozen_bet, &s.second_dozen_bet}) {
    put_stake(host, s, dozen, [&] { host.click_on_twelve(s.casino, s.table, *d); });
    host.sleep(kTargetPause);
  }
  for (const Value& n : s.straight_up_numbers) {
    put_stake(host, s, straight_up, [&] { host.click_on_number(s.casino, s.table, n); });
    host.sleep(kTargetPause);
  }
}

void normal_placement(LiveHost& host, const SpinState& s) {
  auto straight_up = chip_counts(best_combination(host, s, s.bet_straight_up));
  auto dozen = chip_counts(best_combination(host, s, s.bet_dozen));
  put_layout(host, s, straight_up, dozen);
}

// The level-1 layout from the base unit, doubled once per level above 1.
void conservative_placement(LiveHost& host, SpinState& s) {
  auto straight_up = chip_counts(best_combination(host, s, s.base_unit));
  auto dozen = chip_counts(best_combination(host, s, Number(5) * s.base_unit));
  put_layout(host, s, straight_up, dozen);
  for (std::int64_t i = 0; i < s.losses; ++i) {
    host.click_at_double(s.casino, s.table, s.initial_balance.to_value(), s.version);
    host.sleep(is_stake_us(s) ? kStakeUsDoublePause : kDoublePause);
  }
  s.conservative = false;
}

// The last layout again; after a lost spin, half the new straight-up stake
// on each new number, then the whole layout doubled.
void repeat_placement(LiveHost& host, const SpinState& s) {
  double pause = is_stake_us(s) ? kStakeUsRepeatPause : kRepeatPause;
  host.click_at_repeat(s.casino, s.table, s.initial_balance.to_value(), s.version);
  host.sleep(pause);
  if (s.add_two_numbers) {
    auto straight_up = chip_counts(best_combination(host, s, s.bet_straight_up / Number(2)));
    for (const Value& n : s.straight_up_numbers) {
      put_stake(host, s, straight_up, [&] { host.click_on_number(s.casino, s.table, n); });
      host.sleep(pause);
    }
  }
  host.sleep(pause);
  if (s.double_bets) host.click_at_double(s.casino, s.table, s.initial_balance.to_value(), s.version);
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
    if (!entry.is_array() || entry.size() != 2) throw bad_chip_map(chip_map);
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
    repeat_placement(host, state);
  } else if (state.conservative) {
    conservative_placement(host, state);
  } else {
    normal_placement(host, state);
  }
}

}  // namespace drovik
