// orbisk-sim history, end to end over a fixture history with good,
// older-version and broken lines (support/history_fixture.h), and over the
// history that live runs write.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "orbisk/value.h"
#include "support/history_fixture.h"
#include "support/portable.h"
#include "support/run_command.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;
using orbisk::Value;

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { data_ = make_temp_dir("orbisk-history-"); }
  void TearDown() override { fs::remove_all(data_); }

  // Replaces any earlier history. Binary mode keeps the line ends as given on Windows too, and the
  // stream closes on return, so the text is on disk before a command reads it.
  void write_history(const std::string& text) {
    std::ofstream out(data_ / "history.jsonl", std::ios::binary);
    out << text;
  }
  CommandResult sim(std::vector<std::string> args) {
    // The option goes in front of the command name. args is a copy, so the caller's list is
    // unchanged.
    args.insert(args.begin(), {"--data-dir", data_.string()});
    return run_sim(args);
  }
  // The model's average profit of a run, as the library works it out.
  double expected_profit(const std::vector<std::string>& inputs) {
    std::vector<std::string> args = {"call", "Drovik_Exact_Analysis"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    CommandResult r = sim(args);
    // ASSERT_EQ would not compile here, since it returns without a value. After a failure the
    // parse below still runs on whatever was printed.
    EXPECT_EQ(r.status, 0) << r.err;
    return orbisk::from_json_text(r.out).at("expected_profit").get<double>();
  }

  fs::path data_;
};

TEST_F(HistoryTest, ReportsBadLinesByNumberAndShowsTheRest) {
  write_history(kHistoryFixture);
  CommandResult r = sim({"history"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::regex problems(
      "history line 2: no max_loss \\(written by an older version, or a run that live did not start\\): counted, "
      "but left out of what the model expects\n"
      "history line 3: not JSON: [^\n]+\n"
      "history line 5: no final_balance\n"
      "history line 7: an empty line\n");
  // regex_match has to cover the whole of standard error, so an extra message or another order
  // fails too. Only the JSON parser's own wording is left open.
  EXPECT_TRUE(std::regex_match(r.err, problems)) << r.err;

  // Looks for a whole line with a newline on both sides. The first line of the report has none
  // before it, so it is compared separately below.
  auto has = [&](const std::string& line) {
    EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << "no line '" << line << "' in:\n" << r.out;
  };
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "history: " + (data_ / "history.jsonl").string() + ", 5 runs");
  has("  Won               1   20.00 %");
  has("  Lost              2   40.00 %");
  has("  Table Limit       1   20.00 %");
  has("  Tied              1   20.00 %");
  // 50 - 60 - 40 - 12 + 0 = -62, and over five runs that is -12.40 each.
  has("net profit: -62.00 (-12.40 a run)");
  has("  0.5               1         -40.00     -40.00");
  // The four runs at base unit 1 give 50 - 60 - 12 + 0 = -22, or -5.50 each; the -40 belongs to
  // the run at 0.5.
  has("  1                 4         -22.00      -5.50");
  has("  20                1           0.00       0.00");
  has("  50                4         -62.00     -15.50");
  has("longest losing streak: 3 runs in a row lost money, -112.00 together (lines 2 to 6, 01/12/2026 to 03/12/2026)");
  has("  (1 run left out: 1 without max_loss)");
}

TEST_F(HistoryTest, ModelExpectsTheSumOverTheRunsItKnows) {
  write_history(kHistoryFixture);
  CommandResult r = sim({"history", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  Value f = orbisk::from_json_text(r.out);
  EXPECT_EQ(f["runs"], 5);
  EXPECT_EQ(f["outcomes"], orbisk::from_json_text(R"({"Won":1,"Lost":2,"Table Limit":1,"Tied":1})"));
  EXPECT_DOUBLE_EQ(f["net_profit"].get<double>(), -62);
  EXPECT_EQ(f["longest_losing_streak"]["runs"], 3);
  EXPECT_EQ(f["problems"].size(), 4u);
  EXPECT_EQ(f["problems"][1]["line"], 3);
  // Lines 1, 4, 6 and 8 have every input; line 2 has no loss limit.
  double expected = 2 * expected_profit({"1", "100", "50", "100"}) + expected_profit({"0.5", "100", "50", "100"}) +
                    expected_profit({"1", "100", "20", "100"});
  EXPECT_EQ(f["model"]["runs"], 4);
  EXPECT_EQ(f["model"]["left_out"], 1);
  EXPECT_DOUBLE_EQ(f["model"]["net_profit"].get<double>(), 50 - 40 - 12 + 0);
  EXPECT_NEAR(f["model"]["expected_profit"].get<double>(), expected, 1e-9);
}

// The history is read as every other file of the host: something that is
// no regular file in its place is refused at once, naming what it is (a
// FIFO held the command for ever, a folder held "no run").
TEST_F(HistoryTest, AHistoryThatIsNoRegularFileIsRefusedWithoutBlocking) {
  const fs::path history = data_ / "history.jsonl";
  struct Case {
    const char* what;
    bool (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"Not a regular file but a directory", [](const fs::path& p) { return fs::create_directory(p); }},
#ifndef _WIN32
      {"Not a regular file but a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
#endif
  };
  for (const Case& c : cases) {
    // Creating the object fails if the path is already taken, so the removal at the end of each
    // round is needed before the next case.
    ASSERT_TRUE(c.make(history)) << c.what;
    CommandResult r = sim({"history"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "file error: cannot read the history " + history.string() + ": " + c.what + "\n");
    fs::remove(history);
  }
}

TEST_F(HistoryTest, LastTakesTheLastRuns) {
  write_history(kHistoryFixture);
  CommandResult r = sim({"history", "--last", "2", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  Value f = orbisk::from_json_text(r.out);
  EXPECT_EQ(f["runs"], 2);
  EXPECT_DOUBLE_EQ(f["net_profit"].get<double>(), -12);
  EXPECT_EQ(f["outcomes"], orbisk::from_json_text(R"({"Table Limit":1,"Tied":1})"));
}

TEST_F(HistoryTest, NothingToShowIsAClearFailure) {
  // This must come before write_history, while the new folder has no history yet.
  CommandResult missing = sim({"history"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "file error: cannot read the history " + (data_ / "history.jsonl").string() +
                             ": No such file or directory (no live run has saved its record in this data folder)\n");
  write_history("not json\n");
  CommandResult unreadable = sim({"history"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.err.find("history line 1: not JSON"), std::string::npos) << unreadable.err;
  EXPECT_NE(unreadable.err.find("holds no run that can be read"), std::string::npos) << unreadable.err;
}

// The history that live runs leave: each run's saved balance and outcome
// come back, and the runs a live command started carry every input.
TEST_F(HistoryTest, ReadsWhatLiveRunsWrite) {
  for (const char* seed : {"1", "2", "3"}) {
    CommandResult live = sim({"live", "--no-graph", "--seed", seed, "--goal", "30"});
    ASSERT_EQ(live.status, 0) << live.err;
  }
  CommandResult r = sim({"history", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Silence on standard error means that no line was reported as a problem, so the records of live
  // runs read back whole.
  EXPECT_EQ(r.err, "");
  Value f = orbisk::from_json_text(r.out);
  EXPECT_EQ(f["runs"], 3);
  EXPECT_EQ(f["model"]["runs"], 3);
  EXPECT_EQ(f["problems"], Value::array());
}

}  // namespace
}  // namespace drovik::test
