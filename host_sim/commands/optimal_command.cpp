// orbisk-sim optimal CASINO TABLE CURRENCY BALANCE GOAL MAX_LOSS: the
// library's choice among the host's base units (Drovik_Optimal_Base_Unit),
// the runner-up behind it and whether the two lie within the sampling noise,
// and the truly best base unit by the exact figures, where they can be
// worked out.
//
// The library picks by sampling and says only what it picked. The runner-up
// comes from a second session whose wheel starts from the same seed and that
// samples the same candidates in the same order, so that it sees the very
// percentages behind the pick.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "commands/analysis.h"
#include "commands/row_workers.h"
#include "orbisk/error.h"
#include "print.h"
#include "session.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

std::string json(const Value& v) { return orbisk::to_json_text(v); }

// One base unit of the host's list and what choose() found out about it. The three results stay
// empty for a base unit that is not played, so an empty sampled is how the rest of the code
// recognises one.
struct Candidate {
  Value base;
  std::optional<double> sampled;      // when played
  std::optional<ExactFigures> exact;  // when worked out
  std::string not_exact;              // why not, when played
};

struct Choice {
  Value pick;
  double pick_percentage = 0;
  std::vector<Candidate> candidates;
};

// Works in three passes: the library's own choice, the same sampling again one candidate at a
// time, then the exact figures on several threads. where is read by position and must hold casino,
// table and currency.
Choice choose(const HostOptions& options, const Money& m, const std::vector<std::string>& where,
              std::optional<unsigned> jobs) {
  HostOptions seeded = with_seed(options);
  Choice c;
  std::size_t played = 0;
  for (const Value& base : options.base_units) {
    c.candidates.push_back({base, {}, {}, {}});
    played += skip_reason(base, m).empty() ? 1 : 0;
  }
  ProgressLine progress;
  {
    Session s(seeded);
    orbisk::Plugin& p = s.load("Drovik");
    progress.start("simulating runs", static_cast<std::uint64_t>(kRunsPerPercentage) * c.candidates.size());
    RunCounter counter(s.host(), progress);
    Value best = p.call("Drovik_Optimal_Base_Unit",
                        Value::array({where[0], where[1], where[2], m.balance, m.goal, m.max_loss}));
    c.pick = best.at(0);
    c.pick_percentage = best.at(1).get<double>();
  }
  Session s(without_trace(seeded));
  orbisk::Plugin& p = s.load("Drovik");
  progress.start("the runner-up", static_cast<std::uint64_t>(kRunsPerPercentage) * played);
  {
    RunCounter counter(s.host(), progress);
    // One wheel serves the whole loop, so a candidate's percentage depends on the spins the
    // earlier ones used up. Reordering the loop, or sampling a candidate that is skipped here,
    // would shift later figures away from those behind the pick.
    for (Candidate& k : c.candidates)
      if (skip_reason(k.base, m).empty()) k.sampled = sampled_percentage(s.host(), p, k.base, m, true).percentage;
  }
  std::vector<Candidate*> exact_rows;
  for (Candidate& k : c.candidates)
    if (k.sampled) exact_rows.push_back(&k);
  unsigned threads = row_threads(s.host().options(), jobs, exact_rows.size());
  progress.start("working out exactly", exact_rows.size(), "base units");
  work_rows(s, p, exact_rows.size(), threads, [&](std::size_t row, Session&, orbisk::Plugin& plugin) {
    // Each row writes through its own pointer, so no two rows touch the same candidate. The
    // pointers lead into c.candidates, which must not grow or be reordered until work_rows
    // returns.
    Candidate& k = *exact_rows[row];
    try {
      k.exact = exact_analysis(plugin, k.base, m);
    } catch (const orbisk::Error& e) {
      k.not_exact = e.to_string();
    }
  }, &progress);
  return c;
}

// The played candidate with the highest figure, the first in the host's
// order among equals, leaving out `other`.
template <typename Figure>
const Candidate* best_by(const Choice& c, Figure figure, const Candidate* other = nullptr) {
  const Candidate* best = nullptr;
  for (const Candidate& k : c.candidates) {
    // figure returns an optional, and an empty one drops the candidate, so one loop serves both
    // sampled and exact figures. other is compared by address: a second entry with the same base
    // unit still counts.
    if (&k == other || !figure(k)) continue;
    // Strictly greater keeps the earlier of two equals: with 61.2, 63.0 and 63.0 the second entry
    // wins.
    if (!best || *figure(k) > *figure(*best)) best = &k;
  }
  return best;
}

const Candidate* the_pick(const Choice& c) {
  for (const Candidate& k : c.candidates)
    if (k.base == c.pick && k.sampled && *k.sampled == c.pick_percentage) return &k;
  for (const Candidate& k : c.candidates)
    if (k.base == c.pick) return &k;
  return nullptr;
}

// Asks whether sampled holds a value, not what the value is, so a candidate whose runs all missed
// the goal still counts as played at 0 %. An empty list gives true.
bool none_played(const Choice& c) {
  return std::none_of(c.candidates.begin(), c.candidates.end(), [](const Candidate& k) { return k.sampled; });
}

// Why the pick is 0 %: each candidate with what it lies above.
void print_none_played(const Choice& c, const Money& m) {
  std::string why;
  for (const Candidate& k : c.candidates)
    why += (why.empty() ? "" : "; ") + json(k.base) + " is " + skip_reason(k.base, m);
  print("why {}: none of the host's base units is played ({}), and the library counts one not played as 0 %\n",
        percent_text(c.pick_percentage), why);
}

// A null pick leaves nothing out of the search. The none_played test comes before the test of
// second, so that a missing second can then only mean that the pick was played alone.
void print_runner_up(const Choice& c, const Candidate* pick) {
  auto sampled = [](const Candidate& k) { return k.sampled; };
  const Candidate* second = best_by(c, sampled, pick);
  if (none_played(c)) return print("runner-up: none (no base unit is played)\n");
  if (!second) return print("runner-up: none (no other base unit is played)\n");
  bool close = within_sampling_noise(c.pick_percentage, kRunsPerPercentage, *second->sampled, kRunsPerPercentage);
  print("runner-up: {} (success percentage {}): {}\n", json(second->base), percent_text(*second->sampled),
        close ? "within the sampling noise of the pick; another 10,000 runs may well put it first"
              : "behind the pick by more than the sampling noise");
}

void print_truly_best(const Choice& c, const Candidate* pick) {
  auto exact = [](const Candidate& k) { return k.exact ? std::optional<double>(k.exact->percentage) : std::nullopt; };
  const Candidate* best = best_by(c, exact);
  std::string missing;
  for (const Candidate& k : c.candidates)
    if (k.sampled && !k.exact) missing += (missing.empty() ? "" : ", ") + json(k.base);
  if (none_played(c)) return print("truly best: none (no base unit is played)\n");
  if (!best) return print("truly best: not worked out (every base unit played is too large to work out exactly)\n");
  std::string against;
  if (pick && pick != best && pick->exact)
    against = fmt::format(", against {} for the pick", percent_text(pick->exact->percentage));
  // While a played base unit lacks its exact figure, the winner is called only the best worked out
  // exactly, since the missing one might beat it.
  print("{}: {}{} ({} for a fair wheel{})\n", missing.empty() ? "truly best" : "best worked out exactly",
        json(best->base), best == pick ? ", the pick" : "", percent_text(best->exact->percentage), against);
  if (!missing.empty())
    print("not worked out exactly: {} (too large; they are compared by sampling alone)\n", missing);
}

}  // namespace

void add_optimal_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("optimal", "The host's base unit with the best success percentage, as the library picks it");
  auto args = add_positionals(cmd, "CASINO TABLE CURRENCY BALANCE GOAL MAX_LOSS", 6,
                              "Where the host's base units come from, then the starting balance, the profit goal "
                              "and the loss limit");
  auto jobs = std::make_shared<std::optional<unsigned>>();
  add_jobs_option(cmd, *jobs);
  cmd->footer(
      "The candidates are the host's base units (--base-units); each costs 10,000 simulated runs. Below the\n"
      "library's pick: the runner-up with its sampled percentage, and whether the two lie within the sampling\n"
      "noise (then another 10,000 runs may well pick the other); and the truly best base unit by the exact\n"
      "figures for a fair wheel, worked out on several threads (--jobs) where the sizes allow.");
  cmd->callback([&options, &runner, args, jobs] {
    const auto& a = *args;
    Money m = money_arguments(a[3], a[4], a[5]);
    std::optional<unsigned> threads = *jobs;
    // Parsing only stores this work in runner; the simulation starts when runner is called. The
    // arguments are copied, but options is held by reference and must outlive runner.
    runner = [&options, a, m, threads] {
      auto start = std::chrono::steady_clock::now();
      Choice c = choose(options, m, {a[0], a[1], a[2]}, threads);
      print("optimal base unit: {} (success percentage {})\n", json(c.pick), percent_text(c.pick_percentage));
      const Candidate* pick = the_pick(c);
      if (none_played(c)) print_none_played(c, m);
      print_runner_up(c, pick);
      print_truly_best(c, pick);
      print("{}", kModelStrategyLine);
      print("time: {:.3f} s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return 0;
    };
  });
}

}  // namespace orbisk_sim
