// orbisk-sim call, end to end: what a user types and what comes back.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "orbisk/value.h"
#include "support/native_text.h"
#include "support/portable.h"
#include "support/run_command.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

// Every row goes through run_sim, which hands back the exit status and the two output streams. The
// comparison is exact, so the closing newline counts. A row needs at least two words, because
// args[1] names the entry point in the failure messages.
TEST(OrbiskSimCall, PrintsTheResultAsOneJsonLine) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // Arguments may be given by position or as name=value in any order: "1 2" and "level=2
  // base_unit=1" both give 28. Number form matters on the way out, where 28 has no decimals and
  // 39.0 keeps one. The quoted "\"1\"" is a JSON string rather than the number 1, and gives null.
  // -1 is taken as an argument although it starts with a dash.
  const Case cases[] = {
      {{"call", "bet_amount_per_level", "1", "2"}, "28\n"},
      {{"call", "bet_amount_per_level", "level=2", "base_unit=1"}, "28\n"},
      {{"call", "profit_per_level", "1", "1"}, "39.0\n"},
      {{"call", "profit_per_level", "0.5", "level=1"}, "19.5\n"},
      {{"call", "get_numbers", "2.0"}, "[13,14,15,16,17,18,19,20,21,22,23,24]\n"},
      {{"call", "get_numbers", "\"1\""}, "null\n"},
      {{"call", "get_numbers", "-1"}, "null\n"},
      {{"call", "generate_sequence", "3"}, "[2,8,24,64]\n"},

  };
  for (const Case& c : cases) {
    CommandResult r = run_sim(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err, "");
  }
}

TEST(OrbiskSimCall, FailuresPrintKindAndMessageWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  // In the first row the bare 1 already fills base_unit, the first parameter of nearest_level, so
  // base_unit=1 would be a second value for it. A null err marks the row whose message is checked
  // only up to the list of places searched.
  const Case cases[] = {
      {{"call", "nearest_level", "1", "diff=10", "base_unit=1"},
       "argument error: nearest_level() got multiple values for argument 'base_unit'\n"},
      {{"call", "bet_amount_per_level", "1"}, "argument error: bet_amount_per_level() takes 2 arguments but 1 was given\n"},
      {{"call", "randomize_numbers", "1", "1"}, "invalid-value error: The two dozen bets must be different.\n"},
      {{"call", "bet_amount_per_level", "1", "2.0"}, "type error: level must be a whole number, not number 2.0\n"},
      {{"call", "--plugin", "Nowhere", "get_numbers", "1"}, nullptr},
  };
  for (const Case& c : cases) {
    CommandResult r = run_sim(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.out, "");
    if (c.err)
      EXPECT_EQ(r.err, c.err);
    else
      EXPECT_EQ(r.err.rfind("file error: plug-in 'Nowhere' not found (looked for ", 0), 0u) << r.err;
  }
}

TEST(OrbiskSimCall, JsonListsAndMapsAreOneArgumentEach) {
  // The list is bound whole to first_dozen_bet, which then fails the range check.
  CommandResult list = run_sim({"call", "randomize_numbers", "[1,3]", "2"});
  EXPECT_EQ(list.status, 1);
  // This message shows that the list stayed whole. Spread out, it would have made three arguments,
  // 1, 3 and 2, for a function that takes two.
  EXPECT_EQ(list.err, "invalid-value error: Each dozen bet must be 1, 2, or 3.\n");
  CommandResult map = run_sim({"call", "process_data", "{\"drovik_number_1\": \"5\", \"x\": [1,2]}"});
  EXPECT_EQ(map.status, 0) << map.err;
  // Only the start of the result is compared. The "5" given under drovik_number_1 comes out
  // fourth, still in quotes, so values inside a map keep their JSON type.
  EXPECT_EQ(map.out.rfind("[null,null,null,\"5\",null", 0), 0u) << map.out;
}

// Status 2 means the command line itself could not be used, whereas a call that was understood but
// failed gives 1.
TEST(OrbiskSimCall, WrongUseOfTheCommandLineExitsWithTwo) {
  // The first element spells out its type because the loop's type is deduced from it; the bare
  // braces after it give nothing to deduce from and are converted to that type.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"call"}, {"call", "get_numbers", "not json"}, {"--seed", "x", "call", "get_numbers", "1"},
        {"--wheel", "1,99", "call", "get_numbers", "1"}, {"nonsense"}}) {
    CommandResult r = run_sim(args);
    // Two of the rows hold a single word, so args[1] has to be guarded here.
    EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(r.err, "");
  }
}

TEST(OrbiskSimCall, HelpIsThere) {
  CommandResult r = run_sim({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("call"), std::string::npos);
  EXPECT_NE(r.out.find("--seed"), std::string::npos);
}

// What the plug-ins print themselves goes to standard error (or nowhere
// with --quiet), so that standard output is the JSON of the result alone.
TEST(OrbiskSimCall, StandardOutputCarriesTheResultAlone) {
  struct Case {
    std::vector<std::string> args;
    const char* plugin_line;
  };
  const Case cases[] = {
      {{"call", "Drovik_Optimal_Base_Unit", "\"Demo\"", "\"Table 1\"", "\"USD\"", "100", "50", "100"},
       "Please wait while calculating the optimal base unit ...\n"},
      {{"call", "Drovik_Percentage", "1", "100", "0", "100", "false"},
       "Please wait while calculating the probability ...\n"},
  };
  for (const Case& c : cases) {
    for (bool quiet : {false, true}) {
      // A fresh copy for each pass keeps --quiet out of the row, so c.args[1] below still names
      // the entry point.
      std::vector<std::string> args = c.args;
      if (quiet) args.insert(args.begin(), "--quiet");
      CommandResult r = run_sim(args);
      ASSERT_EQ(r.status, 0) << r.err;
      // This must come before the newline check: for empty output size() - 1 wraps round to npos,
      // which is also what find returns, and the check would pass.
      ASSERT_FALSE(r.out.empty());
      // The first newline being the last character means there is exactly one, at the end.
      EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // one line
      EXPECT_NO_THROW(orbisk::from_json_text(r.out)) << r.out;
      EXPECT_EQ(r.err, quiet ? "" : c.plugin_line) << c.args[1];
    }
  }
}

TEST(OrbiskSimCall, TheInstallersLinesGoToStandardErrorToo) {
  fs::path bundle = make_temp_dir("drovik-call-installer-");
  // The install edits the form, so it works on a copy and the source tree stays unchanged.
  fs::copy(fs::path(ORBISK_TEST_SOURCE_DIR) / "host_sim" / "form", bundle, fs::copy_options::recursive);
  // The path comes back as a JSON text: compared as a value, since JSON
  // writes each backslash of a Windows path twice.
  const orbisk::Value js = (bundle / "scripts.js").string();
  std::vector<std::string> args = {"--bundle", bundle.string(), "call", "--plugin", "Add_strategy_Drovik", "file_path_js"};
  run_sim(args);  // installs; a second load finds the code there and says so
  CommandResult again = run_sim(args);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(orbisk::from_json_text(again.out), js) << again.out;
  EXPECT_EQ(again.out.find('\n'), again.out.size() - 1) << again.out;  // one line
  EXPECT_NE(again.err.find("Code already in file (found '<option value=\"Drovik\">'). Code not added.\n"),
            std::string::npos)
      << again.err;
  // A third run on the same folder differs only by --quiet, so its result must match and just the
  // plug-in's lines disappear.
  args.insert(args.begin(), "--quiet");
  CommandResult quiet = run_sim(args);
  EXPECT_EQ(quiet.out, again.out);
  EXPECT_EQ(quiet.err, "");
  fs::remove_all(bundle);
}

TEST(OrbiskSimCall, TheHostsOwnLinesStayOnStandardOutputWhileAPluginRuns) {
  // A live run's spins are printed by the host while Drovik_Strategy runs.
  fs::path data = make_temp_dir("drovik-call-live-");
  CommandResult r = run_sim({"--data-dir", data.string(), "--wheel", "5,14,14,14,14,14,14", "live"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The leading newline ties the match to the start of a line. Spins 1 and 2 take the first two
  // numbers of --wheel, 5 and then 14.
  EXPECT_NE(r.out.find("\nspin 1: result 5, stake "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nspin 2: result 14, stake "), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("spin 1"), std::string::npos) << r.err;
  fs::remove_all(data);
}

TEST(OrbiskSimCall, ListShowsEveryEntryPointWithItsParameters) {
  CommandResult r = run_sim({"call", "--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The fixed positions below rely on this count, so a mismatch stops the test before lines is
  // indexed. Adding or reordering entry points means updating both.
  ASSERT_EQ(lines.size(), 15u) << r.out;
  EXPECT_EQ(lines[0], "get_numbers dozen  (by position only)");
  EXPECT_EQ(lines[4], "nearest_level base_unit diff");
  EXPECT_EQ(lines[10], "Drovik_Percentage base_unit initial_balance goal max_loss quiet");
  EXPECT_EQ(r.err, "");

  // Loading the installer is its install run, but listing changes nothing:
  // the form in the bundle folder stays as it was, and nothing is said of it.
  fs::path bundle = make_temp_dir("drovik-call-list-");
  const fs::path form = fs::path(ORBISK_TEST_SOURCE_DIR) / "host_sim" / "form";
  fs::copy(form, bundle, fs::copy_options::recursive);
  CommandResult installer = run_sim({"call", "--plugin", "Add_strategy_Drovik", "--list", "--bundle", bundle.string()});
  ASSERT_EQ(installer.status, 0) << installer.err;
  EXPECT_EQ(installer.out.rfind("add_code_after_line file_path code_to_add target_line\n", 0), 0u) << installer.out;
  // A newline on both sides matches a whole line, which shows an entry point listed with no
  // parameters.
  EXPECT_NE(installer.out.find("\ninstall_outcome\n"), std::string::npos) << installer.out;
  EXPECT_EQ(installer.err, "");
  for (const char* file : {"index.html", "scripts.js"}) EXPECT_EQ(read_bytes(bundle / file), read_bytes(form / file)) << file;
  fs::remove_all(bundle);
}

// A name the plug-in does not have gets the nearest one it has.
TEST(OrbiskSimCall, AMistypedEntryPointSuggestsTheNearestOne) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  // The rows cover a wrong capital, two swapped letters and a name cut short by ten characters.
  // The last resembles nothing, so the message points to --list instead of suggesting a name.
  const Case cases[] = {
      {{"call", "Bet_amount_per_level", "1", "2"},
       "argument error: Drovik has no entry point 'Bet_amount_per_level'; did you mean 'bet_amount_per_level'?\n"},
      {{"call", "nearest_levle", "1", "120"},
       "argument error: Drovik has no entry point 'nearest_levle'; did you mean 'nearest_level'?\n"},
      {{"call", "Drovik_Optimal", "1"},
       "argument error: Drovik has no entry point 'Drovik_Optimal'; did you mean 'Drovik_Optimal_Base_Unit'?\n"},
      {{"call", "roulette", "1"},
       "argument error: Drovik has no entry point 'roulette' (orbisk-sim call --list shows them)\n"},
  };
  for (const Case& c : cases) {
    CommandResult r = run_sim(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(OrbiskSimCall, SeedRepeatsTheRandomSource) {
  CommandResult a = run_sim({"--seed", "5", "call", "randomize_numbers", "1", "3"});
  CommandResult b = run_sim({"--seed", "5", "call", "randomize_numbers", "1", "3"});
  // Without this check two runs that failed alike would both print nothing and still compare
  // equal. The numbers drawn are not pinned, only that they repeat.
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace drovik::test
