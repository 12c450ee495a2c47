// orbisk-sim's analysis commands, end to end: percentage, optimal, exact,
// sweep and plan, their work on several threads, the reasons they give for
// figures of 0 % and 100 %, their progress on a terminal, their help and the
// documents' examples of them, and the simulator's entry points through
// call; and the planner's frontier and sampling-noise test on fixtures.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <regex>

#include <gtest/gtest.h>

#include "orbisk/value.h"
#include "stats.h"
#include "support/portable.h"
#include "support/run_command.h"
#include "support/sanitized.h"
#include "support/sweep_output.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Under the sanitizers the exact computation runs many times slower; the
// sweeps that work out every default candidate exactly are left to the
// plain build there.

TEST(OrbiskSimAnalysis, SimulatorAndPercentageThroughCall) {
  CommandResult yes = run_sim({"--wheel", "1,14,5,34", "--limits", "1000,1000,1000,1000,1000,1000", "call",
                               "Drovik_Simulator", "1", "100", "50", "100"});
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.out, "\"yes\"\n");

  CommandResult all = run_sim({"call", "Drovik_Percentage", "1", "100", "0", "100", "false"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "100.0\n");
  EXPECT_EQ(all.err, "Please wait while calculating the probability ...\n");

  CommandResult exhausted = run_sim({"--wheel", "14", "call", "Drovik_Simulator", "1", "100", "50", "100"});
  EXPECT_EQ(exhausted.status, 1);
  EXPECT_EQ(exhausted.err, "host error: wheel script exhausted\n");
}

// Untraced, the reference host hands the simulations its wheel itself; the
// spins drawn and the host's count of them stay those of the traced wheel.
// Every run asks for the limits of the simulated table by its two names.
TEST(OrbiskSimAnalysis, APercentageDrawsTheSameSpinsTracedOrNot) {
  const fs::path dir = make_temp_dir("orbisk-sim-wheel-");
  const fs::path trace = dir / "trace.jsonl";
  auto without_time = [](std::string out) { return out.substr(0, out.find("time:")); };
  CommandResult plain = run_sim({"--seed", "3", "percentage", "1", "100", "50", "100"});
  CommandResult traced = run_sim({"--seed", "3", "--trace", trace.string(), "percentage", "1", "100", "50", "100"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(traced.status, 0) << traced.err;
  EXPECT_EQ(without_time(plain.out), without_time(traced.out));
  std::ifstream in(trace);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_TRUE(line.starts_with(R"({"op":"max_bets","args":["Stake_us","StakeUs Roulette"])")) << line;
  long spins = 0;
  while (std::getline(in, line)) spins += line.starts_with(R"({"op":"spin_wheel")") ? 1 : 0;
  char mean[32];
  std::snprintf(mean, sizeof mean, "mean spins per run: %.2f ", spins / 10000.0);
  EXPECT_NE(plain.out.find(mean), std::string::npos) << plain.out << " against " << spins << " spins traced";
  in.close();
  fs::remove_all(dir);
}

// The number after `label` in `text` (label, spaces, the number).
double figure_after(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + R"( +(-?[0-9]+\.[0-9]+))"))) {
    ADD_FAILURE() << "no '" << label << "' in:\n" << text;
    return NAN;
  }
  return std::stod(m[1]);
}

TEST(OrbiskSimAnalysis, ExactPrintsHowRunsEndAndWhatARunCostsOnAverage) {
  CommandResult r = run_sim({"exact", "1", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(r.out, "exact success percentage: 22.742056672653 % (for a fair wheel")) << r.out;
  double goal = figure_after(r.out, "reach the goal"), loss = figure_after(r.out, "stop at the loss limit"),
         table = figure_after(r.out, "stop at a table limit");
  EXPECT_NEAR(goal, 22.74, 0.005);
  EXPECT_NEAR(goal + loss + table, 100, 0.015);
  // On a fair wheel every stake loses 1/37 of itself on average, so a run's
  // average profit is its average stake over -37.
  double profit = figure_after(r.out, "profit"), staked = figure_after(r.out, "money staked");
  EXPECT_LT(profit, 0);
  EXPECT_NEAR(profit, -staked / 37, 0.01);
  EXPECT_TRUE(contains(r.out, "(a loss)")) << r.out;
  // A spin takes one betting window of the table, 20 s.
  double spins = figure_after(r.out, "spins");
  long long seconds = std::llround(spins * 20);
  ASSERT_LT(seconds, 3600);
  std::string at_table = seconds < 60 ? "about " + std::to_string(seconds) + " s"
                                      : "about " + std::to_string(seconds / 60) + " min " +
                                            std::to_string(seconds % 60) + " s";
  EXPECT_TRUE(contains(r.out, "(" + at_table + " at the table, a spin every 20 s)")) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nworked out in [0-9.]+ s, over [0-9,]+ situations a run can be in\n$)")))
      << r.out;
}

TEST(OrbiskSimAnalysis, PercentageReportsIntervalMeanSpinsAndTableTime) {
  CommandResult r = run_sim({"--seed", "3", "percentage", "1", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("success percentage: ", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "Please wait while calculating the probability ...\n");
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(success percentage: [0-9.]+ % \(95 % interval [0-9.]+ % to [0-9.]+ % over 10,000 runs\)\n)")))
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(mean spins per run: [0-9.]+ \(about [0-9]+ s at the table\)\n)")))
      << r.out;
  EXPECT_TRUE(contains(r.out,
                       "\nstrategy: the simulator's model (stakes doubled from level 1, no recovery levels, "
                       "no repeat placements), not the live run as it plays (percentage --live plays that)\n"))
      << r.out;
  CommandResult again = run_sim({"--seed", "3", "percentage", "1", "100", "50", "100"});
  EXPECT_EQ(r.out.substr(0, r.out.find("time:")), again.out.substr(0, again.out.find("time:")));
}

TEST(OrbiskSimAnalysis, SweepMarksTheLibrarysPickAndTheTrulyBest) {
  fs::path data = make_temp_dir("drovik-sweep-");
  // 25 comes back above 10: the pick and the best are not simply the
  // first or the last.
  const std::vector<std::string> candidates = {"0.5", "1", "2", "5", "10", "25"};
  CommandResult r = run_sim({"--data-dir", data.string(), "--seed", "1", "--base-units", "0.5,1,2,5,10,25", "sweep",
                             "--exact", "1000", "100", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "base unit   sampled  95 % interval          spins     exact avg profit at loss limit  "
                              "as it plays\n"))
      << r.out;
  std::string first_best_sampled, best_exact;
  double best_sampled = -1, best_exact_value = -1;
  for (const std::string& c : candidates) {
    std::string row = row_of(r.out, c);
    std::vector<double> figures = percents_in(row);  // sampled, low, high, exact, at loss limit, as it plays
    ASSERT_EQ(figures.size(), 6u) << row;
    EXPECT_LE(figures[1], figures[0]);
    EXPECT_GE(figures[2], figures[0]);
    if (figures[0] > best_sampled) best_sampled = figures[0], first_best_sampled = c;
    if (figures[3] > best_exact_value) best_exact_value = figures[3], best_exact = c;
    EXPECT_TRUE(std::regex_search(row, std::regex(R"( -[0-9]+\.[0-9]{2} )"))) << "an average loss in " << row;
  }
  EXPECT_EQ(best_exact, "0.5");
  EXPECT_TRUE(contains(row_of(r.out, "0.5"), "64.29 %"));
  EXPECT_TRUE(contains(row_of(r.out, best_exact), "truly best")) << r.out;
  // The library's pick is its first best sampled percentage, and the same
  // seed gives the optimal command the same answer.
  EXPECT_TRUE(contains(row_of(r.out, first_best_sampled), "<- library's pick")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '<'), first_best_sampled == best_exact ? 1 : 2) << r.out;
  CommandResult optimal = run_sim(
      {"--seed", "1", "--base-units", "0.5,1,2,5,10,25", "optimal", "Demo", "Table 1", "USD", "1000", "100", "1000"});
  ASSERT_EQ(optimal.status, 0) << optimal.err;
  char expected[96];
  std::snprintf(expected, sizeof expected, "optimal base unit: %s (success percentage %.2f %%)",
                first_best_sampled.c_str(), best_sampled);
  EXPECT_TRUE(contains(optimal.out, expected)) << optimal.out << "\n" << r.out;
  EXPECT_TRUE(contains(r.out, "\nchart: " + (data / "charts" / "sweep-1000-100-1000.svg").string() + "\n")) << r.out;
  EXPECT_TRUE(fs::exists(data / "charts" / "sweep-1000-100-1000.svg"));
  fs::remove_all(data);
}

TEST(OrbiskSimAnalysis, SweepExactAnswersTheRowsItCanAndSaysWhyForTheRest) {
  fs::path data = make_temp_dir("drovik-sweep-");
  // 0.01 on a balance of a thousand million needs far more states than the
  // exact computation takes; 1000 is worked out.
  CommandResult r = run_sim({"--data-dir", data.string(), "--seed", "1", "--base-units", "0.01,1000", "sweep",
                             "--exact", "1000000000", "1000", "1000000000"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string small = row_of(r.out, "0.01"), large = row_of(r.out, "1000");
  EXPECT_TRUE(std::regex_search(small, std::regex(R"(^0\.01 +[0-9.]+ % +[0-9.]+ % to [0-9.]+ % +[0-9.]+  too large)")))
      << small;
  EXPECT_EQ(percents_in(large).size(), 5u) << large;
  EXPECT_TRUE(contains(large, "<- best worked out")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nnote: 0.01: not worked out exactly: invalid-value error: the exact probability "
                              "needs about "))
      << r.out;
  EXPECT_TRUE(contains(r.out, "\nnote: a base unit that was not worked out exactly may be better than the best "
                              "worked out\n"))
      << r.out;
  EXPECT_TRUE(fs::exists(data / "charts" / "sweep-1000000000-1000-1000000000.svg"));
  fs::remove_all(data);
}

// The default ladder at balance 10000, goal 1000, loss limit 10000: every
// row is worked out, and 0.2 is truly best.
TEST(OrbiskSimAnalysis, SweepExactAnswersEveryRowOfTheDefaultLadder) {
  if (kUnderSanitizer) GTEST_SKIP() << "too slow under the sanitizers; the plain build runs it";
  fs::path data = make_temp_dir("drovik-sweep-");
  CommandResult r = run_sim({"--data-dir", data.string(), "--seed", "1", "sweep", "--exact", "10000", "1000", "10000"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The live run beside it where it takes about as long as the model.
  for (const char* c : {"0.1", "0.2", "0.5", "1", "2", "5", "10", "25"})
    EXPECT_EQ(percents_in(row_of(r.out, c)).size(), c[0] == '0' && c[2] != '5' ? 5u : 6u) << row_of(r.out, c);
  EXPECT_TRUE(contains(r.out, "\nnote: 0.1: as it plays: not worked out here")) << r.out;
  EXPECT_FALSE(contains(r.out, "not worked out exactly")) << r.out;
  EXPECT_TRUE(contains(row_of(r.out, "0.2"), "truly best")) << r.out;
  fs::remove_all(data);
}

TEST(OrbiskSimAnalysis, OptimalWithNoCandidatesFails) {
  CommandResult r = run_sim({"--base-units", "", "optimal", "Demo", "Table 1", "USD", "1000", "100", "1000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "Please wait while calculating the optimal base unit ...\ninvalid-value error: ")) << r.err;
}

TEST(PlanFigures, TheFrontierKeepsWhatNoOtherChoiceBeatsOnBothCounts) {
  // (success, average loss)
  const std::vector<std::pair<double, double>> points = {
      {50, 5}, {60, 6}, {55, 7}, {60, 6}, {40, 4}, {40, 5}, {70, 9}, {70, 10}, {30, 4},
  };
  // (40, 5) loses to (50, 5), (55, 7) to (60, 6), (70, 10) to (70, 9), (30, 4)
  // to (40, 4); the two equal (60, 6) both stay.
  EXPECT_EQ(orbisk_sim::frontier(points), (std::vector<std::size_t>{4, 0, 1, 3, 6}));
  EXPECT_EQ(orbisk_sim::frontier({}), std::vector<std::size_t>{});
}

TEST(PlanFigures, SamplingNoiseTellsCloseSampledFiguresApart) {
  struct Case {
    double a, a_runs, b, b_runs;
    bool within;
  };
  const Case cases[] = {
      {62.55, 10000, 62.76, 10000, true},   // the two best of (1000, 200, 1000)
      {73.74, 10000, 71.67, 10000, false},  // 2 points apart: about 3 standard errors
      {62.55, 0, 62.76, 0, false},          // exact figures carry no noise
      {62.55, 10000, 62.76, 0, true},
      {0, 10000, 0, 10000, true},
      {0, 10000, 1, 10000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orbisk_sim::within_sampling_noise(c.a, c.a_runs, c.b, c.b_runs), c.within)
        << c.a << " over " << c.a_runs << " against " << c.b << " over " << c.b_runs;
}

// Everything but the line with the threads and the seconds.
std::string without_threads(const std::string& out) {
  return std::regex_replace(out, std::regex(R"(on [0-9]+ threads? in [0-9.]+ s)"), "");
}

TEST(OrbiskSimThreads, TheFiguresDoNotDependOnTheNumberOfThreads) {
  fs::path data = make_temp_dir("drovik-threads-");
  // The sweep works its exact rows on threads; the planner every choice,
  // and samples the one too large to work out (0.01 on a balance of a
  // thousand million) with a wheel of its own.
  const std::vector<std::vector<std::string>> commands = {
      {"--base-units", "0.5,1,2,5,10", "sweep", "--exact", "1000", "100", "1000"},
      {"--base-units", "0.5,1,2", "plan", "200", "--goals", "20,50", "--max-losses", "100,200"},
      {"--base-units", "0.01,1000", "plan", "1000000000", "--goals", "1000", "--max-losses", "1000000000"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[2]);
    std::vector<std::string> args = {"--data-dir", data.string(), "--seed", "4"};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<std::string> one = args, several = args;
    one.insert(one.end(), {"--jobs", "1"});
    several.insert(several.end(), {"--jobs", "4"});
    CommandResult a = run_sim(one), b = run_sim(several);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(without_threads(a.out), without_threads(b.out));
    if (command[2] == "plan") {
      EXPECT_TRUE(std::regex_search(b.out, std::regex(R"(, on [2-4] threads in )"))) << b.out;
    }
    if (command[3] == "1000000000") {
      EXPECT_TRUE(contains(b.out, "1 choices are too large to work out exactly and were sampled")) << b.out;
    }
  }
  CommandResult zero = run_sim({"plan", "100", "--jobs", "0"});
  EXPECT_EQ(zero.status, 2);
  EXPECT_TRUE(contains(zero.err, "--jobs: '0' is not a whole number 1 or more")) << zero.err;
  fs::remove_all(data);
}

// The plan of a small grid, read back from --json: each cell's best is the
// best of its base units with the runner-up next, and the frontier holds
// exactly the choices that play and that no other beats on both counts.
TEST(OrbiskSimPlan, EachCellShowsItsBestBaseUnitAndTheFrontierIsUnbeaten) {
  fs::path data = make_temp_dir("drovik-plan-");
  CommandResult r = run_sim({"--data-dir", data.string(), "--base-units", "0.5,1,2,60", "plan", "200", "--goals",
                             "20,40,50", "--max-losses", "50,200", "--json", "--chart"});
  ASSERT_EQ(r.status, 0) << r.err;
  orbisk::Value plan = orbisk::from_json_text(r.out);
  ASSERT_EQ(plan.at("cells").size(), 6u);
  ASSERT_EQ(plan.at("choices").size(), 24u);
  for (const orbisk::Value& cell : plan.at("cells")) {
    SCOPED_TRACE(orbisk::to_json_text(cell));
    std::vector<double> played;
    for (const orbisk::Value& c : plan.at("choices"))
      if (c.at("goal") == cell.at("goal") && c.at("max_loss") == cell.at("max_loss") && c.at("played").get<bool>())
        played.push_back(c.at("success").get<double>());
    ASSERT_EQ(played.size(), 3u);  // 60 is above every goal here
    std::sort(played.rbegin(), played.rend());
    EXPECT_EQ(cell.at("best").at("success").get<double>(), played[0]);
    EXPECT_EQ(cell.at("runner_up").at("success").get<double>(), played[1]);
    EXPECT_EQ(cell.at("best").at("method"), "exact");
  }
  auto beats = [](const orbisk::Value& a, const orbisk::Value& b) {
    double sa = a.at("success").get<double>(), sb = b.at("success").get<double>();
    double la = a.at("average_loss").get<double>(), lb = b.at("average_loss").get<double>();
    return sa >= sb && la <= lb && (sa > sb || la < lb);
  };
  std::size_t on_frontier = 0;
  for (const orbisk::Value& c : plan.at("choices")) {
    if (!c.at("played").get<bool>() || !(c.at("spins").get<double>() > 0)) continue;
    bool beaten = false;
    for (const orbisk::Value& other : plan.at("choices"))
      if (other.at("played").get<bool>() && other.at("spins").get<double>() > 0 && beats(other, c)) beaten = true;
    EXPECT_EQ(c.at("frontier").get<bool>(), !beaten) << orbisk::to_json_text(c);
    on_frontier += beaten ? 0 : 1;
  }
  EXPECT_EQ(plan.at("frontier").size(), on_frontier);
  EXPECT_GE(on_frontier, 1u);
  EXPECT_TRUE(fs::exists(data / "charts" / "plan-200.svg"));

  CommandResult table = run_sim({"--data-dir", data.string(), "--base-units", "0.5,1,2,60", "plan", "200", "--goals",
                                 "20,40,50", "--max-losses", "50,200"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_TRUE(contains(table.out, "      goal loss limit base unit   success as it plays  avg loss worst loss    spins  at the table\n"))
      << table.out;
  EXPECT_TRUE(std::regex_search(table.out, std::regex(R"(\n +20 +50 +0\.5 +[0-9.]+ % +[0-9.]+ % +[0-9.]+ +[0-9.]+ +[0-9.]+  about )")))
      << table.out;
  EXPECT_TRUE(contains(table.out, "<- frontier")) << table.out;
  EXPECT_TRUE(contains(table.out, "\n18 choices worked out, 18 exactly for a fair wheel and 0 sampled, on ")) << table.out;
  fs::remove_all(data);
}

// A figure of 0 % or 100 % that the rules make so says why.
TEST(OrbiskSimReasons, ZeroAndHundredPercentSayWhy) {
  fs::path data = make_temp_dir("drovik-why-");
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  const std::vector<Case> cases = {
      {{"percentage", "1", "100", "50", "0"},
       "\nwhy 0.00 %: the first stake, 12, does not fit within the loss limit of 0, so no run plays a spin\n"},
      {{"percentage", "1", "100", "0", "100"},
       "\nwhy 100.00 %: every run starts at its goal (a goal of 0 or less): it is reached before any spin\n"},
      {{"exact", "1", "100", "-5", "100"},
       "\nwhy 100.00 %: every run starts at its goal (a goal of 0 or less): it is reached before any spin\n"},
      {{"--limits", "0.5,2000,3000,4000,5000,10000", "exact", "1", "100", "50", "100"},
       "\nwhy 0.00 %: its stake on a number, 1, is above the table's limit of 0.5, so no run plays a spin\n"},
      {{"--limits", "1000,2000,3000,4000,5000,4", "percentage", "1", "100", "50", "100"},
       "\nwhy 0.00 %: its stake on a dozen, 5, is above the table's limit of 4, so no run plays a spin\n"},
      // The table's limit of 1 on a number ends a run at its seventh loss
      // in a row, long before it wins 1000 with stakes of cents.
      {{"--seed", "2", "--limits", "1,2000,3000,4000,5000,10000", "percentage", "0.01", "10000", "1000", "10000"},
       "\nwhy 0.00 %: none of the 10,000 runs reached the goal; after 7 losses in a row a run would stake 1.28 on a "
       "number, above the table's limit of 1, which ends the run\n"},
      {{"--data-dir", data.string(), "--seed", "2", "sweep", "100", "50", "100"},
       "\nnote: 10: 0.00 %: the first stake, 120, does not fit within the loss limit of 100, so no run plays a spin\n"
       "note: 25: 0.00 %: the first stake, 300, does not fit within the loss limit of 100, so no run plays a spin\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    CommandResult r = run_sim(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, c.why)) << r.out;
  }
  // A figure that is not so by the rules gets no reason.
  CommandResult plain = run_sim({"--seed", "2", "percentage", "1", "100", "50", "100"});
  EXPECT_FALSE(contains(plain.out, "why")) << plain.out;
  fs::remove_all(data);
}

TEST(OrbiskSimReasons, AnExactRefusalNamesTheCommandThatSamplesInstead) {
  CommandResult r = run_sim({"exact", "0.01", "1000000", "100000", "1000000"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "(orbisk-sim percentage 0.01 1000000 100000 1000000)")) << r.err;
  EXPECT_FALSE(contains(r.err, "Drovik_Percentage")) << r.err;
  fs::path data = make_temp_dir("drovik-why-");
  CommandResult sweep = run_sim({"--data-dir", data.string(), "--seed", "1", "--base-units", "0.01", "sweep",
                                 "--exact", "1000000000", "1000", "1000000000"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  EXPECT_TRUE(contains(sweep.out, "(orbisk-sim percentage 0.01 1000000000 1000 1000000000)")) << sweep.out;
  fs::remove_all(data);
}

// For (1000, 200, 1000) the library picks 0.1 or 0.2 by sampling, whose
// exact figures lie 0.21 points apart; optimal says that the two are within
// the sampling noise and which is truly best.
TEST(OrbiskSimOptimal, ShowsTheRunnerUpAndTheTrulyBest) {
  CommandResult r = run_sim({"--seed", "5", "optimal", "Demo", "Table 1", "USD", "1000", "200", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch pick, second;
  ASSERT_TRUE(std::regex_search(r.out, pick, std::regex(R"(^optimal base unit: ([0-9.]+) \(success percentage ([0-9.]+) %\)\n)")))
      << r.out;
  ASSERT_TRUE(std::regex_search(r.out, second, std::regex(R"(\nrunner-up: ([0-9.]+) \(success percentage ([0-9.]+) %\): (.*)\n)")))
      << r.out;
  EXPECT_NE(pick[1], second[1]);
  EXPECT_LE(std::stod(second[2]), std::stod(pick[2]));
  EXPECT_EQ(second[3], "within the sampling noise of the pick; another 10,000 runs may well put it first");
  // The runner-up's percentage is the one the library saw: the sweep on the
  // same seed samples the same wheel.
  fs::path data = make_temp_dir("drovik-optimal-");
  CommandResult sweep = run_sim({"--data-dir", data.string(), "--seed", "5", "sweep", "1000", "200", "1000"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  EXPECT_TRUE(contains(row_of(sweep.out, second[1]), second[2].str() + " %")) << sweep.out;
  EXPECT_TRUE(contains(sweep.out, "\nnote: the library's pick " + pick[1].str() + " (" + pick[2].str() + " %) and " +
                                      second[1].str() + " (" + second[2].str() +
                                      " %) lie within the sampling noise; another 10,000 runs may well pick " +
                                      second[1].str() + "\n"))
      << sweep.out;
  fs::remove_all(data);
  std::string best = pick[1] == "0.2" ? "truly best: 0.2, the pick (62.76 % for a fair wheel)\n"
                                      : "truly best: 0.2 (62.76 % for a fair wheel, against 62.55 % for the pick)\n";
  EXPECT_TRUE(contains(r.out, "\n" + best)) << r.out;
  EXPECT_TRUE(contains(r.out, "\nstrategy: the simulator's model (")) << r.out;

  CommandResult far = run_sim({"--seed", "1", "optimal", "Demo", "Table 1", "USD", "1000", "100", "1000"});
  ASSERT_EQ(far.status, 0) << far.err;
  EXPECT_TRUE(contains(far.out, "): behind the pick by more than the sampling noise\n")) << far.out;
}

// No base unit of the host's is played: the pick is the library's 0 %, and
// optimal says why rather than naming a runner-up or a truly best among them.
TEST(OrbiskSimOptimal, SaysWhyWhenNoBaseUnitIsPlayed) {
  CommandResult r = run_sim({"--base-units", "200,60", "optimal", "Demo", "Table 1", "USD", "100", "50", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      r.out.starts_with("optimal base unit: 200 (success percentage 0.00 %)\n"
                        "why 0.00 %: none of the host's base units is played (200 is above the goal, the "
                        "balance and the loss limit; 60 is above the goal), and the library counts one not "
                        "played as 0 %\n"
                        "runner-up: none (no base unit is played)\n"
                        "truly best: none (no base unit is played)\n"))
      << r.out;
}

#ifndef _WIN32
// Runs orbisk-sim with standard error on a terminal (a pseudo-terminal) and
// standard output on a pipe; `err` is what the terminal showed.
CommandResult run_sim_on_terminal(const std::vector<std::string>& args) {
  int out_pipe[2], master = -1, slave = -1;
  if (pipe(out_pipe) != 0 || openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "no pipe or pseudo-terminal";
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(slave, 2);
    close(out_pipe[0]);
    close(master);
    std::vector<char*> argv = {const_cast<char*>(ORBISK_TEST_SIM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ORBISK_TEST_SIM, argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(slave);
  CommandResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {master, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  char buf[4096];
  for (int open_fds = 2; open_fds > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {  // the end of the pipe, or EIO once the terminal's last writer is gone
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

std::string without_time(const std::string& out) {
  return std::regex_replace(out, std::regex(R"([0-9]+\.[0-9]{3} s)"), "T s");
}
#endif  // _WIN32

TEST(OrbiskSimAnalysis, LongWorkShowsProgressOnATerminalAndNowhereElse) {
#ifdef _WIN32
  GTEST_SKIP() << "it runs orbisk-sim on a pseudo-terminal (fork and openpty), which Windows does not have";
#else
  struct Case {
    std::vector<std::string> args;
    std::string progress;  // a part of what the terminal shows meanwhile
  };
  fs::path data = make_temp_dir("drovik-progress-");
  const std::vector<Case> cases = {
      {{"exact", "1", "100", "50", "100"}, "working out the exact figures: 100 % done, "},
      {{"--seed", "2", "percentage", "1", "100", "50", "100"}, "simulating runs: "},
      {{"--seed", "2", "--base-units", "1,2", "--data-dir", data.string(), "sweep", "--exact", "1000", "100", "1000"},
       "working out exactly on 2 threads: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    CommandResult terminal = run_sim_on_terminal(c.args), piped = run_sim(c.args);
    ASSERT_EQ(terminal.status, 0) << terminal.err;
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(contains(terminal.err, "\r" + c.progress)) << terminal.err;
    // The line is cleared at the end, and the result on standard output is
    // the same as without a terminal.
    EXPECT_EQ(terminal.err.back(), '\r');
    EXPECT_EQ(without_time(terminal.out), without_time(piped.out));
    EXPECT_FALSE(contains(piped.err, "\r")) << piped.err;
    EXPECT_FALSE(contains(terminal.out, "\r")) << terminal.out;
  }
  fs::remove_all(data);
#endif  // _WIN32
}

TEST(OrbiskSimAnalysis, HelpExplainsTheColumnsAndWhereTheChartsGo) {
  CommandResult sweep = run_sim({"sweep", "--help"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  // Every column the table prints is explained.
  for (const std::string column :
       {"base unit", "sampled", "95 % interval", "spins", "exact", "avg profit", "at loss limit"})
    EXPECT_TRUE(std::regex_search(sweep.out, std::regex("\n  " + column + " +[a-z(]"))) << column << "\n" << sweep.out;
  EXPECT_TRUE(contains(sweep.out, "Chart: DATA_DIR/charts/sweep-BALANCE-GOAL-MAX_LOSS.svg")) << sweep.out;
  EXPECT_TRUE(contains(sweep.out, "library's pick")) << sweep.out;
  EXPECT_TRUE(contains(sweep.out, "truly best")) << sweep.out;
  CommandResult plan = run_sim({"plan", "--help"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  for (const std::string column : {"success", "avg loss", "worst loss", "spins"})
    EXPECT_TRUE(std::regex_search(plan.out, std::regex("\n  " + column + " +[a-z(]"))) << column << "\n" << plan.out;
  for (const std::string option : {"--goals", "--max-losses", "--chart", "--json", "--jobs"})
    EXPECT_TRUE(contains(plan.out, option)) << option << "\n" << plan.out;
  EXPECT_TRUE(contains(plan.out, "Chart (--chart): DATA_DIR/charts/plan-BALANCE.svg")) << plan.out;
  EXPECT_TRUE(contains(plan.out, "\"frontier\"")) << plan.out;
  for (const char* command : {"sweep", "optimal"})
    EXPECT_TRUE(contains(run_sim({command, "--help"}).out, "--jobs")) << command;
  CommandResult exact = run_sim({"exact", "--help"});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_TRUE(contains(exact.out, "--chart")) << exact.out;
  EXPECT_TRUE(contains(exact.out, "DATA_DIR/charts/exact-BASE-BALANCE-GOAL-MAX_LOSS.svg")) << exact.out;

  // Words a player does not use stay out of the help and the output.
  fs::path data = make_temp_dir("drovik-words-");
  std::vector<CommandResult> shown = {sweep, exact, plan, run_sim({"percentage", "--help"}), run_sim({"optimal", "--help"}),
                                      run_sim({"exact", "1", "100", "50", "100"}),
                                      run_sim({"--base-units", "0.5,1", "plan", "100", "--goals", "0,50", "--max-losses", "10,100"}),
                                      run_sim({"--seed", "1", "optimal", "Demo", "Table 1", "USD", "100", "50", "100"}),
                                      run_sim({"--data-dir", data.string(), "--base-units", "1,60", "sweep",
                                               "--exact", "100", "50", "100"})};
  for (const CommandResult& r : shown)
    for (const char* jargon : {"filter", "reachable", "states", "Wilson", "Markov", "absorbing"})
      EXPECT_FALSE(contains(r.out, jargon)) << jargon << " in:\n" << r.out;
  fs::remove_all(data);
}

TEST(OrbiskSimAnalysis, EveryDocumentedExampleOfTheAnalysisCommandsRuns) {
  std::stringstream documents;
  for (const char* name : {"README.md", "docs/guide.md"}) {
    std::ifstream in(fs::path(ORBISK_TEST_SOURCE_DIR) / name);
    ASSERT_TRUE(in) << "no " << name;
    documents << in.rdbuf() << '\n';
  }
  struct Example {
    std::string line, comment;
    std::future<CommandResult> result;
  };
  std::regex example(R"(^orbisk-sim ((percentage|optimal|exact|sweep|plan) [^#]*?) *(# *(.*))?$)");
  fs::path data = make_temp_dir("drovik-readme-");
  std::vector<Example> examples;
  for (std::string line; std::getline(documents, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, example)) continue;
    if (kUnderSanitizer && (contains(line, "sweep --exact") || contains(line, "plan 1000"))) continue;
    std::vector<std::string> args = {"--data-dir", data.string()};
    for (const std::string& w : shell_words(m[1])) args.push_back(w);
    // One at a time they would take the sum of their times; together, the longest.
    examples.push_back({line, m[4], std::async(std::launch::async, [args] { return run_sim(args); })});
  }
  EXPECT_GE(examples.size(), kUnderSanitizer ? 5u : 6u);
  for (Example& e : examples) {
    SCOPED_TRACE(e.line);
    CommandResult r = e.result.get();
    EXPECT_EQ(r.status, 0) << r.err;
    // What the comment promises is in the output: a figure, a chart, the
    // truly best base unit.
    std::smatch said;
    if (std::regex_search(e.comment, said, std::regex(R"([0-9]+\.[0-9]+ %)"))) {
      EXPECT_TRUE(contains(r.out, said[0])) << r.out;
    }
    if (contains(e.comment, "chart")) {
      EXPECT_TRUE(contains(r.out, "\nchart: " + data.string())) << r.out;
    }
    if (std::regex_search(e.comment, said, std::regex(R"(([0-9.]+) is truly best)"))) {
      EXPECT_TRUE(contains(row_of(r.out, said[1]), "truly best")) << r.out;
    }
  }
  fs::remove_all(data);
}

}  // namespace
}  // namespace drovik::test
