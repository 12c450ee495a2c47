// orbisk-sim exact --live: the live run's exact figures beside the model's,
// tied to the sampled live runs of percentage --live, its refusal and its
// wrong uses.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/sanitized.h"

namespace drovik::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first number after `label` (and spaces) on a line of `text`.
double after(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("\n" + label + R"( +(-?[0-9]+\.[0-9]+))"))) {
    ADD_FAILURE() << "no '" << label << "' in:\n" << text;
    return NAN;
  }
  return std::stod(m[1]);
}

TEST(OrbiskSimExactLive, ShowsTheLiveRunBesideTheModelAndSaysWhichIsWhich) {
  CommandResult r = run_sim({"exact", "--live", "1", "1000", "200", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("exact figures for a fair wheel: base unit 1, balance 1000, goal 200, loss limit 1000\n"
                        "                             as it plays            the simulator's model\n"
                        "reach the goal               52.806072324736 %      52.807346415764 %\n",
                        0),
            0u)
      << r.out;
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
TEST(OrbiskSimExactLive, LiesWithinTheIntervalOfTheSampledLiveRuns) {
  const std::string runs = kUnderSanitizer ? "200" : "1500";
  const std::vector<std::vector<std::string>> workloads = {
      {"1", "100", "50", "100"}, {"1", "1000", "200", "1000"}, {"0.5", "1000", "100", "1000"}};
  for (const auto& w : workloads) {
    SCOPED_TRACE(w[0] + " " + w[1] + " " + w[2] + " " + w[3]);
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
    EXPECT_GE(live, std::stod(m[1]) - 0.005);
    EXPECT_LE(live, std::stod(m[2]) + 0.005);
    ASSERT_TRUE(std::regex_search(sampled.out, m,
                                  std::regex(R"(\nprofit per run +-?[0-9.]+ \((-?[0-9.]+) to (-?[0-9.]+)\))")))
        << sampled.out;
    const double profit = after(exact.out, "  profit");
    EXPECT_GE(profit, std::stod(m[1]) - 0.005);
    EXPECT_LE(profit, std::stod(m[2]) + 0.005);
  }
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
    SCOPED_TRACE(c.args[2]);
    CommandResult r = run_sim(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, c.error)) << r.err;
  }
}

}  // namespace
}  // namespace drovik::test
