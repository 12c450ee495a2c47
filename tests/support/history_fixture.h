// A small history.jsonl as orbisk-sim's data folder holds it after some
// runs: lines of this version, one of an older version (no max_loss), one
// cut short, one without a final balance and an empty one.
//
//   line  base goal  start final outcome      profit
//   1     1    50    100   150   Won           +50
//   2     1    50    100    40   Lost          -60   older: no max_loss
//   3     (cut short: not JSON)
//   4     0.5  50    100    60   Lost          -40
//   5     (no final_balance)
//   6     1    50    100    88   Table Limit   -12
//   7     (empty)
//   8     1    20    100   100   Tied            0
#ifndef DROVIK_TESTS_SUPPORT_HISTORY_FIXTURE_H_
#define DROVIK_TESTS_SUPPORT_HISTORY_FIXTURE_H_

namespace drovik::test {

inline constexpr const char* kHistoryFixture =
    R"({"run":"r1","saved_at":"2026-12-01T10:00:00Z","date":"01/12/2026","casino":"Demo","strategy":"KEX Drovik","base_unit":1,"initial_balance":100,"goal":50,"final_balance":150,"outcome":"Won","duration":"0:01:00","max_loss":100,"spins":3,"reason":"it reached the goal","record":["01/12/2026","Demo","KEX Drovik",1,100,50,150,"Won","0:01:00"]})"
    "\n"
    R"({"run":"r2","saved_at":"2026-12-01T10:05:00Z","date":"01/12/2026","casino":"Demo","strategy":"KEX Drovik","base_unit":1,"initial_balance":100,"goal":50,"final_balance":40,"outcome":"Lost","duration":"0:01:20","record":["01/12/2026","Demo","KEX Drovik",1,100,50,40,"Lost","0:01:20"]})"
    "\n"
    R"({"run":"r3","saved_at":"2026-12-01T10:06:00Z","date":"01/12/2026","casino":"Demo","strat)"
    "\n"
    R"({"run":"r4","saved_at":"2026-12-02T09:00:00Z","date":"02/12/2026","casino":"Demo","strategy":"KEX Drovik","base_unit":0.5,"initial_balance":100,"goal":50,"final_balance":60,"outcome":"Lost","duration":"0:02:00","max_loss":100,"spins":5})"
    "\n"
    R"({"run":"r5","saved_at":"2026-12-02T09:10:00Z","date":"02/12/2026","casino":"Demo","base_unit":1,"initial_balance":100,"goal":50,"outcome":"Won"})"
    "\n"
    R"({"run":"r6","saved_at":"2026-12-03T09:00:00Z","date":"03/12/2026","casino":"Demo","strategy":"KEX Drovik","base_unit":1,"initial_balance":100,"goal":50,"final_balance":88,"outcome":"Table Limit","duration":"0:00:20","max_loss":100,"spins":1})"
    "\n"
    "\n"
    R"({"run":"r8","saved_at":"2026-12-04T09:00:00Z","date":"04/12/2026","casino":"Demo","strategy":"KEX Drovik","base_unit":1,"initial_balance":100,"goal":20,"final_balance":100,"outcome":"Tied","duration":"0:00:00","max_loss":100,"spins":0})"
    "\n";

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_HISTORY_FIXTURE_H_
