// percentage --live and sweep --live, end to end: the counts of a scripted
// batch worked out by hand, that the runs write nothing, that --seed
// repeats a batch, and the wrong uses.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "support/portable.h"
#include "support/run_command.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

class LiveOddsTest : public ::testing::Test {
 protected:
  void SetUp() override { data_ = make_temp_dir("orbisk-live-odds-") / "data"; }
  void TearDown() override { fs::remove_all(data_.parent_path()); }

  CommandResult sim(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", data_.string()});
    return run_sim(args);
  }

  fs::path data_;
};

// The line of `text` that starts with `label`, with runs of blanks made one.
std::string row(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("(^|\n)" + label + "([^\n]*)"))) return "(no row " + label + ")";
  return std::regex_replace(label + m[2].str(), std::regex(" +"), " ");
}

// Base unit 1, balance 100, goal 10: the first stake is 12 (5 on dozens 1
// and 3, 1 on 0 and 1). Run 1 draws 1: 100 - 12 + 36 + 15 = 139, the goal
// of 110 is reached after one spin. Run 2 draws 20 twice: 88, then 60
// after the stake of 28, and the next stake of 64 no longer fits above the
// floor of 0: lost after two spins. Each spin takes a betting window of
// 20 s.
TEST_F(LiveOddsTest, ScriptedBatchCountsAsWorkedOutByHand) {
  CommandResult r = sim({"percentage", "--live", "--runs", "2", "--wheel", "1,20,20", "1", "100", "10", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "2 live runs of Drovik_Strategy: base unit 1, balance 100, goal 10, loss limit 100");
  EXPECT_EQ(row(r.out, "reach the goal"), "reach the goal 50.00 % (9.45 % to 90.55 %) 27.61 %");
  EXPECT_EQ(row(r.out, "  Won"), " Won 50.00 % 27.61 % (the goal)");
  EXPECT_EQ(row(r.out, "  Lost"), " Lost 50.00 % 72.39 % (the loss limit)");
  EXPECT_EQ(row(r.out, "  Table Limit"), " Table Limit 0.00 % 0.00 % (a table limit)");
  EXPECT_EQ(row(r.out, "  Tied"), " Tied 0.00 %");
  // +39 and -40: a mean of -0.50, and 1.96 standard errors of 39.5 either side.
  EXPECT_EQ(row(r.out, "profit per run"), "profit per run -0.50 (-77.92 to 76.92) -2.32");
  EXPECT_EQ(row(r.out, "spins per run"), "spins per run 1.50 2.68");
  EXPECT_EQ(row(r.out, "time at the table"), "time at the table about 30 s about 54 s");
  EXPECT_NE(r.out.find("\nas it plays: Drovik_Strategy"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nthe model: the simulator's simpler strategy"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("note:"), std::string::npos) << "the books and the table agree in both runs:\n" << r.out;
}

TEST_F(LiveOddsTest, AWheelUsedUpEndsTheBatchWithTheHostError) {
  CommandResult r = sim({"percentage", "--live", "--runs", "3", "--wheel", "1,20,20", "1", "100", "10", "100"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "host error: wheel script exhausted\n");
}

TEST_F(LiveOddsTest, RunsWriteNoFilesAndTheChartIsTheOnlyOne) {
  CommandResult plain = sim({"percentage", "--live", "--runs", "200", "--seed", "4", "1", "100", "50", "100"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_FALSE(fs::exists(data_)) << "no history, balance curve, e-mail or graph";

  CommandResult chart =
      sim({"percentage", "--live", "--chart", "--runs", "200", "--seed", "4", "1", "100", "50", "100"});
  ASSERT_EQ(chart.status, 0) << chart.err;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(data_))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), data_));
  EXPECT_EQ(files, std::vector<fs::path>{fs::path("charts") / "live-1-100-50-100.svg"});
  EXPECT_NE(chart.out.find("chart: " + (data_ / "charts" / "live-1-100-50-100.svg").string()), std::string::npos);
}

// Everything but the last line, which says how long it took.
std::string figures(const std::string& out) { return out.substr(0, out.rfind("time: ")); }

TEST_F(LiveOddsTest, SeedRepeatsTheBatch) {
  std::vector<std::string> args = {"percentage", "--live", "--runs", "300", "0.5", "100", "50", "100"};
  auto seeded = [&](const char* seed) {
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--seed", seed});
    CommandResult r = sim(a);
    EXPECT_EQ(r.status, 0) << r.err;
    return figures(r.out);
  };
  std::string first = seeded("11");
  EXPECT_EQ(seeded("11"), first);
  EXPECT_NE(seeded("12"), first);
}

TEST_F(LiveOddsTest, WrongUsesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const Case cases[] = {
      {{"percentage", "--runs", "5", "1", "100", "50", "100"}, 2, "orbisk-sim percentage: --runs requires --live"},
      {{"percentage", "--chart", "1", "100", "50", "100"}, 2, "orbisk-sim percentage: --chart requires --live"},
      {{"percentage", "--live", "--runs", "0", "1", "100", "50", "100"},
       2,
       "orbisk-sim percentage: --runs: '0' is not a whole number 1 to 1,000,000,000"},
      {{"--real-time", "percentage", "--live", "1", "100", "50", "100"},
       1,
       "invalid-value error: --live plays its runs in virtual time"},
      {{"sweep", "--runs", "5", "100", "50", "100"}, 2, "orbisk-sim sweep: --runs requires --live"},
  };
  for (const Case& c : cases) {
    CommandResult r = sim(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start);
  }
}

TEST_F(LiveOddsTest, SweepPlaysEveryCandidateBesideTheModel) {
  CommandResult r = sim({"--base-units", "1,2", "sweep", "--live", "--runs", "100", "--seed", "3", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::regex line(R"((^|\n)(1|2) +[0-9.]+ % +[0-9.]+ % to [0-9.]+ % +-?[0-9.]+ +[0-9.]+ +[0-9.]+ % +-?[0-9.]+)");
  auto rows = std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), line), std::sregex_iterator());
  EXPECT_EQ(rows, 2) << r.out;
  EXPECT_NE(r.out.find("the model's best"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("best as it plays"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(data_)) << "a live sweep draws no chart";
}

}  // namespace
}  // namespace drovik::test
