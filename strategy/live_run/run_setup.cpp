#include "live_run/run_setup.h"

#include <cstddef>
#include <string>

#include "arithmetic/stakes.h"
#include "live_run/placement.h"
#include "orbisk/check.h"
#include "orbisk/error.h"
#include "settings/settings.h"

namespace drovik {
namespace {

constexpr double kPromptGap = 7.0;  // seconds between the two spoken prompts

// Entry i (0-based) of a list; an index error naming the list and the entry.
const Value& entry(const Value& list, std::size_t i, const char* list_name, const char* entry_name) {
  if (i >= list.size())
    throw orbisk::Error::index("list index out of range: entry " + std::to_string(i + 1) + " (" + entry_name +
                               ") of " + list_name + " was asked for; the list's length is " +
                               std::to_string(list.size()));
  return list[i];
}

// 0 reads the settings file; anything else is taken as it is, and only
// read from once the run takes its settings (take_settings).
Value resolved_settings(RandomSource& host, const Value& number, const EmptyReadHook& hook) {
  if (orbisk::values_equal(number, Value(0))) return settings_from_file(host, hook);
  return number;
}

void read_screen(Platform& host, SpinState& s) {
  Value size = host.screen_size();
  if (!size.is_array() || size.size() != 2) throw orbisk::wrong_kind("the screen size", "a pair [width, height]", size);
  s.screen_width = Number::from_value(size[0], "the screen width");
  s.screen_height = Number::from_value(size[1], "the screen height");
}

// A money argument that is not a number would fail the run only after the
// settings file has been consumed; check the kinds first so that the
// player's settings stay in the file. The same holds for a base unit whose
// stakes round to 0.00: every pass would book 0.00 and the loop would never
// end, so it is refused here, before the settings and the host are asked.
// Nothing else is refused: a negative base unit plays.
void check_money(const RunArguments& a) {
  const Number base_unit = Number::from_value(a.base_unit, "base_unit");
  Number::from_value(a.initial_balance, "initial_balance");
  Number::from_value(a.goal, "goal");
  Number::from_value(a.max_loss, "max_loss");
  require_stakes_that_move(base_unit.real());
}

void round_money(const RunArguments& a, SpinState& s) {
  s.initial_balance = round2(Number::from_value(a.initial_balance, "initial_balance"));
  s.initial_balance_1 = s.balance = round2(s.initial_balance);
  s.goal = round2(Number::from_value(a.goal, "goal"));
  s.max_loss = round2(Number::from_value(a.max_loss, "max_loss"));
}

void first_stakes(const RunArguments& a, SpinState& s) {
  s.base_unit_arg = a.base_unit;
  s.base_unit = Number::from_value(a.base_unit, "base_unit");
  s.losses = 0;
  s.bet_straight_up = level_one_straight_up_stake(s.base_unit);
  s.bet_dozen = level_one_dozen_stake(s.base_unit);
}

void take_settings(const Value& settings, SpinState& s) {
  // Ready settings are read from here on: what cannot be indexed fails now,
  // after the limits and the screen were asked for.
  if (!settings.is_array())
    throw orbisk::wrong_kind("number", "0 or the resolved settings (a list of four entries)", settings);
  const Value& numbers = entry(settings, 3, "the resolved settings", "winning_numbers");
  s.winning_numbers = orbisk::check_list(numbers, "winning_numbers");
  s.straight_up_numbers = Value::array({entry(numbers, 0, "winning_numbers", "first number"),
                                        entry(numbers, 1, "winning_numbers", "second number")});
  s.first_dozen_bet = settings[1];
  s.second_dozen_bet = settings[2];
  s.style = settings[0];
}

// However long the light state lasts: one mute and two prompts, 7 s apart.
void wait_out_light_state(LiveHost& host, const SpinState& s) {
  bool mute_called = false, message_told = false;
  while (host.is_light(s.casino, s.table)) {
    if (!mute_called) {
      host.mute(s.casino, s.table);
      mute_called = true;
    }
    if (!message_told) {
      host.speak_message();
      host.sleep(kPromptGap);
      host.speak_message();
      message_told = true;
    }
  }
}

void open_live_graph(RunReports& host, SpinState& s) {
  s.live_graph = host.make_live_graph("Live Stats", kStrategyName, "assets/Orbisk_logo.ico",
                                      s.initial_balance.to_value());
  s.live_graph->update_graph(kStrategyName, Value::array({0}),
                             Value::array({s.initial_balance.to_value()}), 0);
  s.live_graph->keep_alive();
}

}  // namespace

SpinState set_up_run(LiveHost& host, const RunArguments& args, const EmptyReadHook& after_empty_read) {
  SpinState s;
  s.start = host.now();
  s.casino = args.casino;
  s.table = args.table;
  s.currency = args.currency;
  s.to_addr = args.to_addr;
  s.version = args.version;
  check_money(args);
  Value settings = resolved_settings(host, args.number, after_empty_read);
  TableLimits limits = host.max_bets(s.casino, s.table);
  s.max_straight_up = limits.at(0);
  s.max_dozen = limits.at(5);
  read_screen(host, s);
  round_money(args, s);
  first_stakes(args, s);
  take_settings(settings, s);
  s.bet_amount = next_stake(s);
  wait_out_light_state(host, s);
  if (orbisk::is_truthy(args.live_stats)) open_live_graph(host, s);
  return s;
}

}  // namespace drovik
