// orbisk-sim exact --live: the live run's exact figures beside the model's,
// tied to the sampled live runs of percentage --live, its refusal and its
// wrong uses.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "orbisk/value.h"
#include "support/run_command.h"
#include "support/sanitized.h"

namespace drovik::test {
namespace {

// Runs orbisk-sim commands through run_sim and checks exit status, standard output and standard
// error as text. Fixed wording is looked up with contains, and numbers are read by row label with
// after. One workload, 1 1000 200 1000, ties the tests together: its live figure of
// 52.806072324736 % is pinned in the exact --live report, then expected again from plain exact,
// rounded from sweep, and as a JSON number from plan. Other workloads are checked against sampled
// runs, and the last two tests cover commands that must fail and leave standard output empty.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first number after `label` (and spaces) on a line of `text`.
double after(const std::string& text, const std::string& label) {
  // The label is pasted into the pattern as regex text and must follow a newline, so a row on the
  // very first line is not found. The number needs a decimal point. With two columns the left one
  // is returned, which in the exact --live report is the figure as it plays.
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("\n" + label + R"( +(-?[0-9]+\.[0-9]+))"))) {
    ADD_FAILURE() << "no '" << label << "' in:\n" << text;
    // NAN makes the caller's comparisons fail as well, so a missing row cannot pass as a plausible
    // number.
    return NAN;
  }
  return std::stod(m[1]);
}

TEST(OrbiskSimExactLive, ShowsTheLiveRunBesideTheModelAndSaysWhichIsWhich) {
  CommandResult r = run_sim({"exact", "--live", "1", "1000", "200", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // rfind with position 0 can match at the start alone, so this pins the opening lines of the
  // report. The two goal figures first differ in the third decimal, which shows that the columns
  // are not copies of each other.
  EXPECT_EQ(r.out.rfind("exact figures for a fair wheel: base unit 1, balance 1000, goal 200, loss limit 1000\n"
                        "                             as it plays            the simulator's model\n"
                        "reach the goal               52.806072324736 %      52.807346415764 %\n",
                        0),
            0u)
      << r.out;
  // The bounds are matched by size, a single digit times 1e-10 or smaller, because their exact
  // digits are rounding noise.
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\naccurate to +[0-9]e-1[0-9] % +[0-9]e-1[0-9] %\n)"))) << r.out;
  EXPECT_TRUE(contains(r.out, "\n  stop at the loss limit     47.19 %                47.19 %\n")) << r.out;
  // Every stake returns 36/37 of itself on a fair wheel.
  EXPECT_NEAR(after(r.out, "  profit"), -after(r.out, "  money staked") / 37, 0.01);
  EXPECT_TRUE(contains(r.out, "\nas it plays: Drovik_Strategy, the live run with its recovery levels")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nthe model: the simulator's simpler strategy")) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nworked out in [0-9.]+ s \(as it plays\) and [0-9.]+ s \(the model\))")))
      << r.out;
}

// The exact figure of the live run and the sampled one of percentage --live
// describe the same runs: the exact one lies in the sampled interval.
// Under the sanitizers only the shortest runs are played.
TEST(OrbiskSimExactLive, LiesWithinTheIntervalOfTheSampledLiveRuns) {
  const std::string runs = "1500";
  std::vector<std::vector<std::string>> workloads = {{"1", "100", "50", "100"}};
  // The initializer list adds two workloads at the end, giving three in an ordinary build and one
  // under the sanitizers.
  if (!kUnderSanitizer) workloads.insert(workloads.end(), {{"1", "1000", "200", "1000"}, {"0.5", "1000", "100", "1000"}});
  for (const auto& w : workloads) {
    SCOPED_TRACE(w[0] + " " + w[1] + " " + w[2] + " " + w[3]);
    // The fixed seed keeps the sample repeatable. The interval is a statistical one, so another
    // seed or run count could put the exact figure outside it with nothing wrong in the code.
    std::vector<std::string> exact_args = {"exact", "--live"}, sampled_args = {"--seed", "7", "percentage", "--live",
                                                                               "--runs", runs};
    exact_args.insert(exact_args.end(), w.begin(), w.end());
    sampled_args.insert(sampled_args.end(), w.begin(), w.end());
    CommandResult exact = run_sim(exact_args), sampled = run_sim(sampled_args);
    ASSERT_EQ(exact.status, 0) << exact.err;
    ASSERT_EQ(sampled.status, 0) << sampled.err;
    const double live = after(exact.out, "reach the goal");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sampled.out, m,
                                  std::regex(R"(\nreach the goal +[0-9.]+ % \(([0-9.]+) % to ([0-9.]+) %\))")))
        << sampled.out;
    // The limits are read from text rounded to two decimals, so each side is widened by half of
    // the last digit. A true lower limit of 49.996 prints as 50.00, and a live figure of 49.997
    // must still pass.
    EXPECT_GE(live, std::stod(m[1]) - 0.005);
    EXPECT_LE(live, std::stod(m[2]) + 0.005);
    // The second search overwrites m, so the goal limits have to be compared before this point.
    // Unlike those percentages, the profit limits may be negative.
    ASSERT_TRUE(std::regex_search(sampled.out, m,
                                  std::regex(R"(\nprofit per run +-?[0-9.]+ \((-?[0-9.]+) to (-?[0-9.]+)\))")))
        << sampled.out;
    const double profit = after(exact.out, "  profit");
    EXPECT_GE(profit, std::stod(m[1]) - 0.005);
    EXPECT_LE(profit, std::stod(m[2]) + 0.005);
  }
}

// exact, sweep --exact and plan show the live run's figure beside the
// model's where it takes about as long, and say where it does not.
TEST(OrbiskSimExactLive, ExactSweepAndPlanShowTheLiveRunBesideTheModel) {
  CommandResult exact = run_sim({"exact", "1", "1000", "200", "1000"});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_TRUE(contains(exact.out, "\nas it plays (the live run, exact --live): 52.806072324736 % (for a fair wheel, "
                                  "accurate to "))
      << exact.out;
  // A balance of 300 at base unit 0.01 is 30,000 units, against 1,000 in the run above. The
  // command still succeeds, and its message repeats the four inputs so that it can be run as
  // printed.
  CommandResult large = run_sim({"exact", "0.01", "300", "10", "300"});
  ASSERT_EQ(large.status, 0) << large.err;
  EXPECT_TRUE(contains(large.out, "\nas it plays (the live run, exact --live): not worked out here, where it would take "
                                  "much longer than the model's (orbisk-sim exact --live 0.01 300 10 300 works it out"))
      << large.out;

  CommandResult sweep = run_sim({"--seed", "1", "--base-units", "1,2", "sweep", "--exact", "1000", "200", "1000"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  // Only the row of base unit 1 is matched. At two decimals the live 52.806 and the model's 52.807
  // both read 52.81.
  EXPECT_TRUE(std::regex_search(sweep.out, std::regex(R"(\n1 +[0-9.]+ % .* 52\.81 % +-20\.65 +47\.19 % +52\.81 %)")))
      << sweep.out;
  EXPECT_TRUE(contains(sweep.out, "\nas it plays: the live run of Drovik_Strategy (KEX style)")) << sweep.out;

  CommandResult plan = run_sim({"--base-units", "1", "plan", "1000", "--goals", "200", "--max-losses", "1000", "--json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  // One base unit, one goal and one loss limit are given, so the first choice is the same workload
  // as the exact run above.
  const orbisk::Value choice = orbisk::from_json_text(plan.out).at("choices").at(0);
  EXPECT_NEAR(choice.at("as_it_plays").get<double>(), 52.806072324736, 1e-9) << plan.out;
  EXPECT_LT(choice.at("as_it_plays_error_bound").get<double>(), 1e-9);
}

TEST(OrbiskSimExactLive, ARefusalNamesTheCommandThatSamplesTheLiveRunInstead) {
  CommandResult r = run_sim({"exact", "--live", "0.01", "100000", "10000", "100000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "the exact odds of the live run need about ")) << r.err;
  EXPECT_TRUE(contains(r.err, "(orbisk-sim percentage --live 0.01 100000 10000 100000) estimate them instead")) << r.err;
}

TEST(OrbiskSimExactLive, WrongUses) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"exact", "--live", "--chart", "1", "100", "50", "100"}, "--chart excludes --live"},
      {{"exact", "--live", "1", "100", "50"}, "BASE BALANCE GOAL MAX_LOSS"},
      {{"exact", "--live", "one", "100", "50", "100"}, "BASE"},
      {{"exact", "--live", "0.0001", "100", "50", "100"}, "base_unit 0.0001 is too small"},
  };
  for (const Case& c : cases) {
    // The third argument differs in every case, so it is enough to name the one that failed.
    SCOPED_TRACE(c.args[2]);
    CommandResult r = run_sim(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, c.error)) << r.err;
  }
}

}  // namespace
}  // namespace drovik::test
