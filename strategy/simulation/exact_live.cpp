#include "simulation/exact_live.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arithmetic/stakes.h"
#include "host/live_host.h"
#include "live_run/run_end.h"
#include "live_run/run_setup.h"
#include "live_run/spin_loop.h"
#include "orbisk/error.h"
#include "settings/resolution.h"
#include "simulation/exact_tally.h"
#include "simulation/simulator.h"
#include "simulation/spin_step.h"

namespace drovik {
namespace {

// The host a class's spin is played through: the betting window is always
// open, the wheel gives the result it is told, each chip request is
// answered with one chip of the amount, and nothing is recorded. A run of
// the KEX style asks nothing of the random source, the reports or the
// graph; asking would be a fault here.
class ScriptedTable : public LiveHost {
 public:
  explicit ScriptedTable(const TableLimits& limits) : limits_(limits) {}
  void set_result(int outcome) { result_ = outcome; }

  TableLimits max_bets(const Value&, const Value&) override { return limits_; }
  bool is_light(const Value&, const Value&) override { return false; }
  void mute(const Value&, const Value&) override {}
  void speak_message() override {}
  bool can_I_bet(const Value&, const Value&) override { return true; }
  bool bet_time_closed(const Value&, const Value&) override { return true; }
  Value result_check(const Value&, const Value&, const Value&) override { return result_; }
  void click_at(const Value&, const Value&) override {}
  Value find_best_combination(const Value&, const Value&, const Value&, const Value& amount, const Value&) override {
    return Value::array({Value::array({amount, 1})});
  }
  void click_at_base_unit(const Value&, const Value&, const Value&, const Value&, const Value&, const Value&,
                          const Value&) override {}
  void click_on_twelve(const Value&, const Value&, const Value&) override {}
  void click_on_number(const Value&, const Value&, const Value&) override {}
  void click_at_repeat(const Value&, const Value&, const Value&, const Value&) override {}
  void click_at_double(const Value&, const Value&, const Value&, const Value&) override {}

  std::unique_ptr<LiveGraph> make_live_graph(const Value&, const Value&, const Value&, const Value&) override {
    unexpected("make_live_graph");
  }
  Value format_time(const Value&) override { unexpected("format_time"); }
  void save_balance(const Value&) override { unexpected("save_balance"); }
  void save_data(const Value&) override { unexpected("save_data"); }
  void send_email(const Value&, const Value&) override { unexpected("send_email"); }

  Value screen_size() override { return Value::array({1920, 1080}); }
  double now() override { return 0.0; }
  void sleep(double) override {}
  Date today() override { return {}; }
  std::uint64_t random_below(std::uint64_t) override { unexpected("random_below"); }

 private:
  [[noreturn]] static void unexpected(const char* what) {
    throw std::logic_error(std::string("the live chain's spin asked for ") + what);
  }
  TableLimits limits_;
  Value result_ = 0;
};

// An amount as whole cents. Every amount of a live run is rounded to cents
// (round2), so that its double is the one nearest a whole number of cents.
std::int64_t cents_of(Number x) {
  const double scaled = x.real() * 100.0;
  if (!(std::fabs(scaled) < 0x1p52)) throw std::logic_error("an amount of the live run is beyond the cents");
  const auto cents = static_cast<std::int64_t>(std::llround(scaled));
  if (round2(Number(static_cast<double>(cents) / 100.0)).real() != x.real())
    throw std::logic_error("an amount of the live run is not a whole number of cents");
  return cents;
}

// A sum the run rounds to cents only as it books it (what a layout
// returns), in the cents it books.
std::int64_t nearest_cents(Number x) { return static_cast<std::int64_t>(std::llround(x.real() * 100.0)); }

// `cents` as an amount of the kind of `like`: a whole number stays whole
// where it can.
Number money(std::int64_t cents, Number like) {
  if (like.is_whole() && cents % 100 == 0) return Number(cents / 100);
  return round2(Number(static_cast<double>(cents) / 100.0));
}

// The state at balance `cents`, everything else as in `s`; the high mark
// moves with the balance.
SpinState at_balance(const SpinState& s, std::int64_t cents) {
  SpinState t = s;
  const std::int64_t offset = cents_of(s.initial_balance_1) - cents_of(s.balance);
  t.balance = money(cents, s.balance);
  t.initial_balance_1 = money(cents + offset, s.initial_balance_1);
  return t;
}

// What of a state the next spins read, with the high mark relative to the
// balance: the class key. The balance curve and the spin count are reports
// only; the layout is read only while the repeat control will place it
// again (a fresh placement replaces it).
std::vector<std::int64_t> class_key(const SpinState& s) {
  std::vector<std::int64_t> key = {
      cents_of(s.initial_balance_1) - cents_of(s.balance),
      cents_of(s.bet_straight_up),
      cents_of(s.bet_dozen),
      cents_of(s.bet_amount),
      s.losses,
      (s.repeat ? 1 : 0) | (s.double_bets ? 2 : 0) | (s.add_two_numbers ? 4 : 0) | (s.conservative ? 8 : 0)};
  for (const Value& n : s.straight_up_numbers) key.push_back(whole_between(n, 0, 36).value_or(-1));
  key.push_back(-2);
  if (s.repeat) {
    for (int d = 1; d <= TableLayout::kDozens; ++d) key.push_back(cents_of(s.layout.dozen(d)));
    for (int n = 0; n < TableLayout::kNumbers; ++n) key.push_back(cents_of(s.layout.number(n)));
  }
  return key;
}

// A spin's outcomes that do the same: `count` of the 37, leading to class
// `to` with the balance changed by `delta` cents.
struct Edge {
  std::uint32_t to = 0;
  std::uint32_t count = 0;
  std::int64_t delta = 0;
};

struct LiveClass {
  SpinState rep;            // at the anchor balance
  std::int64_t offset = 0;  // high mark - balance, cents
  std::int64_t staked = 0;  // what its spin puts down, cents
  // Balances (cents) where it plays: [low, high]; empty when low > high.
  // From `fits` on the next stake fits above the loss floor; from `won` on
  // the goal is reached; `stakes_fit`: within the table's limits.
  std::int64_t low = 0, high = -1;
  std::int64_t fits = 0, won = 0;
  bool stakes_fit = false;
  std::vector<Edge> edges;
  // The cells: balances first_cell + k * grid, k < cells; index base + k.
  std::int64_t first_cell = 0;
  std::uint64_t cells = 0, base = 0;
  bool reset = false;  // the state right after a reset (or the start)
};

// The smallest cents in [lo, hi] where pred holds, hi + 1 when nowhere;
// pred must be false then true along the range.
template <typename Pred>
std::int64_t first_where(std::int64_t lo, std::int64_t hi, Pred pred) {
  std::int64_t a = lo, b = hi + 1;  // pred false below a, true from b
  while (a < b) {
    const std::int64_t mid = a + (b - a) / 2;
    if (pred(mid))
      b = mid;
    else
      a = mid + 1;
  }
  return a;
}

class LiveChain {
 public:
  LiveChain(const TableLimits& limits, const ExactProgressFn& progress, std::uint64_t max_cells)
      : host_(limits), progress_(progress), max_cells_(max_cells) {}

  ExactResult solve(const orbisk::Value& base_unit, const orbisk::Value& initial_balance, const orbisk::Value& goal,
                    const orbisk::Value& max_loss);

 private:
  std::uint32_t class_of(const SpinState& s);
  void find_where_it_plays(LiveClass& c) const;
  void play_class(std::uint32_t i);
  void lay_out_cells();
  void pass_on(double mass, std::int64_t balance, std::uint32_t cls);
  RunEnd way_out(const LiveClass& c, std::int64_t balance) const;
  void work_high_mark(std::int64_t high_mark);

  ScriptedTable host_;
  ExactProgressFn progress_;
  std::uint64_t max_cells_;
  std::int64_t anchor_ = 0;      // the start's balance, cents
  std::int64_t goal_cents_ = 0;  // initial balance + goal
  std::int64_t floor_cents_ = 0; // initial balance - max loss
  std::int64_t grid_ = 0;        // every balance is anchor_ + k * grid_
  std::vector<LiveClass> classes_;
  std::map<std::vector<std::int64_t>, std::uint32_t> index_;
  // While the classes are found: the gcd of the changes so far (the grid
  // can only become finer) and the spans of the classes that play, which
  // give a count of cells that the finished chain can only exceed.
  std::int64_t grid_so_far_ = 0;
  double spans_ = 0, playing_ = 0;
  void refuse_when_too_large(double cells) const;
  std::vector<double> cells_;
  // What ends where: (way, balance in cents) to its probability, handed to
  // the tally once at the end rather than once per cell.
  std::unordered_map<std::int64_t, CompensatedSum> ends_[3];
  ExactTally tally_;
  CompensatedSum rounding_;  // in units of the roundoff, before the factor
  // Per high mark: the classes in the order they are passed over.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> position_;
  double back_ = 0;  // probability passed back within the high mark under way
  std::int64_t current_mark_ = 0;
  std::uint32_t current_pos_ = 0;
};

std::uint32_t LiveChain::class_of(const SpinState& s) {
  std::vector<std::int64_t> key = class_key(s);
  auto found = index_.find(key);
  if (found != index_.end()) return found->second;
  if (classes_.size() >= kMaxLiveClasses)
    throw orbisk::Error::invalid_value("the exact odds of the live run need more than " +
                                       std::to_string(kMaxLiveClasses) +
                                       " kinds of state; sampled live runs (Drovik_Strategy) estimate them instead");
  auto i = static_cast<std::uint32_t>(classes_.size());
  LiveClass c;
  c.rep = at_balance(s, anchor_);
  c.rep.spins = Value::array();
  c.rep.balances = Value::array();
  if (!c.rep.repeat) c.rep.layout = TableLayout();
  c.offset = key[0];
  c.reset = c.offset == 0 && s.losses == 0 && !s.repeat && !s.conservative;
  find_where_it_plays(c);
  if (c.low <= c.high) {
    spans_ += static_cast<double>(c.high - c.low);
    playing_ += 1;
  }
  classes_.push_back(std::move(c));
  index_.emplace(std::move(key), i);
  return i;
}

// The tests of record at a balance, by bisection: loop_continues with the
// table limits lifted gives where the loss floor lets a spin be played,
// run_outcome where the goal is reached, and loop_continues itself whether
// the stakes are within the table's limits. Only balances that a high mark
// from the initial balance up to the goal allows are kept.
void LiveChain::find_where_it_plays(LiveClass& c) const {
  SpinState probe = c.rep;
  auto at = [&](std::int64_t cents) {
    probe.balance = money(cents, c.rep.balance);
    return &probe;
  };
  const std::int64_t lo = floor_cents_ - 1, hi = goal_cents_;
  c.won = first_where(lo, hi, [&](std::int64_t b) { return run_outcome(*at(b)) == "Won"; });
  SpinState lifted = c.rep;
  lifted.max_straight_up = lifted.max_dozen = Number(INFINITY);
  c.fits = first_where(lo, c.won - 1, [&](std::int64_t b) {
    lifted.balance = money(b, c.rep.balance);
    return loop_continues(lifted);
  });
  c.stakes_fit = c.fits < c.won && loop_continues(*at(c.won - 1));
  c.low = std::max(c.fits, anchor_ - c.offset);
  c.high = c.stakes_fit ? std::min(c.won - 1, goal_cents_ - 1 - c.offset) : c.low - 1;
}

// The spin of class i, once per group of outcomes that do the same.
void LiveChain::play_class(std::uint32_t i) {
  SpinState placed = classes_[i].rep;
  host_.set_result(0);
  place_bets(host_, placed);
  classes_[i].staked = cents_of(placed.layout.total());
  struct Group {
    bool wins;
    std::int64_t returned;
    int outcome;
    std::uint32_t count;
  };
  std::vector<Group> groups;
  for (int outcome = 0; outcome <= 36; ++outcome) {
    const Value result(outcome);
    const bool wins = spin_wins(placed, result);
    const std::int64_t returned = nearest_cents(placed.layout.returned_for(result));
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const Group& x) { return x.wins == wins && x.returned == returned; });
    if (g == groups.end())
      groups.push_back({wins, returned, outcome, 1});
    else
      ++g->count;
  }
  std::vector<Edge> edges;
  if (grid_so_far_ > 0) refuse_when_too_large(spans_ / static_cast<double>(grid_so_far_) + playing_);
  for (const Group& g : groups) {
    SpinState settled = placed;
    settled.spin += 1;
    host_.set_result(g.outcome);
    settle_spin(host_, settled, Value(g.outcome));
    const std::int64_t delta = cents_of(settled.balance) - anchor_;
    grid_so_far_ = std::gcd(grid_so_far_, delta);
    const std::uint32_t to = class_of(settled);
    edges.push_back({to, g.count, delta});
  }
  classes_[i].edges = std::move(edges);
}

// The grid of balances and the cells of every class that plays.
void LiveChain::lay_out_cells() {
  std::int64_t grid = 0;
  for (const LiveClass& c : classes_) {
    grid = std::gcd(grid, c.offset);
    for (const Edge& e : c.edges) grid = std::gcd(grid, e.delta);
  }
  grid_ = grid == 0 ? 1 : grid;
  std::uint64_t total = 0;
  for (LiveClass& c : classes_) {
    if (c.low > c.high) continue;
    // The first balance on the grid at or above low.
    const std::int64_t k = (c.low - anchor_ + (c.low >= anchor_ ? grid_ - 1 : 0)) / grid_;
    c.first_cell = anchor_ + k * grid_;
    if (c.first_cell < c.low) c.first_cell += grid_;
    if (c.first_cell > c.high) continue;
    c.cells = static_cast<std::uint64_t>((c.high - c.first_cell) / grid_) + 1;
    c.base = total;
    total += c.cells;
  }
  refuse_when_too_large(static_cast<double>(total));
  cells_.assign(total, 0.0);
}

void LiveChain::refuse_when_too_large(double cells) const {
  if (cells <= static_cast<double>(max_cells_)) return;
  throw orbisk::Error::invalid_value("the exact odds of the live run need about " +
                                     std::to_string(static_cast<std::uint64_t>(cells)) +
                                     " states, more than the limit of " + std::to_string(max_cells_) +
                                     "; sampled live runs (Drovik_Strategy) estimate them instead");
}

// How a run in class c ends at `balance`, where it does not play: the
// goal, else the loss limit when the next stake does not fit above the
// floor, else a table limit.
RunEnd LiveChain::way_out(const LiveClass& c, std::int64_t balance) const {
  if (balance >= c.won) return RunEnd::kGoal;
  if (balance < c.fits) return RunEnd::kLossLimit;
  if (c.stakes_fit) throw std::logic_error("the live chain left a balance where the run plays");
  return RunEnd::kTableLimit;
}

void LiveChain::pass_on(double mass, std::int64_t balance, std::uint32_t cls) {
  const LiveClass& c = classes_[cls];
  const bool in_cells = c.cells > 0 && balance >= c.first_cell && balance <= c.high;
  if (!in_cells) {
    ends_[static_cast<int>(way_out(c, balance))][balance].add(mass);
    return;
  }
  double& cell = cells_[c.base + static_cast<std::uint64_t>((balance - c.first_cell) / grid_)];
  cell += mass;
  rounding_.add(cell);
  const std::int64_t mark = balance + c.offset;
  if (mark < current_mark_) throw std::logic_error("the live chain's high mark fell");
  if (mark == current_mark_ && position_[cls] <= current_pos_) back_ += mass;
}

void LiveChain::work_high_mark(std::int64_t mark) {
  current_mark_ = mark;
  double entered = -1;
  for (int sweep = 0; sweep < 100000; ++sweep) {
    back_ = 0;
    double moved = 0;
    for (std::uint32_t pos = 0; pos < order_.size(); ++pos) {
      const std::uint32_t cls = order_[pos];
      const LiveClass& c = classes_[cls];
      const std::int64_t balance = mark - c.offset;
      if (c.cells == 0 || balance < c.first_cell || balance > c.high) continue;
      double& cell = cells_[c.base + static_cast<std::uint64_t>((balance - c.first_cell) / grid_)];
      const double mass = cell;
      if (mass == 0) continue;
      cell = 0;
      current_pos_ = pos;
      moved += mass;
      tally_.spin(mass, mass * static_cast<double>(c.staked) / 100.0);
      rounding_.add(4 * mass);
      for (const Edge& e : c.edges) pass_on(mass * (static_cast<double>(e.count) / 37.0), balance + e.delta, e.to);
    }
    if (entered < 0) entered = moved;
    if (!(back_ > 1e-16 * entered)) return;
  }
}

ExactResult LiveChain::solve(const orbisk::Value& base_unit, const orbisk::Value& initial_balance,
                             const orbisk::Value& goal, const orbisk::Value& max_loss) {
  RunArguments args{Value(""),       Value(""), Value(""),      base_unit,       initial_balance,   goal,
                    max_loss,        kex_settings(), Value(""), Value(1), Value(false)};
  const SpinState start = set_up_run(host_, args);
  require_stakes_that_count(start.base_unit.real());
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(start.base_unit.real(), start.initial_balance.real(), start.goal.real(), start.max_loss.real(), *p);
  anchor_ = cents_of(start.balance);
  goal_cents_ = cents_of(start.initial_balance) + cents_of(start.goal);
  floor_cents_ = cents_of(start.initial_balance) - cents_of(start.max_loss);
  const std::uint32_t first = class_of(start);
  for (std::uint32_t i = 0; i < classes_.size(); ++i)
    if (classes_[i].low <= classes_[i].high) play_class(i);
  lay_out_cells();

  // Within one high mark: the classes by losses, then as they were found.
  std::vector<std::uint32_t> playing;
  for (std::uint32_t i = 0; i < classes_.size(); ++i)
    if (classes_[i].cells > 0) playing.push_back(i);
  std::stable_sort(playing.begin(), playing.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return classes_[a].rep.losses < classes_[b].rep.losses; });
  order_ = playing;
  position_.assign(classes_.size(), 0);
  for (std::uint32_t pos = 0; pos < order_.size(); ++pos) position_[order_[pos]] = pos;

  std::uint64_t resets = 0, states = cells_.size();
  for (const LiveClass& c : classes_)
    if (c.reset) resets += c.cells;
  current_mark_ = anchor_;
  current_pos_ = 0;
  pass_on(1.0, anchor_, first);
  const std::int64_t marks = (goal_cents_ - anchor_ + grid_ - 1) / grid_;
  // Progress: the high marks passed over, of all of them.
  ExactProgress shown{states, static_cast<std::uint64_t>(marks), 0, 0, 0};
  for (std::int64_t k = 0; k < marks; ++k) {
    work_high_mark(anchor_ + k * grid_);
    if (progress_ && k % 64 == 0) {
      shown.rounds_done = static_cast<std::uint64_t>(k);
      progress_(shown);
    }
  }
  for (int way = 0; way < 3; ++way)
    for (const auto& [balance, mass] : ends_[way])
      tally_.end(static_cast<RunEnd>(way), static_cast<double>(balance) / 100.0, mass.value());
  CompensatedSum open;
  for (double m : cells_) open.add(m);
  const double rounding = 2 * kUnitRoundoff * rounding_.value();
  ExactResult r = tally_.finish(*p, open.value(), rounding, states, resets);
  if (progress_) {
    shown.rounds_done = static_cast<std::uint64_t>(marks);
    shown.settled = 1 - open.value();
    progress_(shown);
  }
  return r;
}

}  // namespace

ExactResult exact_live_success(const orbisk::Value& base_unit, const orbisk::Value& initial_balance,
                               const orbisk::Value& goal, const orbisk::Value& max_loss, const TableLimits& limits,
                               const ExactProgressFn& progress, std::uint64_t max_cells) {
  LiveChain chain(limits, progress, max_cells);
  return chain.solve(base_unit, initial_balance, goal, max_loss);
}

ExactResult exact_live_percentage(TableLimitsSource& host, const orbisk::Value& base_unit,
                                  const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                  const orbisk::Value& max_loss, const ExactProgressFn& progress) {
  SimulationParams p;
  make_sim_params(money_arg(base_unit, "base_unit"), money_arg(initial_balance, "initial_balance"),
                  money_arg(goal, "goal"), money_arg(max_loss, "max_loss"), p);
  const RunLimits table = simulation_table_limits(host, p);
  // The live run reads elements 0 and 5 of max_bets.
  TableLimits limits;
  limits.count = 6;
  limits.value[0] = table.straight_up;
  limits.value[5] = table.dozen;
  return exact_live_success(base_unit, initial_balance, goal, max_loss, limits, progress);
}

}  // namespace drovik
