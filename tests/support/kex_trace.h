// The host calls of the KEX example's start, kept once for the suites that
// compare a run's trace with it: the fake host's (strategy/) and orbisk-sim's
// (host_sim/). The run: casino "Demo", table "Table 1", USD, base unit 1,
// balance 100, the KEX numbers, a 1920x1080 screen, a dark table, one chip of
// every amount; the first result is 20, which loses the first stake of 12.
//
// `version` is the run's version argument as the host records it ("v2" in
// the strategy's suites, 1 from orbisk-sim's command line).
#ifndef DROVIK_TESTS_SUPPORT_KEX_TRACE_H_
#define DROVIK_TESTS_SUPPORT_KEX_TRACE_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "orbisk/value.h"

namespace drovik::test {

using TraceLines = std::vector<std::string>;

// The concatenation of trace pieces, in order.
inline TraceLines joined(std::initializer_list<TraceLines> pieces) {
  TraceLines all;
  for (const TraceLines& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

// The setup after max_bets (a host records max_bets with or without its
// answer, so the suites write that line themselves): the screen, the table's
// light, the live graph and its first point.
inline TraceLines kex_setup_after_max_bets() {
  return {
      R"({"op":"screen_size","args":[],"result":[1920,1080]})",
      R"({"op":"is_light","args":["Demo","Table 1"],"result":false})",
      R"({"op":"LiveGraph","args":["Live Stats","KEX Drovik","assets/Orbisk_logo.ico",100]})",
      R"({"op":"update_graph","args":["KEX Drovik",[0],[100],0]})",
      R"({"op":"keep_alive","args":[]})",
  };
}

// The first layout, placed chip by chip: 5 on the dozens 1 and 3, then 1 on
// the numbers 0 and 1, each chip selected before its click.
inline TraceLines kex_first_layout(const orbisk::Value& version) {
  const std::string v = orbisk::to_json_text(version);
  const std::string chip5 = R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",5,100,100,)" + v + "]}";
  const std::string chip1 = R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",1,100,100,)" + v + "]}";
  return {
      R"({"op":"click_at","args":[960.0,540.0]})",
      R"({"op":"sleep","args":[0.01]})",
      R"({"op":"click_at","args":[960.0,540.0]})",
      R"({"op":"find_best_combination","args":["Demo","Table 1","USD",1,)" + v + R"(],"result":[[1,1]]})",
      R"({"op":"find_best_combination","args":["Demo","Table 1","USD",5,)" + v + R"(],"result":[[5,1]]})",
      chip5,
      R"({"op":"click_on_twelve","args":["Demo","Table 1",1]})",
      R"({"op":"sleep","args":[0.1]})",
      chip5,
      R"({"op":"click_on_twelve","args":["Demo","Table 1",3]})",
      R"({"op":"sleep","args":[0.1]})",
      chip1,
      R"({"op":"click_on_number","args":["Demo","Table 1",0]})",
      R"({"op":"sleep","args":[0.1]})",
      chip1,
      R"({"op":"click_on_number","args":["Demo","Table 1",1]})",
      R"({"op":"sleep","args":[0.1]})",
  };
}

// The whole first betting pass: the window opens, the graph shows the stake
// of 12, the first layout, betting closes, the next window opens and the
// result 20 is read.
inline TraceLines kex_first_pass(const orbisk::Value& version) {
  return joined({
      {
          R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
          R"({"op":"update_graph","args":["KEX Drovik",[0],[100],12]})",
          R"({"op":"keep_alive","args":[]})",
      },
      kex_first_layout(version),
      {
          R"({"op":"bet_time_closed","args":["Demo","Table 1"],"result":true})",
          R"({"op":"can_I_bet","args":["Demo","Table 1"],"result":true})",
          R"({"op":"result_check","args":["Demo","Table 1",1],"result":20})",
      },
  });
}

// A layout after a lost spin, as the strategy's suites record it: repeat
// the last bets, add the numbers `first` and `second` with one chip of
// `chip` each (written as the host records it, "1.0"), then double. The
// balance is written as the run passes it ("88", "90.0").
inline TraceLines kex_repeat_layout(const std::string& chip, const std::string& balance, int first, int second) {
  const std::string select = R"({"op":"click_at_base_unit","args":["Demo","Table 1","USD",)" + chip + "," +
                             balance + R"(,100,"v2"]})";
  auto number = [](int n) { return R"({"op":"click_on_number","args":["Demo","Table 1",)" + std::to_string(n) + "]}"; };
  return {
      R"({"op":"click_at","args":[960.0,540.0]})",
      R"({"op":"sleep","args":[0.01]})",
      R"({"op":"click_at","args":[960.0,540.0]})",
      R"({"op":"click_at_repeat","args":["Demo","Table 1",100,"v2"]})",
      R"({"op":"sleep","args":[0.1]})",
      R"({"op":"find_best_combination","args":["Demo","Table 1","USD",)" + chip + R"(,"v2"],"result":[[)" + chip +
          R"(,1]]})",
      select,
      number(first),
      R"({"op":"sleep","args":[0.1]})",
      select,
      number(second),
      R"({"op":"sleep","args":[0.1]})",
      R"({"op":"sleep","args":[0.1]})",
      R"({"op":"click_at_double","args":["Demo","Table 1",100,"v2"]})",
  };
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_KEX_TRACE_H_
