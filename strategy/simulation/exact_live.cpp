#include "simulation/exact_live.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// What a state's next spins read but the balance and the high mark: its
// "kind". The key of the high mark's offset from the balance is apart.
std::vector<std::int64_t> kind_key(const SpinState& s) {
  std::vector<std::int64_t> key = class_key(s);
  key.erase(key.begin());
  return key;
}

std::int64_t offset_of(const SpinState& s) { return cents_of(s.initial_balance_1) - cents_of(s.balance); }

// A group of a spin's outcomes that do the same: won or not (spin_wins),
// and what the layout returns for them. Nothing else of a result moves
// the run (settle_spin).
struct Group {
  bool wins = false;
  std::int64_t returned = 0;  // cents
  int outcome = 0;            // one of them
  std::uint32_t count = 0;    // how many of the 37
  std::int64_t delta = 0;     // what the spin does to the balance, cents
  // A lost spin does not read the high mark (settle_lost, next_stake): its
  // kind is the same at every offset, which shifts by -delta.
  std::uint32_t lost_to = 0;
};

// Everything of a kind that does not depend on the high mark: the
// placement (place_layout reads neither the balance nor the high mark but
// to hand them to the host), the groups, and the tests of record.
struct Kind {
  SpinState placed;  // after place_bets, at the anchor balance, high mark at the anchor
  std::int64_t staked = 0;
  // From `fits` on the next stake fits above the loss floor, from `won` on
  // the goal is reached; `stakes_fit`: within the table's limits.
  std::int64_t fits = 0, won = 0;
  bool stakes_fit = false;
  bool reset = false;  // a state right after a reset (or the start)
  std::int64_t losses = 0;
  std::vector<Group> groups;
  bool played = false;  // placed and grouped
};

// A spin's outcomes of one group: `count` of the 37, leading to `to` with
// the balance changed by `delta` cents.
struct Edge {
  std::uint32_t to = 0;
  std::uint32_t count = 0;
  std::int64_t delta = 0;
};

// A kind at one offset of the high mark from the balance.
struct RawClass {
  std::uint32_t kind = 0;
  std::int64_t offset = 0;
  bool explored = false;  // plays at some balance its high mark allows
  std::vector<Edge> edges;
  std::uint32_t block = 0;
};

// Raw classes whose futures are alike at every balance, as one state of
// the chain: the same tests and stake, and for every group the same
// change and again alike classes. Once the cells are laid out, every
// amount of a block (balances, offsets, changes) counts grid steps from the
// anchor; its cells are the balances first..last.
struct Block {
  std::uint32_t rep = 0;  // one of its raw classes
  std::int64_t fits = 0, won = 0, staked = 0;
  bool stakes_fit = false, explored = false, reset = false;
  std::int64_t losses = 0;
  std::int64_t least_offset = 0, most_offset = 0;
  std::vector<Edge> edges;  // to blocks
  std::int64_t first = 0, last = -1;
  std::uint64_t cells = 0, base = 0;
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

struct PairHash {
  std::size_t operator()(const std::pair<std::uint32_t, std::int64_t>& p) const {
    return std::hash<std::int64_t>()(p.second * 1000003 + p.first);
  }
};
struct KeyHash {
  std::size_t operator()(const std::vector<std::int64_t>& v) const {
    std::size_t h = v.size();
    for (std::int64_t x : v) h = h * 1000003u ^ std::hash<std::int64_t>()(x);
    return h;
  }
};

}  // namespace

double live_cells_estimate(double base_unit, double goal, double max_loss) {
  const double steps = (goal + max_loss) / base_unit;
  return 312837.0 * std::pow(steps / 11000.0, 3);
}

namespace {

class LiveChain {
 public:
  LiveChain(const TableLimits& limits, const ExactProgressFn& progress, std::uint64_t max_cells)
      : host_(limits), progress_(progress), max_cells_(max_cells) {}

  ExactResult solve(const orbisk::Value& base_unit, const orbisk::Value& initial_balance, const orbisk::Value& goal,
                    const orbisk::Value& max_loss);

 private:
  std::uint32_t kind_of(const SpinState& s);
  void find_where_it_plays(Kind& k) const;
  void play_kind(std::uint32_t k);
  std::uint32_t class_of(std::uint32_t kind, std::int64_t offset);
  void explore(std::uint32_t raw);
  void merge_alike();
  void lay_out_cells();
  void refuse_when_too_large(double cells) const;
  RunEnd way_out(const Block& b, std::int64_t balance) const;
  void pass_on(double mass, std::int64_t balance, std::uint32_t block);
  void work_key(std::int64_t key);
  void update_active(std::int64_t key, std::size_t& next_start);
  void order_within_a_key();

  ScriptedTable host_;
  ExactProgressFn progress_;
  std::uint64_t max_cells_;
  std::int64_t anchor_ = 0;       // the start's balance, cents
  std::int64_t goal_cents_ = 0;   // initial balance + goal
  std::int64_t floor_cents_ = 0;  // initial balance - max loss
  std::int64_t grid_ = 0;         // every balance is anchor_ + k * grid_
  std::vector<Kind> kinds_;
  std::unordered_map<std::vector<std::int64_t>, std::uint32_t, KeyHash> kind_index_;
  std::vector<RawClass> raw_;
  std::unordered_map<std::pair<std::uint32_t, std::int64_t>, std::uint32_t, PairHash> raw_index_;
  std::vector<Block> blocks_;
  std::vector<double> cells_;
  // What ends where: (way, balance in cents) to its probability, handed to
  // the tally once at the end rather than once per cell.
  // (way, balance step - end_low_) to its probability.
  std::vector<CompensatedSum> ends_[3];
  std::int64_t end_low_ = 0;
  ExactTally tally_;
  CompensatedSum rounding_;  // in units of the roundoff, before the factor
  // The blocks in the order a key passes over them, and each one's place.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> position_;
  std::vector<std::uint32_t> by_start_;  // blocks that play, by their first key
  std::vector<std::uint32_t> active_;    // the blocks of the key under way, in order
  double back_ = 0;  // probability passed back to blocks of the key under way already passed over
  std::int64_t current_key_ = 0;
  std::uint32_t current_pos_ = 0;
};

std::uint32_t LiveChain::kind_of(const SpinState& s) {
  std::vector<std::int64_t> key = kind_key(s);
  auto found = kind_index_.find(key);
  if (found != kind_index_.end()) return found->second;
  auto i = static_cast<std::uint32_t>(kinds_.size());
  Kind k;
  k.placed = at_balance(s, anchor_);
  k.placed.initial_balance_1 = k.placed.balance;
  k.placed.spins = Value::array();
  k.placed.balances = Value::array();
  if (!k.placed.repeat) k.placed.layout = TableLayout();
  k.reset = s.losses == 0 && !s.repeat && !s.conservative;
  k.losses = s.losses;
  find_where_it_plays(k);
  kinds_.push_back(std::move(k));
  kind_index_.emplace(std::move(key), i);
  return i;
}

// The tests of record at a balance, by bisection: loop_continues with the
// table limits lifted gives where the loss floor lets a spin be played,
// run_outcome where the goal is reached, and loop_continues itself whether
// the stakes are within the table's limits.
void LiveChain::find_where_it_plays(Kind& k) const {
  SpinState probe = k.placed;
  auto at = [&](std::int64_t cents) {
    probe.balance = money(cents, k.placed.balance);
    return &probe;
  };
  const std::int64_t lo = floor_cents_ - 1, hi = goal_cents_;
  k.won = first_where(lo, hi, [&](std::int64_t b) { return run_outcome(*at(b)) == "Won"; });
  SpinState lifted = k.placed;
  lifted.max_straight_up = lifted.max_dozen = Number(INFINITY);
  k.fits = first_where(lo, k.won - 1, [&](std::int64_t b) {
    lifted.balance = money(b, k.placed.balance);
    return loop_continues(lifted);
  });
  k.stakes_fit = k.fits < k.won && loop_continues(*at(k.won - 1));
}

// The placement of kind k and its groups of outcomes; the lost ones
// settled once for every offset.
void LiveChain::play_kind(std::uint32_t k) {
  if (kinds_[k].played) return;
  SpinState placed = kinds_[k].placed;
  host_.set_result(0);
  place_bets(host_, placed);
  std::vector<Group> groups;
  for (int outcome = 0; outcome <= 36; ++outcome) {
    const Value result(outcome);
    const bool wins = spin_wins(placed, result);
    const std::int64_t returned = nearest_cents(placed.layout.returned_for(result));
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const Group& x) { return x.wins == wins && x.returned == returned; });
    if (g == groups.end())
      groups.push_back({wins, returned, outcome, 1, 0, 0});
    else
      ++g->count;
  }
  for (Group& g : groups) {
    SpinState settled = placed;
    host_.set_result(g.outcome);
    settle_spin(host_, settled, Value(g.outcome));
    g.delta = cents_of(settled.balance) - anchor_;
    if (!g.wins) g.lost_to = kind_of(settled);
  }
  Kind& kind = kinds_[k];
  kind.staked = cents_of(placed.layout.total());
  kind.placed = std::move(placed);
  kind.groups = std::move(groups);
  kind.played = true;
}

std::uint32_t LiveChain::class_of(std::uint32_t kind, std::int64_t offset) {
  auto found = raw_index_.find({kind, offset});
  if (found != raw_index_.end()) return found->second;
  if (raw_.size() >= kMaxLiveClasses)
    throw orbisk::Error::invalid_value("the exact odds of the live run need more than " +
                                       std::to_string(kMaxLiveClasses) +
                                       " kinds of state; sampled live runs (Drovik_Strategy) estimate them instead");
  auto i = static_cast<std::uint32_t>(raw_.size());
  RawClass c;
  c.kind = kind;
  c.offset = offset;
  const Kind& k = kinds_[kind];
  // A state plays where its tests let it and its high mark lies from the
  // initial balance up to the goal (the high mark never falls, and a reset
  // at the goal ends the run).
  const std::int64_t low = std::max(k.fits, anchor_ - offset), high = std::min(k.won - 1, goal_cents_ - 1 - offset);
  c.explored = k.stakes_fit && low <= high;
  raw_.push_back(c);
  raw_index_.emplace(std::make_pair(kind, offset), i);
  return i;
}

// The spin of a raw class: a won spin settled at its own offset.
void LiveChain::explore(std::uint32_t i) {
  const std::uint32_t k = raw_[i].kind;
  const std::int64_t offset = raw_[i].offset;
  play_kind(k);
  std::vector<Edge> edges;
  for (std::size_t g = 0; g < kinds_[k].groups.size(); ++g) {
    const Group group = kinds_[k].groups[g];
    std::uint32_t to = 0;
    if (!group.wins) {
      to = class_of(group.lost_to, offset - group.delta);
    } else {
      SpinState settled = kinds_[k].placed;
      settled.initial_balance_1 = money(anchor_ + offset, settled.initial_balance_1);
      host_.set_result(group.outcome);
      settle_spin(host_, settled, Value(group.outcome));
      const std::int64_t after = offset_of(settled);
      to = class_of(kind_of(settled), after);
    }
    edges.push_back({to, group.count, group.delta});
  }
  raw_[i].edges = std::move(edges);
}

// Partition refinement: raw classes start apart by their tests and stake
// (and whether they play at all), then are split by where their groups
// lead until no block splits further.
void LiveChain::merge_alike() {
  std::unordered_map<std::vector<std::int64_t>, std::uint32_t, KeyHash> ids;
  std::vector<std::uint32_t> block(raw_.size());
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    const Kind& k = kinds_[raw_[i].kind];
    std::vector<std::int64_t> sig = {raw_[i].explored ? 1 : 0, k.fits, k.won, k.stakes_fit ? 1 : 0};
    if (raw_[i].explored) sig.push_back(k.staked);
    block[i] = ids.emplace(std::move(sig), static_cast<std::uint32_t>(ids.size())).first->second;
  }
  std::size_t count = ids.size();
  for (;;) {
    ids.clear();
    std::vector<std::uint32_t> next(raw_.size());
    std::vector<std::int64_t> sig;
    for (std::size_t i = 0; i < raw_.size(); ++i) {
      sig.assign({block[i]});
      for (const Edge& e : raw_[i].edges) {
        sig.push_back(e.delta);
        sig.push_back(e.count);
        sig.push_back(block[e.to]);
      }
      next[i] = ids.emplace(sig, static_cast<std::uint32_t>(ids.size())).first->second;
    }
    block = std::move(next);
    if (ids.size() == count) break;
    count = ids.size();
  }
  blocks_.assign(count, Block{});
  std::vector<bool> seen(count, false);
  for (std::uint32_t i = 0; i < raw_.size(); ++i) {
    raw_[i].block = block[i];
    Block& b = blocks_[block[i]];
    const Kind& k = kinds_[raw_[i].kind];
    if (!seen[block[i]]) {
      seen[block[i]] = true;
      b.rep = i;
      b.fits = k.fits;
      b.won = k.won;
      b.staked = k.staked;
      b.stakes_fit = k.stakes_fit;
      b.explored = raw_[i].explored;
      b.losses = k.losses;
      b.least_offset = b.most_offset = raw_[i].offset;
    }
    b.reset = b.reset || (k.reset && raw_[i].offset == 0);
    b.losses = std::min(b.losses, k.losses);
    b.least_offset = std::min(b.least_offset, raw_[i].offset);
    b.most_offset = std::max(b.most_offset, raw_[i].offset);
  }
  for (Block& b : blocks_)
    for (const Edge& e : raw_[b.rep].edges) b.edges.push_back({block[e.to], e.count, e.delta});
}

// The grid of balances and the cells of every block that plays: where its
// tests let it and some high mark of its classes allows.
void LiveChain::lay_out_cells() {
  std::int64_t grid = 0;
  for (const RawClass& c : raw_) {
    grid = std::gcd(grid, c.offset);
    for (const Edge& e : c.edges) grid = std::gcd(grid, e.delta);
  }
  grid_ = grid == 0 ? 1 : grid;
  double total = 0;
  for (Block& b : blocks_) {
    if (!b.explored) continue;
    const std::int64_t low = std::max(b.fits, anchor_ - b.most_offset);
    const std::int64_t high = std::min(b.won - 1, goal_cents_ - 1 - b.least_offset);
    // The first balance on the grid at or above low.
    const std::int64_t k = (low - anchor_ + (low >= anchor_ ? grid_ - 1 : 0)) / grid_;
    b.first = anchor_ + k * grid_;
    if (b.first > high) continue;
    b.last = b.first + (high - b.first) / grid_ * grid_;
    b.cells = static_cast<std::uint64_t>((b.last - b.first) / grid_) + 1;
    b.base = static_cast<std::uint64_t>(total);
    total += static_cast<double>(b.cells);
  }
  refuse_when_too_large(total);
  // In grid steps from the anchor: a balance in cents c is step
  // (c - anchor) / grid; fits and won become the first step at or above.
  auto step_up = [&](std::int64_t cents) {
    const std::int64_t d = cents - anchor_;
    return d >= 0 ? (d + grid_ - 1) / grid_ : d / grid_;
  };
  std::int64_t end_low = 0, end_high = 0;
  for (Block& b : blocks_) {
    b.fits = step_up(b.fits);
    b.won = step_up(b.won);
    b.most_offset /= grid_;
    b.least_offset /= grid_;
    for (Edge& e : b.edges) e.delta /= grid_;
    if (b.cells == 0) continue;
    b.first = (b.first - anchor_) / grid_;
    b.last = (b.last - anchor_) / grid_;
    for (const Edge& e : b.edges) {
      end_low = std::min(end_low, b.first + e.delta);
      end_high = std::max(end_high, b.last + e.delta);
    }
  }
  end_low_ = end_low;
  for (auto& way : ends_) way.assign(static_cast<std::size_t>(end_high - end_low + 1), CompensatedSum{});
  cells_.assign(static_cast<std::size_t>(total), 0.0);
}

void LiveChain::refuse_when_too_large(double cells) const {
  if (cells <= static_cast<double>(max_cells_)) return;
  throw orbisk::Error::invalid_value("the exact odds of the live run need about " +
                                     grouped_count(static_cast<std::uint64_t>(cells)) +
                                     " states, more than the limit of " + grouped_count(max_cells_) +
                                     "; sampled live runs (Drovik_Strategy) estimate them instead");
}

// How a run ends at `balance` in block b, where it does not play: the goal,
// else the loss limit when the next stake does not fit above the floor,
// else a table limit.
RunEnd LiveChain::way_out(const Block& b, std::int64_t balance) const {
  if (balance >= b.won) return RunEnd::kGoal;
  if (balance < b.fits) return RunEnd::kLossLimit;
  if (b.stakes_fit) throw std::logic_error("the live chain left a balance where the run plays");
  return RunEnd::kTableLimit;
}

void LiveChain::pass_on(double mass, std::int64_t balance, std::uint32_t to) {
  const Block& b = blocks_[to];
  if (b.cells == 0 || balance < b.first || balance > b.last) {
    ends_[static_cast<int>(way_out(b, balance))][static_cast<std::size_t>(balance - end_low_)].add(mass);
    return;
  }
  double& cell = cells_[b.base + static_cast<std::uint64_t>(balance - b.first)];
  cell += mass;
  rounding_.add(cell);
  const std::int64_t key = balance + b.most_offset;
  if (key == current_key_ && position_[to] <= current_pos_) back_ += mass;
}

// The cells of one key (balance + the block's most offset): passed over
// again while what comes back to them is more than a trace.
void LiveChain::work_key(std::int64_t key) {
  current_key_ = key;
  double entered = -1;
  for (int sweep = 0; sweep < 1000; ++sweep) {
    double moved = 0;
    back_ = 0;
    for (const std::uint32_t at : active_) {
      const Block& b = blocks_[at];
      const std::int64_t balance = key - b.most_offset;
      if (balance < b.first || balance > b.last) continue;
      double& cell = cells_[b.base + static_cast<std::uint64_t>(balance - b.first)];
      const double mass = cell;
      if (mass == 0) continue;
      cell = 0;
      current_pos_ = position_[at];
      moved += mass;
      tally_.spin(mass, mass * static_cast<double>(b.staked) / 100.0);
      rounding_.add(4 * mass);
      for (const Edge& e : b.edges) pass_on(mass * (static_cast<double>(e.count) / 37.0), balance + e.delta, e.to);
    }
    if (entered < 0) entered = moved;
    if (!(back_ > 1e-16 * entered)) return;
  }
}

// The order of the blocks within one key: a spin that keeps the key (its
// change makes up for the two blocks' offsets) leads to a block later in
// it, so that one sweep over the key carries its probability on; blocks on
// a cycle of such spins come last, by losses, and take more sweeps.
void LiveChain::order_within_a_key() {
  std::vector<std::uint32_t> playing;
  for (std::uint32_t i = 0; i < blocks_.size(); ++i)
    if (blocks_[i].cells > 0) playing.push_back(i);
  std::vector<std::uint32_t> waiting(blocks_.size(), 0);
  auto keeps_key = [&](const Block& from, const Edge& e) {
    return blocks_[e.to].cells > 0 && e.delta + blocks_[e.to].most_offset == from.most_offset;
  };
  for (const std::uint32_t i : playing)
    for (const Edge& e : blocks_[i].edges)
      if (keeps_key(blocks_[i], e)) ++waiting[e.to];
  std::vector<std::uint32_t> ready;
  for (const std::uint32_t i : playing)
    if (waiting[i] == 0) ready.push_back(i);
  std::vector<bool> placed(blocks_.size(), false);
  while (!ready.empty()) {
    const std::uint32_t i = ready.back();
    ready.pop_back();
    order_.push_back(i);
    placed[i] = true;
    for (const Edge& e : blocks_[i].edges)
      if (keeps_key(blocks_[i], e) && --waiting[e.to] == 0) ready.push_back(e.to);
  }
  std::vector<std::uint32_t> cycles;
  for (const std::uint32_t i : playing)
    if (!placed[i]) cycles.push_back(i);
  std::sort(cycles.begin(), cycles.end(), [&](std::uint32_t a, std::uint32_t b) {
    return blocks_[a].losses != blocks_[b].losses ? blocks_[a].losses < blocks_[b].losses : a < b;
  });
  order_.insert(order_.end(), cycles.begin(), cycles.end());
}

// The blocks with a cell at `key`, in order: those whose keys begin here
// join, those whose keys have ended leave.
void LiveChain::update_active(std::int64_t key, std::size_t& next_start) {
  bool joined = false;
  while (next_start < by_start_.size() && blocks_[by_start_[next_start]].first + blocks_[by_start_[next_start]].most_offset <= key) {
    active_.push_back(by_start_[next_start++]);
    joined = true;
  }
  std::erase_if(active_, [&](std::uint32_t at) { return blocks_[at].last + blocks_[at].most_offset < key; });
  if (joined)
    std::sort(active_.begin(), active_.end(), [&](std::uint32_t a, std::uint32_t b) { return position_[a] < position_[b]; });
}

ExactResult LiveChain::solve(const orbisk::Value& base_unit, const orbisk::Value& initial_balance,
                             const orbisk::Value& goal, const orbisk::Value& max_loss) {
  RunArguments args{Value(""), Value(""), Value(""), base_unit, initial_balance, goal, max_loss, kex_settings(),
                    Value(""), Value(1),  Value(false)};
  const SpinState start = set_up_run(host_, args);
  require_stakes_that_count(start.base_unit.real());
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(start.base_unit.real(), start.initial_balance.real(), start.goal.real(), start.max_loss.real(), *p);
  anchor_ = cents_of(start.balance);
  goal_cents_ = cents_of(start.initial_balance) + cents_of(start.goal);
  floor_cents_ = cents_of(start.initial_balance) - cents_of(start.max_loss);
  // Refused at once where even the estimate is far above the limit.
  const double estimate = live_cells_estimate(start.base_unit.real(), start.goal.real(), start.max_loss.real());
  if (estimate > 2 * static_cast<double>(max_cells_)) refuse_when_too_large(estimate);
  const std::uint32_t first = class_of(kind_of(start), 0);
  for (std::uint32_t i = 0; i < raw_.size(); ++i)
    if (raw_[i].explored) explore(i);
  merge_alike();
  lay_out_cells();

  order_within_a_key();
  position_.assign(blocks_.size(), 0);
  for (std::uint32_t pos = 0; pos < order_.size(); ++pos) position_[order_[pos]] = pos;
  by_start_ = order_;
  std::sort(by_start_.begin(), by_start_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return blocks_[a].first + blocks_[a].most_offset < blocks_[b].first + blocks_[b].most_offset;
  });
  std::int64_t lowest = INT64_MAX, highest = INT64_MIN;
  for (const std::uint32_t at : order_) {
    lowest = std::min(lowest, blocks_[at].first + blocks_[at].most_offset);
    highest = std::max(highest, blocks_[at].last + blocks_[at].most_offset);
  }
  std::uint64_t resets = 0;
  for (const Block& b : blocks_)
    if (b.reset) resets += b.cells;
  const std::uint64_t states = cells_.size();

  current_key_ = INT64_MIN;
  pass_on(1.0, 0, raw_[first].block);
  // Passes over the keys until less than 1e-15 is under way.
  const std::uint64_t keys = order_.empty() ? 0 : static_cast<std::uint64_t>(highest - lowest) + 1;
  ExactProgress shown{states, keys, 0, 0, 0};
  double open = 0;
  for (std::uint64_t pass = 1;; ++pass) {
    CompensatedSum left;
    for (double m : cells_) left.add(m);
    open = left.value();
    if (!(open >= 1e-15) || pass > 10000) break;
    shown.passes = pass;
    shown.settled = 1 - open;
    active_.clear();
    std::size_t next_start = 0;
    for (std::uint64_t k = 0; k < keys; ++k) {
      const std::int64_t key = lowest + static_cast<std::int64_t>(k);
      update_active(key, next_start);
      work_key(key);
      if (progress_ && k % 256 == 0) {
        shown.rounds_done = (pass - 1) * keys + k;
        progress_(shown);
      }
    }
    current_key_ = INT64_MIN;
  }
  for (int way = 0; way < 3; ++way)
    for (std::size_t i = 0; i < ends_[way].size(); ++i) {
      const double mass = ends_[way][i].value();
      if (mass == 0) continue;
      const std::int64_t cents = anchor_ + (static_cast<std::int64_t>(i) + end_low_) * grid_;
      tally_.end(static_cast<RunEnd>(way), static_cast<double>(cents) / 100.0, mass);
    }
  const double rounding = 2 * kUnitRoundoff * rounding_.value();
  ExactResult r = tally_.finish(*p, open, rounding, states, resets);
  if (progress_) {
    shown.passes += 1;
    shown.settled = 1;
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
