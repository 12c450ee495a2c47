// orbisk-sim live, and a live run through orbisk-sim call, end to end: what
// a user types, what comes back, and what the run leaves in the data folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbisk/value.h"
#include "reference_host.h"
#include "reports/books_check.h"
#include "support/faults.h"
#include "support/kex_trace.h"
#include "table/table.h"
#include "support/portable.h"
#include "support/run_command.h"

namespace drovik::test {
namespace {

using orbisk::Value;
namespace fs = std::filesystem;

// Splits on '\n' only, so a '\r' stays at the end of its line. A final newline adds no empty line,
// a last line without one still counts, and an empty text gives an empty vector. That is why the
// tests check the size, or use at(), before they index.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads in binary so that the "\r\n" line ends of the e-mails reach the tests unchanged. A file
// that cannot be opened gives "", the same as an empty file, so a test that needs the file to
// exist has to look at its content or its line count.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text after `prefix` on the first output line that starts with it, up
// to `end` (or the line's end).
std::string after(const std::string& out, const std::string& prefix, const std::string& end = "") {
  // Only the first match counts, and a line must start with the prefix, not merely contain it.
  for (const std::string& line : lines_of(out))
    if (line.rfind(prefix, 0) == 0) {
      std::string rest = line.substr(prefix.size());
      // When `end` is not on the line, find gives npos and substr keeps the whole rest. A changed
      // ending therefore shows up as a longer text in the failed comparison, not as an empty one.
      return end.empty() ? rest : rest.substr(0, rest.find(end));
    }
  // A missing line gives "", as does a line that ends right after the prefix. Comparing with "" is
  // thus how a test asserts that a line was not printed.
  return "";
}

// Gives each test a fresh folder, so that history, outbox, graphs, trace and settings file start
// out absent and one test's run cannot satisfy the checks of another. The tests drive the program
// as a child process through sim() and then read what it left under dir_.
class OrbiskSimLive : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("orbisk_live_"); }
  // GoogleTest calls this even after a failed ASSERT has left the test body, so the folder goes in
  // that case too. Whatever a test mounts below dir_ has to be unmounted before this point, or
  // remove_all would walk into it.
  void TearDown() override { fs::remove_all(dir_); }
  // orbisk-sim with its data (and APPDATA) in the test's folder.
  CommandResult sim(std::vector<std::string> args) {
    // The global options go before the subcommand, so the folder is put in front of what the
    // caller passed. `args` is taken by value, which leaves a caller's own vector, such as a table
    // of cases, unchanged.
    args.insert(args.begin(), {"--data-dir", dir_.string()});
    // The host's settings file is looked up below APPDATA. Pointing it into dir_ keeps the run
    // away from the real settings of whoever runs the tests.
    return run_sim(args, {"APPDATA=" + (dir_ / "appdata").string()});
  }
  // Reads the fixed name trace.jsonl, so a test has to pass that same path to --trace. The file
  // holds one JSON value per line, in the order the operations ran; without the file the vector is
  // empty.
  std::vector<Value> trace() {
    std::vector<Value> ops;
    for (const std::string& line : lines_of(read_all(dir_ / "trace.jsonl"))) ops.push_back(orbisk::from_json_text(line));
    return ops;
  }
  fs::path dir_;
};

TEST_F(OrbiskSimLive, WithDefaultsTheRunEndsAndSaysWhereThingsWent) {
  // The seed makes the wheel repeatable, but the test does not depend on what it draws: the
  // outcome is taken from the output and compared with the files, and the spins are checked by
  // rule.
  CommandResult r = sim({"--seed", "7", "live"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> out = lines_of(r.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "live run: Demo, Table 1, USD: base unit 1, balance 100, goal 50, max loss 100");
  EXPECT_EQ(out[1],
            "settings: Drovik KEX Style, dozens 1 and 3, numbers "
            "[0,1,2,34,3,35,36,26,32,12,28,4,7,25,29,6,9,27,31,11,33,30,5,8]");
  // With a goal of 50 and a loss limit of 100 the stakes stay far below the table's limits, and
  // the first stake of 12 fits, so Won and Lost are the two endings accepted here.
  std::string outcome = after(r.out, "outcome: ", " after");
  EXPECT_TRUE(outcome == "Won" || outcome == "Lost") << r.out;

  std::vector<std::string> history = lines_of(read_all(dir_ / "history.jsonl"));
  ASSERT_EQ(history.size(), 1u);
  Value entry = orbisk::from_json_text(history[0]);
  EXPECT_EQ(entry["outcome"], Value(outcome)) << "the outcome printed is the one saved";
  EXPECT_EQ(after(r.out, "history: ", " (run"), (dir_ / "history.jsonl").string());
  EXPECT_EQ(after(r.out, "balance curve: "), (dir_ / "balances.jsonl").string());

  // The run's id from the history names both the mail and the graph, which ties the three records
  // of one run together.
  std::string run = entry["run"].get<std::string>();
  fs::path mail = dir_ / "outbox" / (run + ".eml"), graph = dir_ / "graphs" / (run + ".svg");
  EXPECT_EQ(after(r.out, "e-mail: "), mail.string() + " (written to the outbox, not sent)");
  // The "\r\n" on both sides pins the whole header line, so extra text before or after the subject
  // would fail the test.
  EXPECT_NE(read_all(mail).find("\r\nSubject: KEX Drovik: " + outcome + " at Demo, Table 1\r\n"), std::string::npos);
  EXPECT_EQ(after(r.out, "graph: ", " ("), graph.string());
  EXPECT_NE(after(r.out, "graph: ").find("open it in a browser: orbisk-sim shows no graph window"),
            std::string::npos);
  EXPECT_NE(read_all(graph).find("(run finished)"), std::string::npos);
  // dump() writes the saved number as JSON text, so the balance printed must have the same digits
  // as the one in the history.
  EXPECT_EQ(after(r.out, "table balance: "),
            entry["final_balance"].dump() + ", the same as the strategy's bookkeeping");
  // The live command compares the strategy's final balance with the table's after the run. When
  // they agree the entry says so here and carries no separate table_balance.
  EXPECT_EQ(entry["money_from"], Value("the strategy's books, the same as the table's balance"));
  EXPECT_FALSE(entry.contains("table_balance"));
  EXPECT_NE(read_all(mail).find("\r\nMoney:            The strategy's books, the same as the table's balance.\r\n"),
            std::string::npos);

  // Spin by spin: each line's stake is a level's 2^L (5 + L) base units.
  int spins = 0;
  for (const std::string& line : out) {
    int spin = 0, result = 0, stake = 0, level = 0, balance = 0;
    // sscanf returns how many fields it filled, so 5 picks out the spin lines; the header, outcome
    // and file lines fill fewer and are passed over.
    if (std::sscanf(line.c_str(), "spin %d: result %d, stake %d, level %d, table balance %d", &spin, &result, &stake,
                    &level, &balance) != 5)
      continue;
    ++spins;
    EXPECT_EQ(spin, spins);
    // At level L a dozen takes 5 x 2^(L-1) units and each of the first 2L numbers takes 2^(L-1).
    // Two dozens and 2L numbers come to 2^(L-1) x (10 + 2L) = 2^L x (5 + L). Level 1 is 10 + 2 =
    // 12, level 2 is 20 + 8 = 28, level 3 is 40 + 24 = 64.
    EXPECT_EQ(stake, (1 << level) * (5 + level)) << line;
  }
  // Without this the loop could pass by matching no line at all, for instance after a change in
  // the wording of the spin lines.
  EXPECT_GT(spins, 0);
  EXPECT_EQ(after(r.out, "outcome: " + outcome + " after ", " spin"), std::to_string(spins));
}

TEST_F(OrbiskSimLive, TheWorkedExamplePlaysSpinBySpin) {
  // Spin 1: 20 lies in dozen 2, so 100 - 12 = 88. Spin 2: 5 is in dozen 1 but not among the first
  // four numbers, so 88 - 28 + 3 x 10 = 90. Spin 3: 35 is in dozen 3 and is the sixth number, so
  // 90 - 64 + 3 x 20 + 36 x 4 = 230, which passes the goal of 100 + 100.
  CommandResult r = sim({"--wheel", "20,5,35", "live", "--goal", "100", "--max-loss", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = lines_of(r.out);
  ASSERT_GE(out.size(), 6u) << r.out;
  // The first two lines are the header and the settings, so the spins start at index 2. The size
  // check above keeps both iterators inside the vector.
  EXPECT_EQ(std::vector<std::string>(out.begin() + 2, out.begin() + 6),
            (std::vector<std::string>{
                "spin 1: result 20, stake 12, level 1, table balance 88",
                "spin 2: result 5, stake 28, level 2, table balance 90",
                "spin 3: result 35, stake 64, level 3, table balance 230",
                "outcome: Won after 3 spins, final balance 230 (booked by the strategy), duration 0:01:00 on the "
                "virtual clock",
            }));
  EXPECT_EQ(after(r.out, "table balance: "), "230, the same as the strategy's bookkeeping");
}

// Five lost spins, then a 0 below the high mark: the recovery step takes
// level 3 while the repeat control puts the level-6 layout down again, and
// the strategy books that layout, as the table does.
TEST_F(OrbiskSimLive, AfterARecoveryStepTheStrategyBooksTheLayoutOnTheTable) {
  // The five losses take 12 + 28 + 64 + 144 + 320 = 568, which leaves -468. Level 6 stakes 704
  // with 32 on each number, and a hit on 0 returns 36 x 32 = 1152: -468 - 704 + 1152 = -20, then
  // -20 - 704 + 1152 = 428. Booking level 3's 64 for spin 7 would part the strategy's balance from
  // the table's.
  CommandResult r = sim({"--wheel", "20,20,20,20,20,0,0", "live", "--goal", "100", "--max-loss", "2000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(after(r.out, "spin 6: "), "result 0, stake 704, level 6, table balance -20");
  EXPECT_EQ(after(r.out, "spin 7: "), "result 0, stake 704, level 6, table balance 428");
  EXPECT_EQ(after(r.out, "outcome: ", " (booked"), "Won after 7 spins, final balance 428");
  EXPECT_EQ(after(r.out, "table balance: "), "428, the same as the strategy's bookkeeping");
}

// The loss limit is tested against the stake the repeat control will put
// down: a lost spin during the recovery doubles the level-6 layout.
TEST_F(OrbiskSimLive, TheLossLimitTestsTheLayoutThatWouldGoDown) {
  // The limit of 1300 puts the floor at -1200. Spin 6 just fits, since -468 - 704 = -1172, and
  // spin 7 loses 704 from -20. The doubled layout of 1408 then goes below the floor, while a
  // level-4 stake of 144 would have left -868 and let the run go on; the message shows which of
  // the two was tested.
  CommandResult r = sim({"--wheel", "20,20,20,20,20,0,13", "live", "--goal", "1000", "--max-loss", "1300"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(after(r.out, "spin 7: "), "result 13, stake 704, level 6, table balance -724");
  EXPECT_EQ(after(r.out, "outcome: ", " (booked"), "Lost after 7 spins, final balance -724");
  EXPECT_EQ(after(r.out, "why it stopped: "),
            "the next stake (1408) no longer fits above the loss limit: -724 - 1408 = -2132 is below -1200 (100 "
            "minus the loss limit of 1300)");
}

// A base unit whose stakes lie on half cents: the run rounds each to the
// nearest cent of its double's exact value (a tie to the even cent), and
// the levels and the next stake shown are those of the stakes it played.
TEST_F(OrbiskSimLive, LevelsAndTheNextStakeFollowTheRoundedStakes) {
  struct Case {
    const char* base_unit;
    const char* dozen_limit;
    std::vector<std::string> spins;
    const char* why;
  };
  // The doubling starts from the rounded chips, not from the exact ones. With 0.125 the chips are
  // 0.62 and 0.12: spin 1 is 2 x 0.62 + 2 x 0.12 = 1.48, spin 2 is 2 x 1.24 + 4 x 0.24 = 3.44,
  // where exact doubling would give 3.50. With 0.015 they are 0.07 and 0.01: 0.16, then 2 x 0.14 +
  // 4 x 0.02 = 0.36.
  const Case cases[] = {
      // 5 x 0.125 = 0.625 is a tie: 0.62, not 0.63.
      {"0.125",
       "2",
       {"result 20, stake 1.48, level 1, table balance 98.52", "result 20, stake 3.44, level 2, table balance 95.08"},
       "the next dozen stake (2.48) would exceed the table's dozen limit of 2"},
      // The doubles of 0.015 and 0.075 lie below them: 0.01 and 0.07.
      {"0.015",
       "0.2",
       {"result 20, stake 0.16, level 1, table balance 99.84", "result 20, stake 0.36, level 2, table balance 99.48"},
       "the next dozen stake (0.28) would exceed the table's dozen limit of 0.2"},
  };
  for (const Case& c : cases) {
    // Adds the base unit to the message of a failed check, which otherwise would not tell the
    // cases apart.
    SCOPED_TRACE(c.base_unit);
    // The last of the six limits is the dozens'. Each case sets it between the second and the
    // third dozen stake (1.24 and 2.48, or 0.14 and 0.28), so the run stops after two spins and
    // has to print the third stake.
    CommandResult r = sim({"--wheel", "20,20,20", "--limits", std::string("1000,2000,3000,4000,5000,") + c.dozen_limit,
                           "live", "--base-unit", c.base_unit, "--max-loss", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(after(r.out, "spin 1: "), c.spins[0]);
    EXPECT_EQ(after(r.out, "spin 2: "), c.spins[1]);
    EXPECT_EQ(after(r.out, "why it stopped: "), c.why);
  }
}

// A call of Drovik_Strategy: every operation of the first pass in order, then the
// key results of the run.
TEST_F(OrbiskSimLive, ACallOfDrovikStrategyTracesEveryOperationInOrder) {
  // The arguments are JSON literals, hence the escaped quotes around the strings. The numbers
  // after the currency are the base unit, the balance, the goal and the loss limit, the same game
  // as the worked example above.
  CommandResult r = sim({"--wheel", "20,5,35", "--trace", (dir_ / "trace.jsonl").string(), "call", "Drovik_Strategy",
                         "\"Demo\"", "\"Table 1\"", "\"USD\"", "1", "100", "100", "1000",
                         "[\"Drovik KEX Style\",1,3,[0,1,2,34,3,35,36,26,32,12,28,4,7,25,29,6,9,27,31,11,33,30,5,8]]",
                         "\"player@example.org\"", "1", "true"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "null\n");
  std::vector<Value> ops = trace();
  // The expected lines are whole JSON texts, so the names, the order of the keys and the way
  // numbers are written (1000.0, not 1000) are compared as well as the order of the operations.
  const std::vector<std::string> setup_and_first_pass = joined({
      {R"({"op":"max_bets","args":["Demo","Table 1"],"result":[1000.0,2000.0,3000.0,4000.0,5000.0,10000.0]})"},
      kex_setup_after_max_bets(),
      kex_first_pass(1),
  });
  // Fatal on purpose: the loop below indexes `ops` by the expected list, and the run has to hold
  // more than its first pass.
  ASSERT_GT(ops.size(), setup_and_first_pass.size());
  for (std::size_t i = 0; i < setup_and_first_pass.size(); ++i)
    EXPECT_EQ(orbisk::to_json_text(ops[i]), setup_and_first_pass[i]) << "operation " << i;

  std::vector<Value> stakes, results, names;
  Value last_curve;
  for (const Value& op : ops) {
    names.push_back(op["op"]);
    if (op["op"] == "update_graph") last_curve = op["args"];
    // Entry 3 of an update_graph call is the stake. Calls with a stake of 0, like the closing one,
    // are left out, so the list holds one entry per spin.
    if (op["op"] == "update_graph" && op["args"][3] != 0) stakes.push_back(op["args"][3]);
    if (op["op"] == "result_check") results.push_back(op["result"]);
  }
  EXPECT_EQ(stakes, (std::vector<Value>{12, 28, 64}));
  EXPECT_EQ(results, (std::vector<Value>{20, 5, 35}));
  // The curve has one point more than there are spins, because point 0 is the starting balance.
  EXPECT_EQ(last_curve, Value::array({"KEX Drovik", Value::array({0, 1, 2, 3}), Value::array({100, 88, 90, 230}), 0}));

  // The reports close the run, in this order.
  std::vector<Value> tail(names.end() - 8, names.end());
  EXPECT_EQ(tail, (std::vector<Value>{"update_graph", "keep_alive", "format_time", "save_balance", "save_balance",
                                      "save_data", "send_email", "run"}));
  // Counted from the end of the order just checked, the third from last is save_data and the
  // second from last is send_email. In the record, entry 6 is the final balance and entry 7 the
  // outcome.
  const Value& record = ops[ops.size() - 3]["args"][0];
  EXPECT_EQ(record[7], Value("Won"));
  EXPECT_EQ(record[6], Value(230));
  EXPECT_EQ(ops[ops.size() - 2]["kwargs"].size(), 1u);
  EXPECT_TRUE(ops[ops.size() - 2]["kwargs"].contains("from_addr"));
  Value entry = orbisk::from_json_text(lines_of(read_all(dir_ / "history.jsonl")).at(0));
  EXPECT_EQ(entry["outcome"], Value("Won"));
  // Through `call` the strategy runs without live's comparison with the table, and the history has
  // to say that instead of claiming the two agree.
  EXPECT_EQ(entry["money_from"], Value("the strategy's books as it saved them, not compared with the table's balance"));
}

TEST_F(OrbiskSimLive, WithoutTheGraphNoGraphOperationRuns) {
  // The game is the worked example's, so the run still plays three spins and writes a full trace;
  // what differs is the --no-graph switch.
  CommandResult r = sim({"--wheel", "20,5,35", "--trace", (dir_ / "trace.jsonl").string(), "live", "--no-graph",
                         "--goal", "100", "--max-loss", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Value& op : trace())
    for (const char* name : {"LiveGraph", "update_graph", "keep_alive", "run"}) EXPECT_NE(op["op"], Value(name));
  EXPECT_EQ(after(r.out, "graph: "), "");
  EXPECT_FALSE(fs::exists(dir_ / "graphs"));
}

TEST_F(OrbiskSimLive, CustomAndRandomStyles) {
  // Two dozens at 5 and the numbers 5 and 17 at 1 stake 12. The result 5 pays its dozen and its
  // number: 100 - 12 + 15 + 36 = 139, past the goal of 110, so a wheel script of one result is
  // enough.
  CommandResult custom = sim({"--wheel", "5", "live", "--style", "custom", "--dozens", "1,2", "--numbers", "5,17",
                              "--goal", "10"});
  ASSERT_EQ(custom.status, 0) << custom.err;
  EXPECT_EQ(lines_of(custom.out).at(1), "settings: Drovik Custom, dozens 1 and 2, numbers [5,17]");
  EXPECT_EQ(lines_of(custom.out).at(2), "spin 1: result 5, stake 12, level 1, table balance 139");

  CommandResult a = sim({"--seed", "9", "live", "--style", "random"});
  CommandResult b = sim({"--seed", "9", "live", "--style", "random"});
  ASSERT_EQ(a.status, 0) << a.err;
  std::string settings = lines_of(a.out).at(1);
  EXPECT_EQ(settings, lines_of(b.out).at(1)) << "the seed repeats the drawn settings";
  int first = 0, second = 0, rest = 0;
  // %n stores how many characters were read so far and does not count in sscanf's return value,
  // hence 2 and not 3. `rest` then points at the '[' of the number list, which is parsed as JSON.
  ASSERT_EQ(std::sscanf(settings.c_str(), "settings: Drovik Random, dozens %d and %d, numbers %n", &first, &second,
                        &rest),
            2)
      << settings;
  EXPECT_NE(first, second);
  Value numbers = orbisk::from_json_text(settings.substr(static_cast<std::size_t>(rest)));
  ASSERT_EQ(numbers.size(), 24u);
  for (const Value& n : numbers) {
    // Integer division maps 1 to 12 to dozen 1, 13 to 24 to dozen 2 and 25 to 36 to dozen 3: 12
    // gives 11 / 12 + 1 = 1, and 13 gives 12 / 12 + 1 = 2.
    int dozen = (n.get<int>() - 1) / 12 + 1;
    EXPECT_TRUE(dozen == first || dozen == second) << n;
  }
}

TEST_F(OrbiskSimLive, SettingsThatTheFormWouldRefuseAreWrongUse) {
  // The custom cases cover no numbers, a single one, a repeated one, 17 outside dozens 1 and 3,
  // the same dozen twice, and the 0, which lies in no dozen. The rest give dozens without the
  // custom style, an unknown style, a balance that is no number, and two sources of settings at
  // once.
  const std::vector<std::vector<std::string>> cases = {
      {"live", "--style", "custom"},
      {"live", "--style", "custom", "--numbers", "5"},
      {"live", "--style", "custom", "--numbers", "5,5"},
      {"live", "--style", "custom", "--dozens", "1,3", "--numbers", "5,17"},
      {"live", "--style", "custom", "--dozens", "2,2", "--numbers", "13,17"},
      {"live", "--style", "custom", "--numbers", "0,1"},
      {"live", "--dozens", "1,2"},
      {"live", "--style", "fancy"},
      {"live", "--balance", "lots"},
      {"live", "--settings-file", "--style", "kex"},
  };
  for (const auto& args : cases) {
    CommandResult r = sim(args);
    // Status 2 marks wrong use, found before a run starts; an error met by the host or the run
    // itself ends with 1. The absent history shows that nothing was recorded.
    EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(fs::exists(dir_ / "history.jsonl"));
  }
}

// Each item of --dozens and --numbers is read as a JSON literal, as every
// number on the command line is: "010" and "2.0" are no dozen or number.
TEST_F(OrbiskSimLive, AWrongItemOfAListIsRefusedNamingTheOptionAndTheItem) {
  struct Case {
    std::string dozens, numbers;
    const char* err;
  };
  // Numbers 5 and 30 fit dozens 1 and 3, so in each case the one bad item is what gets refused.
  // The first two rows also show that the dozens are reported although 30 would not fit the dozens
  // given there.
  const Case cases[] = {
      {"1,4", "5,30", "orbisk-sim live: --dozens: '4' is not a whole number 1 to 3"},
      {"1,x", "5,30", "orbisk-sim live: --dozens: 'x' is not a whole number 1 to 3"},
      {"1,3", "5,010", "orbisk-sim live: --numbers: '010' is not a whole number 1 to 36"},
      {"1,3", "5,30.0", "orbisk-sim live: --numbers: '30.0' is not a whole number 1 to 36"},
      {"1,3", "5,37", "orbisk-sim live: --numbers: '37' is not a whole number 1 to 36"},
  };
  for (const Case& c : cases) {
    CommandResult r = sim({"live", "--style", "custom", "--dozens", c.dozens, "--numbers", c.numbers});
    EXPECT_EQ(r.status, 2) << c.err;
    // Only the first line of the error output is compared, so text after it does not matter here.
    EXPECT_EQ(lines_of(r.err).at(0), c.err);
  }
}

// A list may be given in parts; an empty item between commas is left out.
TEST_F(OrbiskSimLive, TheUsesOfAListOptionAddUp) {
  // The parts are joined in the order given, and the order matters: the list's first two numbers
  // carry the chips at level 1. Here these are 5 and 17, so the result 5 ends the run in one spin
  // at 139.
  CommandResult r = sim({"--wheel", "5", "live", "--style", "custom", "--numbers", "5,17", "--numbers", "6,18",
                         "--dozens", "1,2", "--goal", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).at(1), "settings: Drovik Custom, dozens 1 and 2, numbers [5,17,6,18]");
}

TEST_F(OrbiskSimLive, TheSettingsFileIsReadAndEmptied) {
  fs::path file = dir_ / "appdata" / "Quillfen_Roulette" / "form_data.txt";
  fs::create_directories(file.parent_path());
  { std::ofstream(file) << ""; }
  // An empty file means that no settings are waiting. The command reports this at once with status
  // 1, since the strategy itself would go on waiting for the form.
  CommandResult waiting = sim({"live", "--settings-file"});
  EXPECT_EQ(waiting.status, 1);
  EXPECT_EQ(waiting.err, "host error: no settings are waiting in " + file.string() +
                             ": the run would wait for the host form without end (save the form first, e.g. with "
                             "orbisk-sim form, or choose --style)\n");

  { std::ofstream(file) << R"({"option_menu_drovik_style":"Drovik KEX Style"})"; }
  // Level 1 covers the numbers 0 and 1, and 0 is in no dozen: 100 - 12 + 36 = 124, which reaches
  // the goal of 110 in one spin.
  CommandResult r = sim({"--wheel", "0", "live", "--settings-file", "--goal", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).at(1),
            "settings: Drovik KEX Style, dozens 1 and 3, numbers "
            "[0,1,2,34,3,35,36,26,32,12,28,4,7,25,29,6,9,27,31,11,33,30,5,8] (from the host's settings file " +
                file.string() + ")");
  EXPECT_EQ(lines_of(r.out).at(2), "spin 1: result 0, stake 12, level 1, table balance 124");
  // The file remains but is empty, which is the state the first half of this test treats as no
  // settings waiting. A second run therefore needs the form saved again.
  EXPECT_EQ(fs::file_size(file), 0u) << "the run consumed the settings";
}

// The form saves the table beside the strategy's settings: the run plays
// the form's casino, table and currency (unless the command line names
// them), and shows the settings it read in the words of the other styles.
TEST_F(OrbiskSimLive, TheSettingsFilePlaysTheFormsTableAndShowsWhatItRead) {
  fs::path file = dir_ / "appdata" / "Quillfen_Roulette" / "form_data.txt";
  fs::create_directories(file.parent_path());
  // The number fields hold the cases a form can save: plain digits, digits with blanks around
  // them, an empty field and one of blanks only. The last two are left out, so the run gets
  // [5,17].
  const std::string form =
      R"({"casino":"Stake_us","table":"Roulette 2","currency":"EUR","option_menu_strategy":"Drovik",)"
      R"("option_menu_drovik_style":"Drovik Custom","drovik_first_dozen_bet":"1","drovik_second_dozen_bet":"2",)"
      R"("drovik_number_1":"5","drovik_number_2":" 17 ","drovik_number_3":"","drovik_number_4":" "})";
  { std::ofstream(file) << form; }
  CommandResult r = sim({"--wheel", "5", "--trace", (dir_ / "trace.jsonl").string(), "live", "--settings-file",
                         "--goal", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).at(0), "live run: Stake_us, Roulette 2, EUR: base unit 1, balance 100, goal 10, max loss 100");
  EXPECT_EQ(lines_of(r.out).at(1), "settings: Drovik Custom, dozens 1 and 2, numbers [5,17] (from the host's "
                                   "settings file " + file.string() + ")");
  for (const Value& op : trace())
    if (op["op"] == "find_best_combination") {
      // Entry 2 of the arguments is the currency, so this checks that the form's EUR reached the
      // chip search and not just the header line.
      EXPECT_EQ(op["args"][2], Value("EUR")) << op;
    }
  fs::path mail = dir_ / "outbox";
  // The folder holds the one mail of the one run so far, so the first entry is the right one. The
  // iterator is read without a test for the end, so this relies on the status check above.
  std::string eml = read_all(fs::directory_iterator(mail)->path());
  EXPECT_NE(eml.find("\r\nSubject: KEX Drovik: Won at Stake_us, Roulette 2\r\n"), std::string::npos) << eml;
  EXPECT_NE(eml.find("\r\nBase unit:        1 EUR\r\n"), std::string::npos) << eml;

  { std::ofstream(file) << form; }
  // The form had to be written again because the first run emptied the file. Only the currency is
  // named on the command line, so the casino and the table still come from the form.
  CommandResult given = sim({"--wheel", "5", "live", "--settings-file", "--currency", "USD", "--goal", "10"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(lines_of(given.out).at(0),
            "live run: Stake_us, Roulette 2, USD: base unit 1, balance 100, goal 10, max loss 100");

  { std::ofstream(file) << R"({"option_menu_drovik_style":"Drovik Random"})"; }
  // This form names no table, so the defaults Demo, Table 1 and USD apply. The run draws the
  // dozens and numbers itself later, so the settings line can describe them but not list them.
  CommandResult random = sim({"--seed", "3", "live", "--settings-file"});
  ASSERT_EQ(random.status, 0) << random.err;
  EXPECT_EQ(lines_of(random.out).at(0), "live run: Demo, Table 1, USD: base unit 1, balance 100, goal 50, max loss 100");
  EXPECT_EQ(lines_of(random.out).at(1),
            "settings: Drovik Random, two dozens that the run draws, with their 24 numbers in an order it draws "
            "(from the host's settings file " + file.string() + ")");
}

// The inputs that the host can check are checked before anything is
// played or recorded; a bad one is wrong use, named in the message.
TEST_F(OrbiskSimLive, InputsAreCheckedBeforeTheRunIsPlayed) {
  fs::path file = dir_ / "a-file";
  { std::ofstream(file) << "x"; }
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The long address is 250 + 5 = 255 characters, one more than the limit. The folder cases use a
  // regular file as the data folder and as the parent of one, and both fail with the system's "Not
  // a directory".
  const Case cases[] = {
      {{"live", "--email", "not an email"}, "--email: 'not an email' is not one e-mail address\n"},
      {{"live", "--email", std::string(250, 'a') + "@b.cd"},
       "--email: '" + std::string(250, 'a') + "@b.cd' is 255 characters long, longer than an e-mail address can be "
                                               "(254)\n"},
      {{"--data-dir", (file / "data").string(), "live"},
       "--data-dir: cannot create the folder " + (file / "data").string() + ": Not a directory\n"},
      {{"--data-dir", file.string(), "live"},
       "--data-dir: cannot create the folder " + file.string() + ": Not a directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Cases that bring their own --data-dir are left as they are, which is why this test calls
    // run_sim directly: sim() would put a second one in front.
    if (args[0] != "--data-dir") args.insert(args.begin(), {"--data-dir", (dir_ / "data").string()});
    CommandResult r = run_sim(args, {"APPDATA=" + (dir_ / "appdata").string()});
    EXPECT_EQ(r.status, 2) << r.err;
    // The usage text that follows the message is cut off, so the comparison is exact for the
    // message but does not depend on the usage.
    EXPECT_EQ(r.err.substr(0, r.err.find("Usage: ")), "orbisk-sim live: " + c.message);
    EXPECT_EQ(r.out, "") << "nothing was played";
    EXPECT_FALSE(fs::exists(dir_ / "data" / "history.jsonl"));
  }
}

// Why the run stopped, in live's output, in the history and in the e-mail.
TEST_F(OrbiskSimLive, TheRunSaysWhyItStopped) {
  struct Case {
    std::vector<std::string> args;
    std::string outcome, reason;
  };
  // The cases cover each ending: goal, loss limit, tie and both table limits. In the second the
  // balance goes 103, 105, 101, so the run is Lost although it stands above its start. With the
  // dozen limit of 100 the dozen stakes 5, 10, 20, 40 and 80 pass and 160 does not; with the
  // straight-up limit of 2, 1 and 2 pass and 4 does not.
  const Case cases[] = {
      {{"--wheel", "20,5,35", "live", "--goal", "100", "--max-loss", "1000"},
       "Won after 3 spins, final balance 230",
       "it reached the goal: the balance 230 is at least 200 (100 plus the goal of 100)"},
      // Lost above the starting balance: two lost spins whose dozens paid.
      {{"--wheel", "35,5,5", "live", "--goal", "100", "--max-loss", "100"},
       "Lost after 3 spins, final balance 101",
       "the next stake (144) no longer fits above the loss limit: 101 - 144 = -43 is below 0 (100 minus the loss "
       "limit of 100)"},
      {{"--wheel", "20", "live", "--max-loss", "30"}, "Lost after 1 spin, final balance 88",
       "the next stake (28) no longer fits above the loss limit: 88 - 28 = 60 is below 70 (100 minus the loss limit "
       "of 30)"},
      {{"live", "--max-loss", "10"}, "Tied after 0 spins, final balance 100",
       "the balance is where it started, and the next stake (12) no longer fits above the loss limit: 100 - 12 = 88 "
       "is below 90 (100 minus the loss limit of 10)"},
      {{"--wheel", "20,20,20,20,20", "--limits", "1000,2000,3000,4000,5000,100", "live", "--goal", "100",
        "--max-loss", "2000"},
       "Table Limit after 5 spins, final balance -468",
       "the next dozen stake (160) would exceed the table's dozen limit of 100"},
      {{"--wheel", "20,20", "--limits", "2,2000,3000,4000,5000,10000", "live", "--max-loss", "1000"},
       "Table Limit after 2 spins, final balance 60",
       "the next straight-up stake (4) would exceed the table's straight-up limit of 2"},
  };
  for (const Case& c : cases) {
    // The cases share one data folder. Clearing the mail and the history makes the first entry of
    // each belong to the run just played.
    fs::remove_all(dir_ / "outbox");
    fs::remove(dir_ / "history.jsonl");
    CommandResult r = sim(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(after(r.out, "outcome: ", " (booked"), c.outcome) << r.out;
    EXPECT_EQ(after(r.out, "why it stopped: "), c.reason) << r.out;
    Value entry = orbisk::from_json_text(lines_of(read_all(dir_ / "history.jsonl")).at(0));
    EXPECT_EQ(entry["reason"], Value(c.reason));
    // The offset 7 is the length of " after ", and stoi stops at the blank behind the digits, so
    // "Won after 3 spins" gives 3.
    EXPECT_EQ(entry["spins"], Value(std::stoi(c.outcome.substr(c.outcome.find(" after ") + 7))));
    EXPECT_TRUE(entry["max_loss"].is_number());
    std::string mail = read_all(fs::directory_iterator(dir_ / "outbox")->path());
    std::string why = c.reason;
    // The mail puts the reason as a sentence of its own, with a capital first letter and a full
    // stop; the output and the history keep it in lower case.
    why[0] = static_cast<char>(std::toupper(why[0]));
    EXPECT_NE(mail.find("\r\nWhy it stopped:   " + why + ".\r\n"), std::string::npos) << mail;
  }
}

TEST_F(OrbiskSimLive, TheTraceShowsTheOperationThatFailedWithItsError) {
  fs::path trace_file = dir_ / "trace.jsonl";
  // The script has one result and 20 loses, so with a loss limit of 1000 the run goes on to a
  // second spin and finds no result for it.
  CommandResult r = sim({"--wheel", "20", "--trace", trace_file.string(), "live", "--max-loss", "1000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "host error: wheel script exhausted\n");
  std::vector<std::string> lines = lines_of(read_all(trace_file));
  ASSERT_FALSE(lines.empty());
  // The failed operation is still traced, with "error" in the place of "result", and it is the
  // last line because nothing runs after it.
  EXPECT_EQ(lines.back(), R"({"op":"result_check","args":["Demo","Table 1",1],"error":"host error: wheel script exhausted"})");

  // The same trace path is used again; the last line now has to come from this command, whose
  // wheel operation takes no arguments.
  CommandResult p = sim({"--wheel", "20,5", "--trace", trace_file.string(), "percentage", "1", "100", "50", "100"});
  EXPECT_EQ(p.status, 1);
  lines = lines_of(read_all(trace_file));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), R"({"op":"spin_wheel","args":[],"error":"host error: wheel script exhausted"})");
}

#ifndef _WIN32  // /dev/full and tmpfs, as Linux has them
TEST_F(OrbiskSimLive, ATraceThatCannotBeWrittenEndsTheRunWithAClearError) {
  // /dev/full can be opened, but a write to it fails for lack of space. The error therefore comes
  // from writing the trace, not from opening it.
  CommandResult r = sim({"--trace", "/dev/full", "live"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("\nfile error: cannot write the trace file /dev/full: No space left on device\n"))
      << r.err;
  EXPECT_EQ(r.out, "") << "the run ended before it played a spin";
}

// A small file system that fills up while the run is traced: the run ends
// with the error, and the trace holds whole lines up to that point.
TEST_F(OrbiskSimLive, ATraceOnAFullDiskIsReportedAndEndsWithWholeLines) {
  fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  // Mounting needs root, so an ordinary user sees the test skipped, not failed. The skip returns
  // before the guard below exists, so nothing is unmounted that was not mounted.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  // Unmounts on every way out of the test body, including a failed ASSERT, and so before TearDown
  // removes the folder. MNT_DETACH takes the mount out of the tree even if something still has a
  // file on it open.
  struct Unmount {
    fs::path dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{disk};
  { std::ofstream(disk / "filler", std::ios::binary) << std::string(56 * 1024, 'x'); }
  fs::path trace_file = disk / "trace.jsonl";
  // The filler leaves at most 64 - 56 = 8 KiB for the trace. The high goal and loss limit keep the
  // run going long enough to use that up. Only the trace lies on the small disk; the data folder
  // does not, so the error can come from the trace alone.
  CommandResult r = sim({"--seed", "5", "--trace", trace_file.string(), "live", "--goal", "1000", "--max-loss",
                         "100000"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.err, "file error: cannot write the trace file " + trace_file.string() + ": No space left on device\n");
  std::string text = read_all(trace_file);
  ASSERT_FALSE(text.empty());
  // A line cut off by the full disk would leave a text that does not end in '\n' or a line that
  // does not parse; the two checks together rule out both.
  EXPECT_EQ(text.back(), '\n');
  for (const std::string& line : lines_of(text)) EXPECT_NO_THROW(orbisk::from_json_text(line)) << line;
}
#else
// Stands in for the two tests above on Windows, so that the report there shows them as skipped
// with a reason.
TEST(PosixOnly, LiveTrace) {
  GTEST_SKIP() << "this file's tests of a trace on /dev/full and on a full tmpfs need Linux";
}
#endif  // _WIN32

// The numbers the settings line shows are those the run reads from the
// fields: blanks of every kind around the digits go, a real is cut toward
// zero, and one beyond 64 bits stays as written (the run refuses it).
TEST_F(OrbiskSimLive, TheSettingsLineShowsTheNumbersAsTheRunReadsThem) {
  fs::path file = dir_ / "appdata" / "Quillfen_Roulette" / "form_data.txt";
  fs::create_directories(file.parent_path());
  // The first of each pair is raw JSON put into the form unquoted, so the field can be a string
  // with escaped blanks or a real number. The second is the start of the list expected: 12.9 gives
  // 12, and -0.5 gives 0.
  const std::pair<const char*, const char*> cases[] = {
      {R"("\t7\n")", "[7,5]"}, {"12.9", "[12,5]"}, {"-0.5", "[0,5]"}, {"1e300", "[1e+300,5]"}};
  for (const auto& [field, shown] : cases) {
    SCOPED_TRACE(field);
    {
      std::ofstream(file) << R"({"option_menu_drovik_style":"Drovik Custom","drovik_first_dozen_bet":"1",)"
                          << R"("drovik_second_dozen_bet":"3","drovik_number_1":)" << field
                          << R"(,"drovik_number_2":"5"})";
    }
    CommandResult r = sim({"--wheel", "5", "live", "--settings-file", "--goal", "10"});
    // Output and error text are searched together and no status is asserted, because the 1e300 run
    // is refused while the other three play. What counts is that the settings line appears in
    // either case.
    EXPECT_NE((r.out + r.err).find(std::string("settings: Drovik Custom, dozens 1 and 3, numbers ") + shown),
              std::string::npos)
        << r.out << r.err;
  }
}

// A custom run whose first dozen is unset clicks on dozen -1: the table
// takes it as a click beside it, the trace shows it, and the run goes on
// until its first lost spin tests that dozen.
TEST_F(OrbiskSimLive, ACustomRunWithAnUnsetDozenPlaysUntilALostSpinTestsIt) {
  fs::path file = dir_ / "appdata" / "Quillfen_Roulette" / "form_data.txt";
  fs::create_directories(file.parent_path());
  {
    std::ofstream(file) << R"({"option_menu_drovik_style":"Drovik Custom","drovik_first_dozen_bet":"",)"
                           R"("drovik_second_dozen_bet":"2","drovik_number_1":"13","drovik_number_2":"14"})";
  }
  fs::path trace_file = dir_ / "trace.jsonl";
  // 20 is in dozen 2 but is not one of the numbers 13 and 14, so the spin counts as lost and the
  // strategy goes on to look the result up in its dozens. The goal of 200 is out of reach of that
  // one spin.
  CommandResult r = sim({"--wheel", "20", "--trace", trace_file.string(), "live", "--settings-file", "--goal", "100"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.err, "type error: get_numbers(-1) gave no value: no dozen list to look for the result in\n");
  EXPECT_EQ(lines_of(r.out).at(1), "settings: Drovik Custom, dozens -1 (unset) and 2, numbers [13,14] (from the "
                                   "host's settings file " + file.string() + ")");
  EXPECT_NE(r.out.find("(click_on_twelve(-1): there is no such dozen, the click lands beside the table and places "
                       "nothing)\n"),
            std::string::npos)
      << r.out;
  // One dozen at 5 and two numbers at 1 make 7, not 12, because the click on dozen -1 put nothing
  // down: 100 - 7 + 15 = 108.
  EXPECT_EQ(after(r.out, "spin 1: "), "result 20, stake 7, level 1, table balance 108")
      << "the spin was played with the chips that went down: dozen 2 paid";
  std::vector<std::string> trace_lines = lines_of(read_all(trace_file));
  int beside = 0;
  // Counts the lines equal to the click on dozen -1. The trace ends with a successful
  // result_check, so the type error arose in the strategy after the result was known, not in a
  // traced operation.
  for (const std::string& line : trace_lines)
    beside += line == R"({"op":"click_on_twelve","args":["Demo","Table 1",-1]})";
  ASSERT_FALSE(trace_lines.empty());
  EXPECT_EQ(trace_lines.back(), R"({"op":"result_check","args":["Demo","Table 1",1],"result":20})");
  EXPECT_EQ(beside, 1);
}


// The check of the strategy's books against the table, which live makes
// after every run: a difference is a fault, named with both balances.
TEST(BooksCheck, ADifferenceIsAFaultWithBothBalances) {
  orbisk_sim::HostOptions options;
  options.wheel = std::vector<std::int64_t>{20};
  orbisk_sim::ReferenceHost host(options);
  orbisk_sim::Table table(host);
  // Builds a record in the order the strategy saves it; the balance at entry 6 is the part that
  // varies between the checks.
  auto record = [](const Value& balance) {
    return Value::array({"07/03/2025", "Demo", "KEX Drovik", 1, 100, 50, balance, "Lost", "0:00:20"});
  };
  EXPECT_EQ(orbisk_sim::books_fault(table, record(100)), std::nullopt) << "no chip went down";
  // The table is taken through its phases in order: open for bets, chips down, closed, open again,
  // and then the result is read. The ASSERTs stop the test if a phase does not come, as the later
  // balances would mean nothing.
  ASSERT_TRUE(table.can_I_bet());
  table.click_at_base_unit(5, 100, 100);
  table.click_on_twelve(1);
  ASSERT_TRUE(table.bet_time_closed() && table.can_I_bet());
  table.result_check();  // 20: the dozen is lost
  EXPECT_EQ(orbisk_sim::books_fault(table, record(95)), std::nullopt);
  // One chip of 5 on dozen 1 was lost to the 20, so the table holds 100 - 5 = 95. Against a booked
  // 88 that is 7 more.
  EXPECT_EQ(orbisk_sim::books_fault(table, record(88)), "the strategy booked 88 but the table holds 95 (7 more)");
  // A value that is not a record has no balance to compare, so no difference is reported.
  EXPECT_EQ(orbisk_sim::books_fault(table, Value("no record")), std::nullopt);

  ASSERT_TRUE(table.can_I_bet());
  table.click_at_base_unit(1, 90, 100);  // a balance that is not the table's 95
  // Equal final balances are not enough. The strategy bet on spin 2 believing it had 90 while the
  // table held 95, and the check remembers where the two parted even though the record now says
  // 95.
  EXPECT_EQ(orbisk_sim::books_fault(table, record(95)),
            "the strategy booked 95 but the table holds 95; the balances parted when spin 2 was bet on: the table "
            "held 95, the strategy's balance was 90");
}

#ifndef _WIN32
// A settings file that is a FIFO or a link to a device is refused at once,
// by the host's own look at it as by the run's read.
TEST_F(OrbiskSimLive, ASettingsFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
  const fs::path file = dir_ / "appdata" / "Quillfen_Roulette" / "form_data.txt";
  fs::create_directories(file.parent_path());
  const std::vector<std::string> args = {"--data-dir", dir_.string(), "live", "--settings-file"};
  const std::vector<std::string> env = {"APPDATA=" + (dir_ / "appdata").string()};
  // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here. The
  // file's type therefore has to be checked before a plain open.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Used in place of sim() because it comes back with `stopped` set when the command does not end
  // by itself; a run that blocks then fails the test instead of hanging it.
  StoppedResult r = run_command_until(ORBISK_TEST_SIM, args, env, std::string(1, '\0'), 20);
  ASSERT_FALSE(r.stopped) << "live blocked on a FIFO";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("file error: Not a regular file but a FIFO: '" + file.string() + "'"), std::string::npos)
      << r.err;
  fs::remove(file);
  // The link leads to a device that gives zero bytes without end, so reading to the end of the
  // file would not finish. The message names the type of the target, which shows that the link was
  // followed for the check.
  fs::create_symlink("/dev/zero", file);
  r = run_command_until(ORBISK_TEST_SIM, args, env, std::string(1, '\0'), 20);
  ASSERT_FALSE(r.stopped) << "live read a device without end";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("file error: Not a regular file but a character device: '" + file.string() + "'"),
            std::string::npos)
      << r.err;
}
#endif  // _WIN32

#ifndef _WIN32
// The check that the data folder is writable writes a file of its own: a
// link planted under the name it once used is not followed (the linked file
// keeps its bytes), a FIFO there does not hold it, and on a full disk it
// leaves nothing behind.
TEST_F(OrbiskSimLive, TheDataFoldersProbeFollowsNoLinkOpensNoFifoAndLeavesNothing) {
  const fs::path data = dir_ / "data", precious = dir_ / "precious.txt";
  fs::create_directories(data);
  { std::ofstream(precious, std::ios::binary) << "precious user data"; }
  fs::create_symlink(precious, data / ".orbisk-sim-write-test");
  const std::vector<std::string> env = {"APPDATA=" + (dir_ / "appdata").string()};
  // The result 0 wins in one spin (124 against a goal of 110), so a full run writes into the
  // folder with the planted link still there.
  CommandResult r = run_sim({"--data-dir", data.string(), "--wheel", "0", "live", "--goal", "10"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_all(precious), "precious user data");

  fs::remove(data / ".orbisk-sim-write-test");
  // Opening a FIFO for writing blocks while it has no reader, so a probe that opened this name
  // would hang here. Status 0 also shows that the FIFO does not make the folder count as
  // unwritable.
  ASSERT_EQ(::mkfifo((data / ".orbisk-sim-write-test").c_str(), 0600), 0);
  StoppedResult s = run_command_until(ORBISK_TEST_SIM, {"--data-dir", data.string(), "--wheel", "0", "live", "--goal",
                                                        "10"},
                                      env, std::string(1, '\0'), 20);
  EXPECT_FALSE(s.stopped) << "live blocked on a FIFO in its data folder";
  EXPECT_EQ(s.status, 0) << s.err;

  const SmallDisk small(64 * 1024);
  // The link and FIFO checks above have already run at this point, so a machine without the right
  // to mount skips only the full-disk part.
  if (!small.mounted()) GTEST_SKIP() << small.why_not();
  const fs::path& disk = small.path();
  { std::ofstream(disk / "filler", std::ios::binary) << std::string(128 * 1024, 'x'); }
  // The filler is twice the size of the disk, so its write stops when no space is left. An empty
  // file can still be created on such a disk while its bytes cannot be written, which is how a
  // probe could leave a file behind.
  r = run_sim({"--data-dir", disk.string(), "live"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write into '" + disk.string() + "': No space left on device"), std::string::npos)
      << r.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk)) names.push_back(entry.path().filename().string());
  // Just the filler may remain: neither the probe's file nor any part of a run's records.
  EXPECT_EQ(names, std::vector<std::string>{"filler"});
}
#endif  // _WIN32

// Money whose sums overflow is refused before anything runs.
TEST_F(OrbiskSimLive, MoneyWhoseSumsOverflowIsRefused) {
  // A double ends near 1.8e308. Each amount here is a valid number, but 1e308 + 1e308 is infinite,
  // and a goal of infinity could not be reached.
  CommandResult r = sim({"live", "--balance", "1e308", "--goal", "1e308", "--max-loss", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("the balance 1e+308 plus the goal 1e+308 is beyond the largest number the run can count with"),
            std::string::npos)
      << r.err;
  // Taking away a negative loss limit adds it: 1e308 - (-1e308) overflows as well. The goal of 1
  // keeps the first sum finite, so this reaches the second check.
  r = sim({"live", "--balance", "1e308", "--goal", "1", "--max-loss", "-1e308"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("less the loss limit -1e+308 is beyond"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace drovik::test
