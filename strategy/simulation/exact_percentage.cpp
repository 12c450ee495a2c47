#include "simulation/exact_percentage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "orbisk/error.h"
#include "simulation/exact_merged.h"
#include "simulation/exact_tally.h"
#include "simulation/simulator.h"
#include "simulation/state_index.h"

namespace drovik {
namespace {

constexpr int kOutcomes = 37;
// The iteration stops when less probability than this is still under way.
constexpr double kSettled = 1e-15;
// Probability left on a state of a cycle is passed on again only above this;
// what stays behind is counted in the error bound.
constexpr double kNegligible = 1e-24;
constexpr int kMaxPasses = 1000000;
// The round of every thousandth reset state reports progress.
constexpr std::uint64_t kProgressEvery = 1024;
// An error in a sum reaches the totals within this factor of itself.
constexpr double kPassedOn = 2;

// The bits of x as a key; 0.0 and -0.0 behave alike and share one key.
std::uint64_t key_of(double x) { return std::bit_cast<std::uint64_t>(x == 0 ? 0.0 : x); }


// Where a destination of an outcome lies.
enum class Dest : std::uint8_t { kNode, kReset, kEnd };

struct Edge {
  std::uint32_t index = 0;  // the node, reset state or end
  std::uint8_t count = 0;   // outcomes that lead there
  Dest dest = Dest::kNode;
};

// Where the round of one reset state leads, per unit of probability.
struct Row {
  double ended = 0;        // all that reaches an end of the run
  double spins = 0;        // expected spins, and the amount they stake
  double staked = 0;
  double left_behind = 0;  // under kNegligible on a cycle; counted as unknown
  double leave = 0;        // all but the way back to the same reset state
  // How far, at most, the rounding of the round's arithmetic moves what it
  // passes on, per unit of probability: the ends, exits and left_behind
  // divided by leave.
  double rounding = 0;
  std::uint64_t exit_begin = 0, end_begin = 0;
  std::uint32_t exit_count = 0, end_count = 0;
};

// Where a run ends, and how much of a round's probability goes there.
struct End {
  double balance = 0;
  RunEnd way = RunEnd::kGoal;
  double weight = 0;
};

// The reachable reset states and their rounds.
class Chain {
 public:
  Chain(const SimulationParams& p, const RunLimits& limits, const ExactProgressFn& progress,
        std::uint64_t max_states)
      : p_(p), limits_(limits), progress_(progress), max_states_(max_states) {
    classes_.reserve(static_cast<std::size_t>(p.level_count));
    for (int l = 0; l < p.level_count; ++l) classes_.push_back(outcome_classes(p.levels[l]));
  }

  // Works out the round of every reset state reachable from `start`.
  void explore(const SimulationState& start);

  // Passes the start's probability along the rounds until it has settled.
  ExactResult settle() const;

 private:
  struct Node {
    SimulationState state;
    double pending = 0;  // probability that has arrived and not been passed on
    std::uint32_t edge_begin = 0;
    std::uint8_t edge_count = 0;
    std::uint8_t self_count = 0;  // outcomes that leave the state as it is
    bool expanded = false;
    bool queued = false;
  };
  struct Queued {
    std::int64_t losses;
    double balance;
    std::uint32_t index;
    // Losses never fall within a round; most hits raise the balance.
    bool operator>(const Queued& o) const {
      return losses != o.losses ? losses > o.losses : balance > o.balance;
    }
  };

  void work_out_round(std::uint32_t reset);
  void expand(std::uint32_t i);
  void pass_on(std::uint32_t i);
  void queue(std::uint32_t i);
  std::uint32_t node_index(const SimulationState& s);
  std::uint32_t reset_index(const SimulationState& s);
  void check_size() const;
  double reset_candidates() const;

  const SimulationParams& p_;
  const RunLimits limits_;
  const ExactProgressFn& progress_;
  const std::uint64_t max_states_;
  std::uint64_t states_ = 0;
  double candidates_ = 1;                // room for reset states (reset_candidates)
  std::vector<OutcomeClasses> classes_;  // per level

  StateIndex reset_keys_;
  std::vector<SimulationState> resets_;
  std::vector<Row> rows_;
  std::vector<std::uint32_t> exit_target_;
  std::vector<double> exit_weight_;
  std::vector<End> round_ends_;  // of every round, by Row::end_begin

  // The round being worked out.
  StateIndex node_keys_;
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::pair<std::uint32_t, double>> exits_;
  std::vector<End> ends_;
  std::priority_queue<Queued, std::vector<Queued>, std::greater<>> queue_;
  double spins_ = 0, staked_ = 0;
  // The mass the round's states passed on, and the sum of every total a
  // sum of it took on: the measures of its rounding.
  double passed_ = 0, added_ = 0;
};

void Chain::explore(const SimulationState& start) {
  reset_index(start);
  candidates_ = reset_candidates();
  for (std::uint32_t r = 0; r < resets_.size(); ++r) {
    work_out_round(r);
    if (progress_ && ((r + 1) % kProgressEvery == 0 || r + 1 == resets_.size()))
      progress_(ExactProgress{states_, resets_.size(), r + 1});
  }
}

// How many reset states the balances between the loss limit and the goal
// leave room for, on the grid of whole cents that the stakes move on.
// Also beyond the cents domain, where balances are no longer tracked in
// cents: the stakes still move them by whole cents, or by more.
double Chain::reset_candidates() const {
  const Level& first = p_.levels[0];
  if (!(first.straight_up * 100 < 1e15) || !(first.dozen * 100 < 1e15)) return 1;
  const std::int64_t step_cents =
      std::gcd(std::llround(first.straight_up * 100), std::llround(first.dozen * 100));
  double span = p_.target - (p_.floor + first.amount);
  if (!(span > 0) || !std::isfinite(span) || step_cents <= 0) return 1;
  // A balance moves by no less than its own last digit, and not at all
  // under stakes below it.
  const double digit = std::nextafter(std::fabs(p_.initial_balance), INFINITY) - std::fabs(p_.initial_balance);
  if (first.amount < digit) return 1;
  return std::floor(span / std::max(static_cast<double>(step_cents) / 100, digit)) + 1;
}

void Chain::check_size() const {
  // The rounds worked out, the one under way and the reset states waiting.
  const std::uint64_t known = states_ + nodes_.size() + (resets_.size() - rows_.size());
  const double limit = static_cast<double>(max_states_);
  const double per_round = static_cast<double>(states_ + nodes_.size()) /
                           static_cast<double>(rows_.size() + 1);
  const double rounds = std::max(static_cast<double>(resets_.size()), candidates_);
  // Every reset state's round is about as large as the first: when the
  // first alone shows that the balances would need far too many, say so at
  // once rather than at the limit.
  if (rows_.empty() && per_round * rounds > 4 * limit) refuse_exact_states(per_round * rounds, max_states_);
  if (known > max_states_) refuse_exact_states(std::max(static_cast<double>(known), per_round * rounds), max_states_);
}

std::uint32_t Chain::reset_index(const SimulationState& s) {
  auto fresh = static_cast<std::uint32_t>(resets_.size());
  std::uint32_t i = reset_keys_.find_or_add(key_of(s.balance), key_of(reference_of(s)), fresh);
  if (i == fresh) {
    resets_.push_back(s);
    check_size();
  }
  return i;
}

std::uint32_t Chain::node_index(const SimulationState& s) {
  auto fresh = static_cast<std::uint32_t>(nodes_.size());
  std::uint32_t i =
      node_keys_.find_or_add(key_of(s.balance), static_cast<std::uint64_t>(s.losses), fresh);
  if (i == fresh) {
    nodes_.push_back(Node{s});
    check_size();
  }
  return i;
}

void Chain::queue(std::uint32_t i) {
  Node& n = nodes_[i];
  n.queued = true;
  queue_.push(Queued{n.state.losses, n.state.balance, i});
}

void Chain::work_out_round(std::uint32_t reset) {
  nodes_.clear();
  edges_.clear();
  exits_.clear();
  ends_.clear();
  node_keys_.clear();
  spins_ = staked_ = passed_ = added_ = 0;
  const SimulationState root = resets_[reset];
  node_keys_.find_or_add(key_of(root.balance), static_cast<std::uint64_t>(root.losses), 0);
  nodes_.push_back(Node{root, 1.0});
  queue(0);
  while (!queue_.empty()) {
    std::uint32_t i = queue_.top().index;
    queue_.pop();
    nodes_[i].queued = false;
    pass_on(i);
  }
  Row row;
  row.spins = spins_;
  row.staked = staked_;
  row.end_begin = round_ends_.size();
  for (const End& e : ends_) {
    if (!(e.weight > 0)) continue;
    round_ends_.push_back(e);
    row.ended += e.weight;
    ++row.end_count;
  }
  for (const Node& n : nodes_) row.left_behind += n.pending;
  row.leave = row.ended + row.left_behind;
  std::sort(exits_.begin(), exits_.end());
  row.exit_begin = exit_target_.size();
  for (std::size_t k = 0; k < exits_.size();) {
    std::uint32_t target = exits_[k].first;
    double weight = 0;
    for (; k < exits_.size() && exits_[k].first == target; ++k) {
      weight += exits_[k].second;
      added_ += weight;
    }
    if (target == reset) continue;  // the way back: only the others count
    exit_target_.push_back(target);
    exit_weight_.push_back(weight);
    row.leave += weight;
    ++row.exit_count;
  }
  // Every share a state passes on is off by at most 4 roundings of it (the
  // repeat and the weight, two operations each), every total a sum took on
  // by one; what the round passes on is off by at most that, kPassedOn times
  // over. Dividing by leave doubles it relatively, and adds a rounding for
  // each term of leave and the two operations of the division and share.
  const double moved = kPassedOn * kUnitRoundoff * (4 * passed_ + added_);
  const double terms = static_cast<double>(row.end_count + row.exit_count + 3) +
                       static_cast<double>(nodes_.size()) * row.left_behind / row.leave;
  row.rounding = 2 * moved / row.leave + terms * kUnitRoundoff;
  rows_.push_back(row);
  states_ += nodes_.size();
}

void Chain::pass_on(std::uint32_t i) {
  if (!nodes_[i].expanded) expand(i);
  Node& n = nodes_[i];
  double mass = n.pending;
  n.pending = 0;
  passed_ += mass;
  if (n.self_count > 0) mass = mass * kOutcomes / (kOutcomes - n.self_count);
  spins_ += mass;  // the expected visits of the node, each one spin
  staked_ += mass * p_.levels[static_cast<std::size_t>(n.state.losses)].amount;
  const std::uint32_t begin = n.edge_begin, end = n.edge_begin + n.edge_count;
  for (std::uint32_t k = begin; k < end; ++k) {
    const Edge e = edges_[k];
    const double w = mass * e.count / kOutcomes;
    switch (e.dest) {
      case Dest::kNode: {
        Node& to = nodes_[e.index];
        to.pending += w;
        added_ += to.pending;
        if (!to.queued && (!to.expanded || to.pending > kNegligible)) queue(e.index);
        break;
      }
      case Dest::kReset: exits_.emplace_back(e.index, w); break;
      case Dest::kEnd:
        ends_[e.index].weight += w;
        added_ += ends_[e.index].weight;
        break;
    }
  }
}

void Chain::expand(std::uint32_t i) {
  const SimulationState s = nodes_[i].state;
  // Outcomes of one class lead to equal states: step() plays one of each.
  const OutcomeClasses& classes = classes_[s.losses];
  SimulationState distinct[OutcomeClasses::kMax];
  std::uint8_t counts[OutcomeClasses::kMax] = {};
  int found = 0;
  for (int c = 0; c < classes.count; ++c) {
    const SimulationState t = step(s, classes.outcome[c], p_);
    int k = 0;
    while (k < found && !(key_of(distinct[k].balance) == key_of(t.balance) &&
                          reference_of(distinct[k]) == reference_of(t) &&
                          distinct[k].losses == t.losses))
      ++k;
    if (k == found) distinct[found++] = t;
    counts[k] = static_cast<std::uint8_t>(counts[k] + classes.size[c]);
  }
  nodes_[i].edge_begin = static_cast<std::uint32_t>(edges_.size());
  for (int k = 0; k < found; ++k) {
    const SimulationState& t = distinct[k];
    Edge e;
    e.count = counts[k];
    if (!continues(t, p_, limits_)) {
      e.dest = Dest::kEnd;
      e.index = static_cast<std::uint32_t>(ends_.size());
      ends_.push_back(End{t.balance, run_end(t, p_), 0});
    } else if (t.losses == 0 && t.balance == reference_of(t)) {
      // Only a reset leaves the run at its reference balance with no losses.
      e.dest = Dest::kReset;
      e.index = reset_index(t);
    } else {
      e.index = node_index(t);
      if (e.index == i) {
        nodes_[i].self_count = e.count;
        continue;
      }
    }
    edges_.push_back(e);
  }
  Node& done = nodes_[i];  // node_index may have moved the nodes
  done.edge_count = static_cast<std::uint8_t>(edges_.size() - done.edge_begin);
  done.expanded = true;
}

ExactResult Chain::settle() const {
  const std::size_t count = resets_.size();
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // Resets mostly lead to higher balances: taking them from the lowest up
  // passes most of the probability on within one pass.
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return resets_[a].balance < resets_[b].balance; });
  std::vector<double> pending(count, 0.0);
  pending[0] = 1.0;
  ExactTally tally;
  double unknown = 0, under_way = 1.0;
  // The rounding passed on by the rounds, and the sum of every total a
  // reset state's probability took on.
  double rounding = 0, added = 0;
  for (int pass = 0; under_way >= kSettled; ++pass) {
    if (pass == kMaxPasses)
      throw orbisk::Error::invalid_value("the exact probability does not settle: after " +
                                         std::to_string(kMaxPasses) + " passes " +
                                         orbisk::describe(orbisk::Value(under_way)) +
                                         " of it is still under way");
    for (std::uint32_t r : order) {
      const double mass = pending[r];
      if (mass == 0) continue;
      pending[r] = 0;
      const Row& row = rows_[r];
      if (!(row.leave > 0))
        throw orbisk::Error::invalid_value(
            "the run never ends from a balance of " +
            orbisk::describe(orbisk::Value(resets_[r].balance)));
      const double f = mass / row.leave;
      unknown += f * row.left_behind;
      rounding += mass * row.rounding;
      tally.spin(f * row.spins, f * row.staked);
      for (std::uint64_t k = row.end_begin; k < row.end_begin + row.end_count; ++k)
        tally.end(round_ends_[k].way, round_ends_[k].balance, f * round_ends_[k].weight);
      for (std::uint64_t k = row.exit_begin; k < row.exit_begin + row.exit_count; ++k) {
        double& to = pending[exit_target_[k]];
        to += f * exit_weight_[k];
        added += to;
      }
    }
    CompensatedSum left;
    for (double x : pending) left.add(x);
    under_way = left.value();
  }
  // The reset states' sums round by at most one unit of what they took on,
  // and unknown by a few of its own; what either moves reaches the totals
  // within kPassedOn times itself.
  rounding = kPassedOn * (rounding + kUnitRoundoff * added) + 8 * kUnitRoundoff * unknown;
  return tally.finish(p_, under_way + unknown, rounding, states_, count);
}

}  // namespace

ExactResult exact_success(const SimulationParams& p, const RunLimits& limits,
                          const ExactProgressFn& progress, std::uint64_t max_states, ExactMethod method) {
  const SimulationState start = start_state(p);
  if (!continues(start, p, limits)) {
    ExactTally tally;
    tally.end(run_end(start, p), start.balance, 1.0);
    return tally.finish(p, 0, 0, 0, 0);
  }
  check_stakes(p);
  const bool merged = merged_chain_applies(p, limits);
  if (method == ExactMethod::kMerged && !merged)
    throw orbisk::Error::invalid_value("the merged exact chain needs a run that starts on whole cents");
  if (merged && method != ExactMethod::kAllStates)
    return exact_success_merged(p, limits, progress, max_states ? max_states : kMaxMergedStates);
  auto chain = std::make_unique<Chain>(p, limits, progress, max_states ? max_states : kMaxExactStates);
  chain->explore(start);
  return chain->settle();
}

ExactResult exact_percentage(TableLimitsSource& host, const orbisk::Value& base_unit,
                             const orbisk::Value& initial_balance, const orbisk::Value& goal,
                             const orbisk::Value& max_loss, const ExactProgressFn& progress) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(money_arg(base_unit, "base_unit"), money_arg(initial_balance, "initial_balance"),
                  money_arg(goal, "goal"), money_arg(max_loss, "max_loss"), *p);
  const RunLimits limits = simulation_table_limits(host, *p);
  return exact_success(*p, limits, progress);
}

orbisk::Value exact_analysis_value(const ExactResult& r) {
  orbisk::Value finals = orbisk::Value::array();
  for (const auto& [balance, probability] : r.final_balance)
    finals.push_back(orbisk::Value::array({balance, probability}));
  return orbisk::Value{{"percentage", r.percentage},
                       {"error_bound", r.error_bound},
                       {"states", r.states},
                       {"resets", r.resets},
                       {"goal", r.goal},
                       {"loss_limit", r.loss_limit},
                       {"table_limit", r.table_limit},
                       {"expected_profit", r.expected_profit},
                       {"expected_staked", r.expected_staked},
                       {"expected_spins", r.expected_spins},
                       {"final_balance", std::move(finals)}};
}

orbisk::Value drovik_exact_percentage(TableLimitsSource& host, const orbisk::Value& base_unit,
                                      const orbisk::Value& initial_balance, const orbisk::Value& goal,
                                      const orbisk::Value& max_loss) {
  return exact_percentage(host, base_unit, initial_balance, goal, max_loss).percentage;
}

}  // namespace drovik
