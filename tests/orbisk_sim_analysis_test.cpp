// orbisk-sim's analysis commands, end to end: percentage, optimal, exact
// and sweep, and the simulator's entry points through call.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/portable.h"
#include "support/run_command.h"

namespace drovik::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(OrbiskSimAnalysis, SimulatorAndPercentageThroughCall) {
  // The scripted wheel fixes the spins, so the verdict is the same on every run. The output is
  // compared with its double quotes, since `call` prints a string result quoted.
  CommandResult yes = run_sim({"--wheel", "1,14,5,34", "--limits", "1000,1000,1000,1000,1000,1000", "call",
                               "Drovik_Simulator", "1", "100", "50", "100"});
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.out, "\"yes\"\n");

  // No seed or wheel script is given here, so the expected 100.0 must hold whatever numbers come
  // up.
  CommandResult all = run_sim({"call", "Drovik_Percentage", "1", "100", "0", "100", "false"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "100.0\n");
  EXPECT_EQ(all.err, "Please wait while calculating the probability ...\n");

  // Same call as the first, but with one scripted number instead of four. Running out must end in
  // an error, not in reused or random numbers.
  CommandResult exhausted = run_sim({"--wheel", "14", "call", "Drovik_Simulator", "1", "100", "50", "100"});
  EXPECT_EQ(exhausted.status, 1);
  EXPECT_EQ(exhausted.err, "host error: wheel script exhausted\n");
}

TEST(OrbiskSimAnalysis, ExactPrintsTheKnownValueAndItsStates) {
  CommandResult r = run_sim({"exact", "1", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Pinned to twelve decimals, so even a tiny numeric drift in the calculation fails here. The
  // state count below is only checked for its label.
  EXPECT_TRUE(contains(r.out, "exact success percentage: 22.742056672653 %")) << r.out;
  EXPECT_TRUE(contains(r.out, "reachable states: ")) << r.out;
}

TEST(OrbiskSimAnalysis, PercentageReportsIntervalAndMeanSpins) {
  CommandResult r = run_sim({"--seed", "3", "percentage", "1", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // starts-with check.
  EXPECT_EQ(r.out.rfind("success percentage: ", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "Please wait while calculating the probability ...\n");
  EXPECT_TRUE(contains(r.out, "95 % interval")) << r.out;
  EXPECT_TRUE(contains(r.out, "mean spins per run: ")) << r.out;
  CommandResult again = run_sim({"--seed", "3", "percentage", "1", "100", "50", "100"});
  // The same seed must give the same report. The comparison stops before "time:" because elapsed
  // time differs between runs.
  EXPECT_EQ(r.out.substr(0, r.out.find("time:")), again.out.substr(0, again.out.find("time:")));
}

TEST(OrbiskSimAnalysis, SweepMarksTheTrulyBestAndWritesTheChart) {
  fs::path data = make_temp_dir("drovik-sweep-");
  CommandResult r = run_sim({"--data-dir", data.string(), "--seed", "1", "sweep", "--exact", "1000", "100", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With the default ladder, 0.1 is truly best at balance 1000, goal 100, loss limit 1000.
  EXPECT_TRUE(contains(r.out, "\n0.1 ")) << r.out;
  // The + 1 steps over the matched newline, so the text starts at "0.1 ". If the row is missing,
  // npos + 1 wraps to 0 and the first output line is taken, so the checks below fail without
  // substr throwing.
  std::string best_line = r.out.substr(r.out.find("\n0.1 ") + 1);
  // Cutting at the line end ties the percentage and the marker to the 0.1 row; a marker on another
  // row does not count.
  best_line = best_line.substr(0, best_line.find('\n'));
  EXPECT_TRUE(contains(best_line, "73.83 %")) << best_line;
  EXPECT_TRUE(contains(best_line, "<- truly best")) << best_line;
  // The file name carries the three sweep arguments in order: balance, goal, loss limit.
  EXPECT_TRUE(fs::exists(data / "charts" / "sweep-1000-100-1000.svg"));
  fs::remove_all(data);
}

TEST(OrbiskSimAnalysis, OptimalWithNoCandidatesFails) {
  CommandResult r = run_sim({"--base-units", "", "optimal", "Demo", "Table 1", "USD", "1000", "100", "1000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The progress message comes first, with the error directly after it on stderr, while stdout
  // stays empty.
  EXPECT_TRUE(contains(r.err, "Please wait while calculating the optimal base unit ...\ninvalid-value error: ")) << r.err;
}

}  // namespace
}  // namespace drovik::testing
