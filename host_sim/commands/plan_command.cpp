// orbisk-sim plan BALANCE: which goal, loss limit and base unit to choose.
// Every choice of the grid --goals x --max-losses x the host's base units
// is worked out exactly for a fair wheel where the sizes allow, and sampled
// (10,000 runs, with its interval) where they do not. For each goal and
// loss limit the best base unit is shown with its success, the average and
// the worst loss of a run, and its spins and time at the table; the choices
// that no other beats on both success and average loss (the frontier) are
// marked, and a best base unit whose runner-up lies within the sampling
// noise says so. --chart draws the grid as a heat map with the frontier
// under it, --json gives it all to scripts.
//
// The choices are worked out on several threads (row_workers.h). A sampled
// choice restarts its thread's wheel from a seed of its own, so the figures
// are the same on any number of threads.
#include <fmt/core.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "charts/plan_chart.h"
#include "commands/analysis.h"
#include "commands/cli_values.h"
#include "commands/row_workers.h"
#include "orbisk/error.h"
#include "print.h"
#include "reports/run_files.h"
#include "session.h"
#include "table/table.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;
using Clock = std::chrono::steady_clock;

std::string json(const Value& v) { return orbisk::to_json_text(v); }

// An amount to the cent, whole when it is.
Value amount(double x) {
  // Rounds to whole cents first: 33 * 0.05 gives 1.65, while 100 * 0.05 gives 5 and is returned as
  // an integer.
  double c = std::nearbyint(x * 100) / 100;
  // Below 9e15, which is just under 2^53, a double holds each whole number exactly, so the cast
  // loses nothing.
  if (c == std::floor(c) && std::fabs(c) < 9e15) return Value(static_cast<std::int64_t>(c));
  return Value(c);
}

std::vector<Value> shares_of(const Value& balance, std::initializer_list<double> shares) {
  std::vector<Value> out;
  for (double s : shares) out.push_back(amount(balance.get<double>() * s));
  return out;
}

// One combination of the grid. goal, loss and base are positions in the lists of Plan, not
// amounts. After work_out a choice is in one of three states: skipped has text and there are no
// figures, exact is set, or sampled is set with the reason in not_exact. live is separate from
// these and can be present or missing beside either kind of figure.
struct Choice {
  std::size_t goal = 0, loss = 0, base = 0;
  std::string skipped;  // why the library does not play it
  std::optional<ExactFigures> exact;
  std::optional<Sample> sampled;  // when it cannot be worked out exactly
  std::string not_exact;          // why not
  std::optional<ExactFigures> live;  // the live run's exact figures, where worked out
  std::string live_not;              // why not

  bool played() const { return skipped.empty(); }
  double success() const { return exact ? exact->percentage : sampled ? sampled->percentage : 0; }
  // 0 marks an exact figure, which rests on no runs; pick_best hands this count to
  // within_sampling_noise along with the success.
  double runs() const { return exact ? 0 : kRunsPerPercentage; }
  // Exact figures without expected_spins count as 0 spins, and plays_spins then keeps the choice
  // off the frontier.
  double spins() const { return exact ? exact->expected_spins.value_or(0) : sampled ? sampled->mean_spins : 0; }
  std::optional<double> average_loss() const {
    // Sampled and skipped choices have no average loss, which also keeps them off the frontier.
    // The sign is turned: an expected profit of -1.25 is a loss of 1.25, and a profit on average
    // comes out as a negative loss.
    if (!exact || !exact->expected_profit) return std::nullopt;
    return -*exact->expected_profit + 0.0;  // no -0
  }
  // A choice whose runs play no spin (the first stake does not fit) is no
  // way to play, whatever its figures.
  bool plays_spins() const { return spins() > 0; }
};

// The outcome for one goal and loss limit. An empty best means that no base unit is played there,
// an empty runner_up that at most one is. within_noise is set only when both exist, so code that
// has tested it may dereference both.
struct Cell {
  std::optional<std::size_t> best, runner_up;  // positions in Plan::choices
  bool within_noise = false;
  bool on_frontier = false;
};

// Filled in steps: the command sets the balance and the three lists, work_out the choices,
// pick_best the cells and mark_frontier the frontier. The choices, cells and frontier refer to one
// another by position, so the lists and choices must keep their order once work_out has run.
struct Plan {
  Value balance;
  std::vector<Value> goals, losses, bases;
  // With 6 goals, 4 loss limits and 3 base units, goal 1, loss limit 2 and base unit 0 are at (1 *
  // 4 + 2) * 3 + 0 = 18.
  std::vector<Choice> choices;  // by goal, then loss limit, then base unit
  std::vector<Cell> cells;      // by loss limit, then goal (the chart's rows)
  std::vector<std::size_t> frontier;
  std::vector<bool> on_frontier;
  unsigned threads = 1;
  double seconds = 0;

  Money money(const Choice& c) const { return {balance, goals[c.goal], losses[c.loss]}; }
  // Usable once pick_best has sized cells. With 6 goals, goal 1 and loss limit 2 give 2 * 6 + 1 =
  // 13.
  Cell& cell(std::size_t goal, std::size_t loss) { return cells[loss * goals.size() + goal]; }
};

// Gives each row a seed that depends on the run's seed and the row alone, not on the thread. The
// arithmetic wraps at 64 bits. The multipliers are odd and the shifts can be undone, so two rows
// of one plan do not get the same seed.
std::uint64_t choice_seed(std::uint64_t seed, std::size_t row) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (row + 1);  // splitmix64
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void work_out(Plan& plan, const HostOptions& options, std::optional<unsigned> jobs) {
  for (std::size_t g = 0; g < plan.goals.size(); ++g)
    for (std::size_t l = 0; l < plan.losses.size(); ++l)
      for (std::size_t b = 0; b < plan.bases.size(); ++b) {
        // The braces fill the members by position, so a member added to Choice or moved within it
        // must be matched here.
        Choice c{g, l, b, {}, {}, {}, {}, {}, {}};
        c.skipped = skip_reason(plan.bases[b], plan.money(c));
        plan.choices.push_back(c);
      }
  // Holds positions in plan.choices, so the threads get work only for choices that are played.
  // From here on choices must not grow: each row keeps a reference to its own element and writes
  // its results there without a lock.
  std::vector<std::size_t> played;
  for (std::size_t i = 0; i < plan.choices.size(); ++i)
    if (plan.choices[i].played()) played.push_back(i);
  HostOptions seeded = with_seed(options);
  Session home(seeded);
  orbisk::Plugin& home_plugin = home.load("Drovik");
  plan.threads = row_threads(seeded, jobs, played.size());
  ProgressLine progress;
  progress.start(fmt::format("working out the plan on {} thread{}", plan.threads, plan.threads == 1 ? "" : "s"),
                 played.size(), "choices");
  auto start = Clock::now();
  work_rows(home, home_plugin, played.size(), plan.threads, [&](std::size_t k, Session& s, orbisk::Plugin& p) {
    Choice& c = plan.choices[played[k]];
    Money m = plan.money(c);
    const Value& base = plan.bases[c.base];
    try {
      c.exact = exact_analysis(p, base, m);
    } catch (const orbisk::Error& e) {
      if (e.kind() != orbisk::ErrorKind::kInvalidValue) throw;  // a refusal falls back to sampling; others fail
      c.not_exact = e.what();
      // The restart must come right before the sampling, because the wheel's state otherwise
      // depends on which rows this thread had before. The seed is taken from the position in the
      // whole grid, played[k], rather than from k, so skipping other choices does not change it.
      s.host().restart_wheel(choice_seed(*seeded.seed, played[k]));
      c.sampled = sampled_percentage(s.host(), p, base, m, true);
    }
    // Runs for sampled choices too, so a choice can have an exact figure as it plays while its
    // model figure is sampled.
    LiveBeside live = live_beside(p, base, m);
    c.live = live.figures;
    c.live_not = live.why_not;
  }, &progress);
  plan.seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

// The best base unit of every goal and loss limit and its runner-up, by
// success (the first in the host's order among equals).
void pick_best(Plan& plan) {
  plan.cells.assign(plan.goals.size() * plan.losses.size(), Cell{});
  for (std::size_t i = 0; i < plan.choices.size(); ++i) {
    const Choice& c = plan.choices[i];
    if (!c.played()) continue;
    Cell& cell = plan.cell(c.goal, c.loss);
    // An empty place is beaten by anything, and an equal success does not beat. With successes 60,
    // 62 and 61, the 60 comes first, the 62 takes its place and pushes it down to runner-up, and
    // the 61 then replaces the 60 as runner-up. A second 62 would become runner-up, leaving the
    // first as best.
    auto beats = [&](std::optional<std::size_t> other) { return !other || c.success() > plan.choices[*other].success(); };
    if (beats(cell.best)) {
      cell.runner_up = cell.best;
      cell.best = i;
    } else if (beats(cell.runner_up)) {
      cell.runner_up = i;
    }
  }
  for (Cell& cell : plan.cells) {
    if (!cell.best || !cell.runner_up) continue;
    const Choice &a = plan.choices[*cell.best], &b = plan.choices[*cell.runner_up];
    cell.within_noise = within_sampling_noise(a.success(), a.runs(), b.success(), b.runs());
  }
}

void mark_frontier(Plan& plan) {
  std::vector<std::pair<double, double>> points;
  // Runs parallel to points and leads back to the choices, since frontier() answers with positions
  // in points. If choice 0 was sampled and choices 1 and 2 are exact, of_point is {1, 2}, and an
  // answer of 1 marks choice 2.
  std::vector<std::size_t> of_point;
  for (std::size_t i = 0; i < plan.choices.size(); ++i) {
    if (std::optional<double> loss = plan.choices[i].average_loss(); loss && plan.choices[i].plays_spins()) {
      points.emplace_back(plan.choices[i].success(), *loss);
      of_point.push_back(i);
    }
  }
  // Sized for every choice even when there are no points, because choice_json looks up any
  // position in it.
  plan.on_frontier.assign(plan.choices.size(), false);
  for (std::size_t k : frontier(points)) {
    plan.frontier.push_back(of_point[k]);
    plan.on_frontier[of_point[k]] = true;
  }
  // Needs the best of each cell, so pick_best must have run before. A frontier choice that is not
  // the best of its cell leaves the cell unmarked.
  for (Cell& cell : plan.cells) cell.on_frontier = cell.best && plan.on_frontier[*cell.best];
}

std::string worst_loss_text(const Plan& plan, const Choice& c) {
  if (!c.exact || c.exact->final_balance.empty()) return "-";
  // Takes the first entry of final_balance as the lowest balance a run can end with: from 100 down
  // to 60 gives 40.00. If even that entry lies above the starting balance, the worst loss is 0
  // rather than a negative number.
  return fmt::format("{:.2f}", std::max(0.0, plan.balance.get<double>() - c.exact->final_balance.front().first));
}

std::string choice_name(const Plan& plan, const Choice& c) {
  return fmt::format("goal {}, loss limit {}, base unit {}", json(plan.goals[c.goal]), json(plan.losses[c.loss]),
                     json(plan.bases[c.base]));
}

void print_table(const Plan& plan) {
  print("{:>10} {:>10} {:>9} {:>9} {:>11} {:>9} {:>10} {:>8}  {}\n", "goal", "loss limit", "base unit", "success",
        "as it plays", "avg loss", "worst loss", "spins", "at the table");
  for (std::size_t l = 0; l < plan.losses.size(); ++l)
    for (std::size_t g = 0; g < plan.goals.size(); ++g) {
      const Cell& cell = plan.cells[l * plan.goals.size() + g];
      std::string head = fmt::format("{:>10} {:>10}", json(plan.goals[g]), json(plan.losses[l]));
      if (!cell.best) {
        print("{} {:>9} none played: every base unit is above the goal, the balance or the loss limit\n", head, "-");
        continue;
      }
      const Choice& c = plan.choices[*cell.best];
      std::optional<double> avg = c.average_loss();
      std::string line = fmt::format("{} {:>9} {:>9} {:>11} {:>9} {:>10} {:>8.2f}  {}", head, json(plan.bases[c.base]),
                                     percent_text(c.success()), c.live ? percent_text(c.live->percentage) : "-",
                                     avg ? fmt::format("{:.2f}", *avg) : "-",
                                     worst_loss_text(plan, c), c.spins(), table_time_text(c.spins()));
      std::vector<std::string> marks;
      if (c.sampled) marks.push_back("sampled");
      if (cell.on_frontier) marks.push_back("frontier");
      if (cell.within_noise) marks.push_back("~ " + json(plan.bases[plan.choices[*cell.runner_up].base]));
      // The first mark brings the arrow and later ones a comma: a sampled row with runner-up 0.2
      // in the noise ends in "  <- sampled, ~ 0.2".
      for (std::size_t i = 0; i < marks.size(); ++i) line += (i == 0 ? "  <- " : ", ") + marks[i];
      print("{}\n", line);
    }
}

void print_notes(const Plan& plan, const HostOptions& options) {
  print("\nthe frontier, choices no other beats on both success and average loss (of those that play):\n");
  if (plan.frontier.empty()) print("  none: no choice was worked out exactly\n");
  for (std::size_t i : plan.frontier) {
    const Choice& c = plan.choices[i];
    // Dereferencing average_loss() holds here because mark_frontier admits only choices that have
    // one.
    print("  {}: success {}, average loss {:.2f}\n", choice_name(plan, c), percent_text(c.success()), *c.average_loss());
  }
  bool heading = false;
  auto note = [&heading](const std::string& text) {
    if (!heading) print("\nnotes:\n");
    heading = true;
    print("  {}\n", text);
  };
  for (const Cell& cell : plan.cells) {
    if (!cell.within_noise) continue;
    const Choice &a = plan.choices[*cell.best], &b = plan.choices[*cell.runner_up];
    note(fmt::format("goal {}, loss limit {}: {} ({}) and {} ({}) are within the sampling noise; either may be the "
                     "better",
                     json(plan.goals[a.goal]), json(plan.losses[a.loss]), json(plan.bases[a.base]),
                     percent_text(a.success()), json(plan.bases[b.base]), percent_text(b.success())));
  }
  for (const Cell& cell : plan.cells) {
    if (!cell.best) continue;
    const Choice& c = plan.choices[*cell.best];
    // The last field is the table_limit figure of the exact split, or -1 when there is none to
    // give, as for a sampled choice.
    RunsSeen seen{c.success(), c.spins(), c.sampled.has_value(), c.exact && c.exact->split ? c.exact->split->table_limit : -1};
    std::string why = certain_reason(plan.bases[c.base], plan.money(c), options.limits, seen);
    if (!why.empty()) note(fmt::format("{}: {}: {}", choice_name(plan, c), percent_text(c.success()), why));
  }
  std::size_t sampled = 0, exact = 0, live_missing = 0;
  // The conditional selects which counter to add to. A skipped choice selects sampled but adds 0,
  // so the two counters together give the number of choices played.
  for (const Choice& c : plan.choices) (c.exact ? exact : sampled) += c.played() ? 1 : 0;
  for (const Choice& c : plan.choices) live_missing += c.played() && !c.live ? 1 : 0;
  note("as it plays: the success of the live run of Drovik_Strategy (KEX style), worked out exactly for a fair "
       "wheel; the other figures are the simulator's model");
  if (live_missing > 0)
    note(fmt::format("{} choices have no exact figure as it plays (\"-\"): too large to work out beside the model "
                     "(orbisk-sim exact --live, or percentage --live to sample one)",
                     live_missing));
  if (sampled > 0)
    note(fmt::format("{} choices are too large to work out exactly and were sampled (10,000 runs each, their average "
                     "and worst loss not known); they stay off the frontier",
                     sampled));
  print("\n{} choices worked out, {} exactly for a fair wheel and {} sampled, on {} thread{} in {:.1f} s\n",
        exact + sampled, exact, sampled, plan.threads, plan.threads == 1 ? "" : "s", plan.seconds);
}

Value choice_json(const Plan& plan, std::size_t i) {
  const Choice& c = plan.choices[i];
  Value v = {{"goal", plan.goals[c.goal]}, {"max_loss", plan.losses[c.loss]}, {"base_unit", plan.bases[c.base]}};
  // A skipped choice ends here with only its three amounts and the reason, so a reader of the JSON
  // has to look at "played" before asking for figures.
  if (!c.played()) {
    v["played"] = false;
    v["not_played"] = c.skipped;
    return v;
  }
  v["played"] = true;
  v["method"] = c.exact ? "exact" : "sampled";
  v["success"] = c.success();
  if (c.sampled) {
    v["interval"] = Value::array({c.sampled->interval.low, c.sampled->interval.high});
    v["not_exact"] = c.not_exact;
  }
  if (c.exact) v["error_bound"] = c.exact->error_bound;
  // The key is present for each played choice, with an empty value when there is no live figure;
  // "as_it_plays_not" then carries the reason.
  v["as_it_plays"] = c.live ? Value(c.live->percentage) : Value();
  if (c.live) v["as_it_plays_error_bound"] = c.live->error_bound;
  if (!c.live) v["as_it_plays_not"] = c.live_not;
  std::optional<double> avg = c.average_loss();
  v["average_loss"] = avg ? Value(*avg) : Value();
  v["worst_loss"] = c.exact && !c.exact->final_balance.empty()
                        ? Value(std::max(0.0, plan.balance.get<double>() - c.exact->final_balance.front().first))
                        : Value();
  v["spins"] = c.spins();
  v["table_seconds"] = c.spins() * (Table::kBettingSeconds + Table::kSpinSeconds);
  v["frontier"] = plan.on_frontier[i];
  return v;
}

// Cells and frontier hold whole copies of their choices rather than positions, so one choice can
// appear several times. The choices list has them all, skipped ones included. mark_frontier must
// have run, as choice_json reads its marks.
Value plan_json(const Plan& plan) {
  Value cells = Value::array(), front = Value::array(), choices = Value::array();
  for (std::size_t l = 0; l < plan.losses.size(); ++l)
    for (std::size_t g = 0; g < plan.goals.size(); ++g) {
      const Cell& cell = plan.cells[l * plan.goals.size() + g];
      cells.push_back({{"goal", plan.goals[g]},
                       {"max_loss", plan.losses[l]},
                       {"best", cell.best ? choice_json(plan, *cell.best) : Value()},
                       {"runner_up", cell.runner_up ? choice_json(plan, *cell.runner_up) : Value()},
                       {"within_noise", cell.within_noise},
                       {"frontier", cell.on_frontier}});
    }
  for (std::size_t i : plan.frontier) front.push_back(choice_json(plan, i));
  for (std::size_t i = 0; i < plan.choices.size(); ++i) choices.push_back(choice_json(plan, i));
  return {{"balance", plan.balance}, {"goals", plan.goals},   {"max_losses", plan.losses}, {"base_units", plan.bases},
          {"cells", cells},          {"frontier", front},     {"choices", choices}};
}

PlanGrid chart_grid(const Plan& plan) {
  PlanGrid grid;
  double balance = plan.balance.get<double>();
  // Adds the share of the balance: a goal of 10 from 200 reads "10 (5 %)". A balance of 0 leaves
  // the share out, which avoids dividing by it.
  auto heading = [balance](const Value& v) {
    return balance > 0 ? fmt::format("{} ({:.0f} %)", json(v), 100 * v.get<double>() / balance) : json(v);
  };
  for (const Value& g : plan.goals) grid.goals.push_back(heading(g));
  for (const Value& l : plan.losses) grid.loss_limits.push_back(heading(l));
  for (const Cell& cell : plan.cells) {
    PlanCell out;
    if (cell.best) {
      const Choice& c = plan.choices[*cell.best];
      out = {json(plan.bases[c.base]), c.success(), c.sampled.has_value(), cell.within_noise, cell.on_frontier};
    }
    grid.cells.push_back(out);
  }
  for (std::size_t i = 0; i < plan.choices.size(); ++i) {
    const Choice& c = plan.choices[i];
    // The same two conditions as in mark_frontier, so the points drawn are the ones the frontier
    // was chosen from.
    if (std::optional<double> avg = c.average_loss(); avg && c.plays_spins())
      grid.points.push_back({fmt::format("{}: {}/{}", json(plan.bases[c.base]), json(plan.goals[c.goal]),
                                         json(plan.losses[c.loss])),
                             c.success(), *avg, plan.on_frontier[i]});
  }
  return grid;
}

std::filesystem::path write_plan_chart(const HostOptions& options, const Plan& plan) {
  // The name holds the balance alone, so plans for one balance with different goals or loss limits
  // go to the same path.
  std::filesystem::path chart = options.data_dir / "charts" / fmt::format("plan-{}.svg", json(plan.balance));
  std::string subtitle = fmt::format("balance {}; the best of {} base units for each goal and loss limit, exact for a "
                                     "fair wheel unless sampled",
                                     json(plan.balance), plan.bases.size());
  write_atomically(chart, plan_chart_svg("Which goal and loss limit to choose", subtitle, chart_grid(plan)));
  return chart;
}

// What the command line asked for. A list left unset takes the default shares of the balance,
// while one that was given but is empty is kept as empty and refused when the plan is run.
struct PlanRequest {
  std::string balance;
  std::optional<std::vector<Value>> goals, losses;
  bool chart = false, json = false;
  std::optional<unsigned> jobs;
};

const char* kPlanFooter =
    "Columns (one row per goal and loss limit, the best base unit of the host's --base-units):\n"
    "  success       the share of runs that reach the goal: exact for a fair wheel, or sampled over\n"
    "                10,000 runs where it is too large to work out (marked \"sampled\")\n"
    "  avg loss      what a run loses on average (its average profit below 0)\n"
    "  worst loss    the most a run can lose\n"
    "  spins         the average spins of a run, and what they take at the table (a spin every 20 s)\n"
    "Marks: \"frontier\": no other choice (of any goal, loss limit and base unit) has more success and less\n"
    "average loss; \"~ 0.2\": the runner-up 0.2 lies within the sampling noise, either may be the better.\n"
    "Defaults: goals of 5 %, 10 %, 20 %, 30 %, 40 % and 50 % of the balance, loss limits of 25 %, 50 %,\n"
    "75 % and 100 % of it. The choices are worked out on several threads at once (--jobs).\n"
    "Chart (--chart): DATA_DIR/charts/plan-BALANCE.svg, a heat map of the grid and the frontier.";

}  // namespace

void add_plan_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("plan", "Which goal, loss limit and base unit to choose for a balance: a grid of them all");
  auto request = std::make_shared<PlanRequest>();
  cmd->add_option("BALANCE", request->balance, "The starting balance")->required();
  add_number_list(*cmd, "--goals", [request](const std::vector<Value>& v) { request->goals = v; },
                  "The profit goals to try (default: 5 % to 50 % of the balance)", number_item())
      ->type_name("LIST");
  add_number_list(*cmd, "--max-losses", [request](const std::vector<Value>& v) { request->losses = v; },
                  "The loss limits to try (default: 25 % to 100 % of the balance)", number_item())
      ->type_name("LIST");
  cmd->add_flag("--chart", request->chart, "Also draw the grid as a heat map and the frontier, to DATA_DIR/charts/plan-BALANCE.svg");
  cmd->add_flag("--json", request->json, "Print the whole plan as one JSON object instead of the table");
  add_jobs_option(cmd, request->jobs);
  cmd->footer(kPlanFooter);
  cmd->callback([&options, &runner, request] {
    Value balance = number_argument(request->balance, "BALANCE");
    PlanRequest r = *request;
    // Takes a copy of the request, made once parsing had filled it, but refers to options, which
    // must still exist when runner is called.
    runner = [&options, r, balance] {
      Plan plan;
      plan.balance = balance;
      // A player's first tries: goals of 5 % to 50 % of the balance, loss
      // limits of a quarter of it to all of it.
      plan.goals = r.goals ? *r.goals : shares_of(balance, {0.05, 0.1, 0.2, 0.3, 0.4, 0.5});
      plan.losses = r.losses ? *r.losses : shares_of(balance, {0.25, 0.5, 0.75, 1.0});
      plan.bases.assign(options.base_units.begin(), options.base_units.end());
      // Tested before work_out, so that an empty list is reported without opening a session. One
      // empty list is enough to leave the grid without choices.
      if (plan.goals.empty() || plan.losses.empty() || plan.bases.empty())
        throw orbisk::Error::invalid_value(fmt::format(
            "plan: there is nothing to work out: {} goals, {} loss limits and {} base units (--goals, --max-losses, "
            "--base-units)",
            plan.goals.size(), plan.losses.size(), plan.bases.size()));
      // The order matters: pick_best compares the successes that work_out fills in, and
      // mark_frontier marks the cells that pick_best creates. The chart, the JSON and the tables
      // read the result of all three.
      work_out(plan, options, r.jobs);
      pick_best(plan);
      mark_frontier(plan);
      std::optional<std::filesystem::path> chart;
      if (r.chart) chart = write_plan_chart(options, plan);
      // The chart is written before this, so its path can go into the object. Returning here keeps
      // the table and notes out of the JSON output.
      if (r.json) {
        Value out = plan_json(plan);
        if (chart) out["chart"] = chart->string();
        print("{}\n", out.dump());
        return 0;
      }
      print("plan for a balance of {}: the best base unit for each goal and loss limit\n\n", json(balance));
      print_table(plan);
      print_notes(plan, options);
      if (chart) print("chart: {}\n", chart->string());
      return 0;
    };
  });
}

}  // namespace orbisk_sim
