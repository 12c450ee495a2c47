#include "simulation/exact_merged.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "orbisk/error.h"
#include "simulation/exact_tally.h"

namespace drovik {
namespace {

constexpr int kOutcomes = 37;
// The passes stop when less probability than this is still under way.
constexpr double kSettled = 1e-15;
constexpr int kMaxPasses = 100000;
// Probability that comes back to where a pass has been is passed on again
// within the pass while there is more than this of it.
constexpr double kNegligible = 1e-18;
// A pass goes over the keys in blocks of this many (pass_until_settled),
// and over a block again, at most kBlockRepeats times in all, while what
// came back into it is more than kLateShare of what the block passed on.
constexpr std::int64_t kBlockKeys = 64;
constexpr int kBlockRepeats = 3;
constexpr double kLateShare = 1e-3;
// While a pass works on a block, it asks the memory for each class's cells
// this many keys ahead: the few hundred rows it walks along are more than
// the processor follows on its own.
constexpr std::int64_t kPrefetchKeys = 4 * kBlockKeys;
// The shape of a round may hold this many offsets; beyond, the chain would
// be far too large anyway.
constexpr std::size_t kMaxShapeNodes = std::size_t{1} << 22;
// Progress is reported every this many references of a pass.
constexpr std::int64_t kProgressEvery = 8192;
// An error in a cell reaches the totals within this factor of itself.
constexpr double kPassedOn = 2;


std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The balances of the chain: index i stands for base + step * i cents.
struct Grid {
  std::int64_t base = 0, step = 1, size = 0;
  std::int64_t cents(std::int64_t i) const { return base + step * i; }
};

// The balance as the run's double arithmetic leaves it, at `cents` whole
// cents, at level k, paid out last before the u spins at levels k-u .. k-1.
double balance_of(std::int64_t cents, int k, int u, const SimulationParams& p) { return settled_balance(cents, k, u, p); }

// The least index whose balance (level k, u unpaid spins) is at or above
// x; grid.size when none is. The balance grows with the cents.
std::int64_t least_at_or_above(double x, int k, int u, const Grid& g, const SimulationParams& p) {
  std::int64_t lo = 0, hi = g.size;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (balance_of(g.cents(mid), k, u, p) >= x)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Where the states of level k with u unpaid spins play: indices lo .. hi-1
// (the stake fits above the loss limit and the goal is not reached).
struct Span {
  std::int64_t lo = 0, hi = 0;
};

// A reachable offset of a round: its offset from the reference (in grid
// steps), its losses and its unpaid spins.
struct ShapeNode {
  std::int64_t offset = 0;
  int level = 0, unpaid = 0;
  // kLive plays at some reference; kDead plays at none between the loss
  // limit and the goal; kTable is beyond the table limits.
  enum Kind : std::uint8_t { kLive, kDead, kTable } kind = kLive;
  int edge_count = 0;
  // Per class of outcomes at the level: the node it leads to, or kReset.
  std::array<std::int32_t, OutcomeClasses::kMax> target{};
  // Bit c: outcome class c resets to a balance at or above the reference.
  std::uint8_t resets_up = 0;
};
constexpr std::int32_t kReset = -1;

// One class of the merged chain.
struct ClassInfo {
  int level = 0;
  ShapeNode::Kind kind = ShapeNode::kLive;
  Span span;
  std::int64_t first_offset = 0;  // the least offset of its members
  double amount = 0;              // the stake of its spins
  double repeat = 1;              // 37 / (37 - outcomes that leave the state as it is)
  int edge_count = 0;
  std::array<std::int32_t, OutcomeClasses::kMax> target{};  // the class, or the root for a reset
  std::array<std::int64_t, OutcomeClasses::kMax> move{};    // the change of the balance index
  std::array<double, OutcomeClasses::kMax> weight{};        // outcomes / 37
};

// The probability waiting in every cell, zeroed. A pass reaches into a few
// hundred places of it at once, each on a page of its own: on Linux it asks
// for huge pages, which keep those places within the address cache.
class CellBuffer {
 public:
  explicit CellBuffer(std::size_t n) {
#if defined(__linux__)
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t bytes = (n * sizeof(double) + kHuge - 1) / kHuge * kHuge;
    void* p = nullptr;
    if (posix_memalign(&p, kHuge, bytes) != 0) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);
    data_.reset(static_cast<double*>(p));
#else
    data_.reset(static_cast<double*>(std::malloc(n * sizeof(double))));
    if (!data_) throw std::bad_alloc();
#endif
    std::memset(data_.get(), 0, n * sizeof(double));
  }
  double* data() { return data_.get(); }
  double& operator[](std::size_t i) { return data_.get()[i]; }

 private:
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::unique_ptr<double, Free> data_;
};

// What a pass needs of one class that plays, in the order of the pass.
// Keys are balances less the class's first offset.
struct HotClass {
  std::int64_t cell0 = 0;                   // the cell of key 0 (may lie outside the cells)
  std::int64_t visit_lo = 0, visit_hi = 0;  // the keys where it plays
  double repeat = 1, amount = 0;
  int edge_count = 0;
  std::array<std::int64_t, OutcomeClasses::kMax> cell_step{};
  std::array<std::int64_t, OutcomeClasses::kMax> key_step{};
  std::array<double, OutcomeClasses::kMax> weight{};
  // Bit e: edge e leads to a class that comes no later in the pass, at the
  // same key or a later one; within the block of keys under way it reaches
  // a cell that the pass has been at.
  std::uint8_t back_in_block = 0;
  // The edges to earlier keys: whether there are any, the least key step
  // among them, and their share of a visit.
  bool has_behind = false;
  std::int64_t behind_shift = 0;
  double behind_weight = 0;
};

// The cells of a class: one for each key that probability can reach it at,
// reach_lo .. reach_hi-1 (none when they are equal), from cell `first` on;
// it plays at visit_lo .. visit_hi-1 among them.
struct ClassCells {
  std::int64_t first = 0;
  std::int64_t reach_lo = 0, reach_hi = 0;
  std::int64_t visit_lo = 0, visit_hi = 0;
  std::int64_t cell(std::int64_t key) const { return first + key - reach_lo; }
};

// How the passes go: the classes that play, in the order of a pass, and
// the cells of every class.
struct PassPlan {
  std::vector<HotClass> hot;
  std::vector<ClassCells> cells;  // per class
  std::int64_t cell_count = 0;
};

// What the passes leave: the probability on every cell, the spins and
// stakes on the way, and the sum of every total a cell took on (each such
// addition is off by at most kUnitRoundoff of it).
struct PassTotals {
  double spins = 0, staked = 0, added = 0;
  double under_way = 0;  // what the last pass sent where it had been
  int passes = 0;
  CompensatedSum way[3];    // what ended each way (RunEnd)
  std::vector<double> ends;  // what ended at each balance
  std::uint64_t keys_done = 0;
};

class MergedChain {
 public:
  MergedChain(const SimulationParams& p, const RunLimits& limits, const ExactProgressFn& progress,
              std::uint64_t max_states)
      : p_(p), limits_(limits), progress_(progress), max_states_(max_states) {}

  ExactResult solve();
  // The states it would need, estimated from the balances and levels alone.
  double estimate_states() {
    make_grid();
    return estimate();
  }

 private:
  void make_grid();
  double estimate() const;
  void build_shape();
  void merge_offsets();
  void describe_classes();
  ExactResult solve_chain();
  PassPlan pass_plan() const;
  PassTotals pass_until_settled(const PassPlan& plan, double* cells) const;
  void gather_ends(const PassPlan& plan, double* cells, PassTotals& t) const;

  const Span& span(int k, int u) const { return spans_[static_cast<std::size_t>(k * (levels_ + 1) + u)]; }
  std::int64_t move_of(int k, int outcome_class) const {
    return p_.hot.rows[static_cast<std::size_t>(k)].delta[static_cast<std::size_t>(
               classes_at_[static_cast<std::size_t>(k)].outcome[outcome_class])] /
           grid_.step;
  }

  const SimulationParams& p_;
  const RunLimits& limits_;
  const ExactProgressFn& progress_;
  const std::uint64_t max_states_;

  int levels_ = 0;  // the playable levels; level levels_ is beyond the table limits
  Grid grid_;
  std::int64_t start_index_ = 0;
  std::vector<Span> spans_;  // per level 0 .. levels_ and unpaid spins 0 .. level
  std::vector<OutcomeClasses> classes_at_;
  std::vector<ShapeNode> nodes_;
  std::vector<std::int32_t> class_of_;  // per node
  std::vector<ClassInfo> classes_;
  std::int32_t root_ = 0;
};

void MergedChain::make_grid() {
  levels_ = limits_.playable;
  std::int64_t step = 0, up = 0;
  for (int k = 0; k < levels_; ++k) {
    classes_at_.push_back(outcome_classes(p_.levels[static_cast<std::size_t>(k)]));
    const OutcomeClasses& oc = classes_at_.back();
    for (int c = 0; c < oc.count; ++c) {
      const std::int64_t d = p_.hot.rows[static_cast<std::size_t>(k)].delta[static_cast<std::size_t>(oc.outcome[c])];
      step = std::gcd(step, d < 0 ? -d : d);
      // A level whose least playing balance is not below the goal plays nowhere.
      if (p_.hot.threshold[static_cast<std::size_t>(k)] < p_.target) up = std::max(up, d);
    }
  }
  grid_.step = std::max<std::int64_t>(step, 1);
  // From just below the loss limit (no paid stake takes a run below it) to
  // above the goal by the largest gain of a spin.
  const std::int64_t start = p_.start.cents;
  const auto low = static_cast<std::int64_t>(std::floor(p_.floor * 100)) - 1;
  const auto high = static_cast<std::int64_t>(std::ceil(p_.target * 100)) + up + 1;
  grid_.base = start - grid_.step * floor_div(start - low, grid_.step);
  grid_.size = floor_div(high - grid_.base, grid_.step) + 1;
  start_index_ = (start - grid_.base) / grid_.step;
  spans_.resize(static_cast<std::size_t>((levels_ + 1) * (levels_ + 1)));
  for (int k = 0; k <= levels_; ++k)
    for (int u = 0; u <= k; ++u) {
      Span& s = spans_[static_cast<std::size_t>(k * (levels_ + 1) + u)];
      s.lo = least_at_or_above(p_.hot.threshold[static_cast<std::size_t>(k)], k, u, grid_, p_);
      s.hi = least_at_or_above(p_.target, k, u, grid_, p_);
    }
}

// An estimate of the states from the inputs alone: one class for each
// level and count of unpaid spins at every balance where that level plays.
// The classes of a round come mostly from these (a few dozen to a few
// hundred of them), and both factors grow with the balance, the goal and
// the loss limit, so that a larger run is never estimated smaller.
double MergedChain::estimate() const {
  double kinds = 0;
  for (int k = 0; k < levels_; ++k)
    if (span(k, 0).lo < span(k, 0).hi) kinds += k + 1;
  return static_cast<double>(grid_.size) * std::max(kinds, 1.0);
}

void MergedChain::build_shape() {
  // The references a run can have: the balances where a round starts.
  const Span refs = span(0, 0);
  std::unordered_map<std::uint64_t, std::int32_t> index;
  auto key = [&](std::int64_t offset, int level, int unpaid) {
    return (static_cast<std::uint64_t>(offset) << 16) ^ static_cast<std::uint64_t>(level << 8 | unpaid);
  };
  auto node = [&](std::int64_t offset, int level, int unpaid) {
    auto [it, fresh] = index.emplace(key(offset, level, unpaid), static_cast<std::int32_t>(nodes_.size()));
    if (fresh) {
      ShapeNode n;
      n.offset = offset;
      n.level = level;
      n.unpaid = unpaid;
      if (level >= levels_) {
        n.kind = ShapeNode::kTable;
      } else {
        const Span& s = span(level, unpaid);
        const std::int64_t lo = std::max(s.lo, refs.lo + offset), hi = std::min(s.hi, refs.hi + offset);
        n.kind = lo < hi ? ShapeNode::kLive : ShapeNode::kDead;
      }
      nodes_.push_back(n);
      if (nodes_.size() > kMaxShapeNodes)
        refuse_exact_states(static_cast<double>(grid_.size) * static_cast<double>(nodes_.size()), max_states_);
    }
    return it->second;
  };
  root_ = node(0, 0, 0);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].kind != ShapeNode::kLive) continue;
    const ShapeNode n = nodes_[i];
    const CentsRow& row = p_.hot.rows[static_cast<std::size_t>(n.level)];
    const OutcomeClasses& oc = classes_at_[static_cast<std::size_t>(n.level)];
    std::array<std::int32_t, OutcomeClasses::kMax> target{};
    for (int c = 0; c < oc.count; ++c) {
      const auto o = static_cast<std::size_t>(oc.outcome[c]);
      const std::int64_t e = n.offset * grid_.step;  // in cents
      const bool resets = e + row.reset_test[o] >= 0;
      const bool miss = row.next[o] != &row;
      const std::int64_t to = n.offset + row.delta[o] / grid_.step;
      if (resets) {
        target[static_cast<std::size_t>(c)] = kReset;
        if (to >= 0) nodes_[i].resets_up = static_cast<std::uint8_t>(nodes_[i].resets_up | 1u << c);
      }
      else if (miss)
        target[static_cast<std::size_t>(c)] = node(to, n.level + 1, row.unpaid[o] != 0 ? n.unpaid + 1 : 0);
      else
        target[static_cast<std::size_t>(c)] = node(to, n.level, 0);
    }
    nodes_[i].target = target;
    nodes_[i].edge_count = oc.count;
  }
}

// Moore's partition refinement: offsets start apart by level, kind and
// where they play, and are split until alike offsets lead alike.
void MergedChain::merge_offsets() {
  struct Signature {
    std::array<std::int64_t, 1 + OutcomeClasses::kMax> v{};
    bool operator==(const Signature&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Signature& s) const {
      std::uint64_t h = 0x9e3779b97f4a7c15ULL;
      for (std::int64_t x : s.v) h = (h ^ static_cast<std::uint64_t>(x)) * 0xbf58476d1ce4e5b9ULL;
      return static_cast<std::size_t>(h ^ (h >> 31));
    }
  };
  const std::size_t n = nodes_.size();
  class_of_.assign(n, 0);
  std::unordered_map<Signature, std::int32_t, Hash> ids;
  for (std::size_t i = 0; i < n; ++i) {
    const ShapeNode& s = nodes_[i];
    const Span& sp = span(s.level, s.unpaid);
    Signature sig;
    // Offsets whose resets land below the reference stay apart from those
    // whose resets do not: a class then passes on within its pass all that
    // its first offset does (see pass_until_settled).
    sig.v = {s.level * 4 + s.kind, sp.lo, sp.hi, s.resets_up, 0};
    auto [it, fresh] = ids.emplace(sig, static_cast<std::int32_t>(ids.size()));
    class_of_[i] = it->second;
  }
  std::size_t count = ids.size();
  std::vector<std::int32_t> next(n);
  for (;;) {
    ids.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const ShapeNode& s = nodes_[i];
      Signature sig;
      sig.v[0] = class_of_[i];
      for (int c = 0; c < s.edge_count; ++c) {
        const std::int32_t t = s.target[static_cast<std::size_t>(c)];
        sig.v[static_cast<std::size_t>(c) + 1] = t == kReset ? -1 : class_of_[static_cast<std::size_t>(t)];
      }
      auto [it, fresh] = ids.emplace(sig, static_cast<std::int32_t>(ids.size()));
      next[i] = it->second;
    }
    class_of_.swap(next);
    if (ids.size() == count) break;
    count = ids.size();
  }
}

void MergedChain::describe_classes() {
  std::int32_t count = 0;
  for (std::int32_t c : class_of_) count = std::max(count, c + 1);
  classes_.assign(static_cast<std::size_t>(count), ClassInfo{});
  std::vector<bool> seen(static_cast<std::size_t>(count), false);
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const ShapeNode& s = nodes_[i];
    const auto c = static_cast<std::size_t>(class_of_[i]);
    ClassInfo& info = classes_[c];
    if (seen[c]) {
      info.first_offset = std::min(info.first_offset, s.offset);
      continue;
    }
    seen[c] = true;
    info.level = s.level;
    info.kind = s.kind;
    info.span = span(s.level, s.unpaid);
    info.first_offset = s.offset;
    if (s.kind != ShapeNode::kLive) continue;
    info.amount = p_.levels[static_cast<std::size_t>(s.level)].amount;
    const OutcomeClasses& oc = classes_at_[static_cast<std::size_t>(s.level)];
    int self = 0;
    for (int k = 0; k < s.edge_count; ++k) {
      const std::int32_t t = s.target[static_cast<std::size_t>(k)];
      const std::int32_t to = t == kReset ? class_of_[static_cast<std::size_t>(root_)]
                                          : class_of_[static_cast<std::size_t>(t)];
      const std::int64_t move = move_of(s.level, k);
      if (t != kReset && to == static_cast<std::int32_t>(c) && move == 0) {
        self += oc.size[k];
        continue;
      }
      const auto e = static_cast<std::size_t>(info.edge_count++);
      info.target[e] = to;
      info.move[e] = move;
      info.weight[e] = static_cast<double>(oc.size[k]);
    }
    if (self == kOutcomes)
      throw orbisk::Error::invalid_value("the run never ends from a balance of " +
                                         orbisk::describe(orbisk::Value(p_.initial_balance)));
    info.repeat = static_cast<double>(kOutcomes) / (kOutcomes - self);
    for (int e = 0; e < info.edge_count; ++e) info.weight[static_cast<std::size_t>(e)] /= kOutcomes;
  }
}

// The classes that play in the order of a pass: by the reference a state's
// class puts last (its key: the balance less the class's first offset),
// then by level and offset. A spin within a round leads to the same key or
// a later one (a class's successor holds its first offset moved by the
// spin, or one below), and at the same key to a later class; so does every
// reset that lands at or above the reference of all a class's offsets. The
// rest (a hit on 0 deep in a round) waits for the next pass.
//
// A class has cells only at the keys that probability can reach it at:
// the start, and where a spin leads from where a class plays.
PassPlan MergedChain::pass_plan() const {
  const auto count = static_cast<std::int64_t>(classes_.size());
  const std::int64_t size = grid_.size;
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    const ClassInfo &x = classes_[static_cast<std::size_t>(a)], &y = classes_[static_cast<std::size_t>(b)];
    return x.level != y.level ? x.level < y.level : x.first_offset < y.first_offset;
  });
  std::vector<std::int64_t> position(static_cast<std::size_t>(count));
  for (std::int64_t k = 0; k < count; ++k) position[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
  PassPlan plan;
  plan.cells.resize(static_cast<std::size_t>(count));
  auto cells_of = [&](std::int32_t c) -> ClassCells& { return plan.cells[static_cast<std::size_t>(c)]; };
  auto key_step = [&](const ClassInfo& from, std::size_t e) {
    return from.move[e] - classes_[static_cast<std::size_t>(from.target[e])].first_offset + from.first_offset;
  };
  // Where each class plays, in keys. The other classes, and the balances
  // where a class does not play, only gather the probability that ends
  // there.
  for (std::int32_t c = 0; c < count; ++c) {
    const ClassInfo& info = classes_[static_cast<std::size_t>(c)];
    const std::int64_t lo = std::max<std::int64_t>(info.span.lo, 0), hi = std::min(info.span.hi, size);
    if (info.kind != ShapeNode::kLive || lo >= hi) continue;
    // Every balance where the class plays leads within the balances.
    for (int e = 0; e < info.edge_count; ++e)
      if (lo + info.move[static_cast<std::size_t>(e)] < 0 || hi - 1 + info.move[static_cast<std::size_t>(e)] >= size)
        throw std::logic_error("a spin of the exact chain leaves its balances");
    cells_of(c).visit_lo = lo - info.first_offset;
    cells_of(c).visit_hi = hi - info.first_offset;
  }
  const std::int32_t root = class_of_[static_cast<std::size_t>(root_)];
  const std::int64_t start_key = start_index_ - classes_[static_cast<std::size_t>(root)].first_offset;
  cells_of(root).reach_lo = start_key;
  cells_of(root).reach_hi = start_key + 1;
  for (std::int32_t c = 0; c < count; ++c) {
    const ClassInfo& info = classes_[static_cast<std::size_t>(c)];
    const ClassCells& from = cells_of(c);
    if (from.visit_lo >= from.visit_hi) continue;
    for (int e = 0; e < info.edge_count; ++e) {
      const std::int64_t step = key_step(info, static_cast<std::size_t>(e));
      ClassCells& to = cells_of(info.target[static_cast<std::size_t>(e)]);
      const bool none = to.reach_lo >= to.reach_hi;
      to.reach_lo = none ? from.visit_lo + step : std::min(to.reach_lo, from.visit_lo + step);
      to.reach_hi = none ? from.visit_hi + step : std::max(to.reach_hi, from.visit_hi + step);
    }
  }
  for (ClassCells& k : plan.cells) {
    k.visit_lo = std::max(k.visit_lo, k.reach_lo);
    k.visit_hi = std::max(k.visit_lo, std::min(k.visit_hi, k.reach_hi));
    k.first = plan.cell_count;
    plan.cell_count += std::max<std::int64_t>(k.reach_hi - k.reach_lo, 0);
  }
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int32_t c = order[static_cast<std::size_t>(k)];
    const ClassInfo& info = classes_[static_cast<std::size_t>(c)];
    const ClassCells& from = cells_of(c);
    if (from.visit_lo >= from.visit_hi) continue;
    HotClass h;
    h.cell0 = from.cell(0);
    h.visit_lo = from.visit_lo;
    h.visit_hi = from.visit_hi;
    h.repeat = info.repeat;
    h.amount = info.amount;
    h.edge_count = info.edge_count;
    for (int e = 0; e < info.edge_count; ++e) {
      const auto ue = static_cast<std::size_t>(e);
      const std::int32_t t = info.target[ue];
      const std::int64_t step = key_step(info, ue);
      h.cell_step[ue] = cells_of(t).cell(step) - from.cell(0);
      h.key_step[ue] = step;
      h.weight[ue] = info.weight[ue];
      if (step < 0) {
        h.has_behind = true;
        h.behind_weight += info.weight[ue];
        h.behind_shift = std::min(h.behind_shift, step);
      } else if (position[static_cast<std::size_t>(t)] <= k) {
        h.back_in_block = static_cast<std::uint8_t>(h.back_in_block | 1u << e);
      }
    }
    plan.hot.push_back(h);
  }
  return plan;
}

// The sum of x[0 .. n-1], in four independent sums that the processor can
// work on at once.
__attribute__((noinline)) double sum_of(const double* x, std::int64_t n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::int64_t j = 0;
  for (; j + 4 <= n; j += 4) {
    s0 += x[j];
    s1 += x[j + 1];
    s2 += x[j + 2];
    s3 += x[j + 3];
  }
  for (; j < n; ++j) s0 += x[j];
  return (s0 + s1) + (s2 + s3);
}

// What passing on the probability of one class at the keys of a block
// comes to.
struct BlockSums {
  double visits = 0;  // the spins played
  double added = 0;   // the sum of every total a cell took on
  double behind = 0;  // what went to earlier keys
  double late = 0;    // what went to cells of the block that the pass has been at
  std::int64_t late_from = std::numeric_limits<std::int64_t>::max();  // the least key of those
};

// Adds visits[j] * weight to to[j] for j in 0 .. n-1; returns the sum of
// the new totals. In four independent lanes that the processor can work
// on at once.
__attribute__((noinline)) double add_share(double* const to, const double* const visits, double weight, std::int64_t n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  std::int64_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const double a = to[j] + visits[j] * weight, b = to[j + 1] + visits[j + 1] * weight;
    const double c = to[j + 2] + visits[j + 2] * weight, d = to[j + 3] + visits[j + 3] * weight;
    to[j] = a;
    to[j + 1] = b;
    to[j + 2] = c;
    to[j + 3] = d;
    s0 += a;
    s1 += b;
    s2 += c;
    s3 += d;
  }
  for (; j < n; ++j) {
    to[j] += visits[j] * weight;
    s0 += to[j];
  }
  return (s0 + s1) + (s2 + s3);
}

// Passes on the probability of class h at keys lo .. hi-1 (at most
// kBlockKeys of them) of the block that ends before block_end: every share
// of it to the cells its spins lead to, key after key along each edge.
BlockSums pass_on(const HotClass& h, double* const cells, std::int64_t lo, std::int64_t hi, std::int64_t block_end) {
  BlockSums sums;
  const std::int64_t n = hi - lo;
  double visits[1024];
  double* const from = cells + (h.cell0 + lo);
  for (std::int64_t j = 0; j < n; ++j) {
    visits[j] = from[j] * h.repeat;
    from[j] = 0;
  }
  sums.visits = sum_of(visits, n);
  for (int e = 0; e < h.edge_count; ++e) {
    const auto ue = static_cast<std::size_t>(e);
    const double weight = h.weight[ue];
    sums.added += add_share(from + h.cell_step[ue], visits, weight, n);
    if (h.back_in_block >> e & 1) {
      const std::int64_t late = std::min(n, block_end - lo - h.key_step[ue]);
      if (late > 0) {
        sums.late += sum_of(visits, late) * weight;
        sums.late_from = std::min(sums.late_from, lo + h.key_step[ue]);
      }
    }
  }
  if (h.has_behind) sums.behind = sums.visits * h.behind_weight;
  return sums;
}

// Asks the memory for the cells of class h at a block's keys from `key` on
// (where it plays), so that they are at hand when the pass reaches them.
void ask_ahead(const HotClass& h, const double* const cells, std::int64_t key) {
  const std::int64_t n = std::min(kBlockKeys, h.visit_hi - key);
  constexpr std::int64_t kLine = 64 / sizeof(double);
  for (std::int64_t j = 0; j < n; j += kLine) __builtin_prefetch(cells + (h.cell0 + key + j), 1);
}

// Passes the probability on, in the order of `hot`, until less than
// kSettled of it is still under way. A pass goes over the keys in blocks
// of kBlockKeys; at each block, one class after the other passes on the
// probability at all the block's keys at once. What a class sends back
// into the block, to the cells of a class that has been passed over there
// (a reset near the reference), is passed on again by going over the
// block again, a few times at most, before it waits for the next pass.
PassTotals MergedChain::pass_until_settled(const PassPlan& plan, double* const cells) const {
  const std::vector<HotClass>& hot = plan.hot;
  const auto count = static_cast<std::uint64_t>(classes_.size());
  const auto size = static_cast<std::uint64_t>(grid_.size);
  std::int64_t first_key = std::numeric_limits<std::int64_t>::max(), last_key = -1;
  for (const HotClass& h : hot) {
    first_key = std::min(first_key, h.visit_lo);
    last_key = std::max(last_key, h.visit_hi - 1);
  }
  PassTotals t;
  t.under_way = 1.0;
  t.ends.assign(static_cast<std::size_t>(grid_.size), 0.0);
  CompensatedSum spins, staked;
  double added = 0;
  std::int64_t from_key = first_key;  // no probability waits before it
  for (; t.under_way >= kSettled; ++t.passes) {
    if (t.passes == kMaxPasses)
      throw orbisk::Error::invalid_value("the exact probability does not settle: after " +
                                         std::to_string(kMaxPasses) + " passes " +
                                         orbisk::describe(orbisk::Value(t.under_way)) + " of it is still under way");
    const double settled = t.passes == 0 ? 0.0 : 1.0 - t.under_way;
    double behind = 0;  // what arrives where this pass has already been
    std::int64_t next_from = last_key + 1;
    for (std::int64_t block = from_key; block <= last_key; block += kBlockKeys) {
      const std::int64_t block_end = std::min(block + kBlockKeys, last_key + 1);
      // What came back into the block: enough of it to go over the keys
      // from where it came to again, and the rest, which waits.
      double late = 0, passed_on = 0;
      std::int64_t sweep_from = block;
      for (int repeat = 0; repeat < kBlockRepeats && (repeat == 0 || late > 0); ++repeat) {
        late = 0;
        std::int64_t late_from = block_end;
        for (const HotClass& h : hot) {
          const std::int64_t lo = std::max(sweep_from, h.visit_lo), hi = std::min(block_end, h.visit_hi);
          if (lo >= hi) continue;
          if (repeat == 0) ask_ahead(h, cells, lo + kPrefetchKeys);
          const BlockSums sums = pass_on(h, cells, lo, hi, block_end);
          spins.add(sums.visits);
          staked.add(sums.visits * h.amount);
          added += sums.added;
          passed_on += sums.visits;
          if (sums.late > kNegligible + kLateShare * passed_on) {
            late += sums.late;
            late_from = std::min(late_from, sums.late_from);
          } else if (sums.late > 0) {
            behind += sums.late;
            next_from = std::min(next_from, block);
          }
          if (sums.behind > 0) {
            behind += sums.behind;
            next_from = std::min(next_from, lo + h.behind_shift);
          }
        }
        sweep_from = late_from;
      }
      if (late > 0) {
        behind += late;
        next_from = std::min(next_from, block);
      }
      const std::uint64_t done = t.keys_done + static_cast<std::uint64_t>(block_end - block);
      if (progress_ && done / kProgressEvery != t.keys_done / kProgressEvery)
        progress_(ExactProgress{count * size, size, done, static_cast<std::uint64_t>(t.passes + 1), settled});
      t.keys_done = done;
    }
    t.under_way = behind;
    from_key = next_from;
    gather_ends(plan, cells, t);
  }
  t.spins = spins.value();
  t.staked = staked.value();
  t.added += added;
  return t;
}

// Takes the probability out of cells[0 .. n-1], which stand for the
// balance indices i0 .. i0+n-1, into `ends` and the sum `way`; returns the
// probability taken. Four exact sums side by side, without a branch on the
// mass: adding 0 changes none of them.
double take_ends(double* const cells, std::int64_t n, double* const ends, CompensatedSum& way) {
  CompensatedSum lanes[4];
  std::int64_t j = 0;
  for (; j + 4 <= n; j += 4)
    for (int l = 0; l < 4; ++l) {
      const double mass = cells[j + l];
      cells[j + l] = 0;
      ends[j + l] += mass;
      lanes[l].add(mass);
    }
  for (; j < n; ++j) {
    ends[j] += cells[j];
    lanes[0].add(cells[j]);
    cells[j] = 0;
  }
  double taken = 0;
  for (const CompensatedSum& lane : lanes) {
    way.add(lane.value());
    taken += lane.value();
  }
  return taken;
}

// Takes what ended in this pass out of the cells where it ended: every
// cell of a class that does not play, and those of the others where they
// do not. Emptied after every pass, a cell holds the probability of one
// pass, and the totals lose none of it to rounding.
void MergedChain::gather_ends(const PassPlan& plan, double* const cells, PassTotals& t) const {
  for (std::size_t c = 0; c < classes_.size(); ++c) {
    const ClassInfo& info = classes_[c];
    const ClassCells& where = plan.cells[c];
    // The keys from where the goal is reached end there, those below where
    // the stake fits above the loss limit at the loss limit, and those
    // between, of a class that does not play, at a table limit.
    const std::int64_t above = std::clamp(info.span.hi - info.first_offset, where.reach_lo, where.reach_hi);
    const std::int64_t below = std::clamp(info.span.lo - info.first_offset, where.reach_lo, above);
    auto take = [&](std::int64_t from, std::int64_t to, RunEnd way) {
      if (from >= to) return;
      // The sum of the values each way took on is off by at most a unit of
      // roundoff of it.
      t.added += take_ends(cells + where.cell(from), to - from, t.ends.data() + (from + info.first_offset),
                           t.way[static_cast<int>(way)]);
    };
    take(where.reach_lo, below, RunEnd::kLossLimit);
    take(above, where.reach_hi, RunEnd::kGoal);
    if (where.visit_lo < where.visit_hi) continue;  // between, it plays
    if (info.kind == ShapeNode::kDead) {
      for (std::int64_t key = below; key < above; ++key)
        if (cells[where.cell(key)] != 0) throw std::logic_error("a state of the exact chain plays where it cannot");
    } else {
      take(below, above, RunEnd::kTableLimit);
    }
  }
}

ExactResult MergedChain::solve_chain() {
  const auto count = static_cast<std::int64_t>(classes_.size());
  const std::int64_t size = grid_.size;
  const PassPlan plan = pass_plan();
  const auto needed = static_cast<double>(plan.cell_count);
  if (needed > static_cast<double>(max_states_)) refuse_exact_states(needed, max_states_);
  CellBuffer cells(static_cast<std::size_t>(plan.cell_count));
  const std::int32_t root = class_of_[static_cast<std::size_t>(root_)];
  const std::int64_t start_key = start_index_ - classes_[static_cast<std::size_t>(root)].first_offset;
  cells[static_cast<std::size_t>(plan.cells[static_cast<std::size_t>(root)].cell(start_key))] = 1.0;
  const PassTotals t = pass_until_settled(plan, cells.data());

  // What is left where a class plays is still under way.
  CompensatedSum open;
  for (const HotClass& h : plan.hot)
    for (std::int64_t key = h.visit_lo; key < h.visit_hi; ++key) open.add(cells[static_cast<std::size_t>(h.cell0 + key)]);
  if (progress_)
    progress_(ExactProgress{static_cast<std::uint64_t>(count * size), static_cast<std::uint64_t>(size), t.keys_done,
                            static_cast<std::uint64_t>(t.passes), 1.0 - open.value()});

  ExactTally tally;
  for (int w = 0; w < 3; ++w) tally.add_way(static_cast<RunEnd>(w), t.way[w].value());
  for (std::int64_t i = 0; i < size; ++i)
    if (t.ends[static_cast<std::size_t>(i)] > 0)
      tally.add_final(static_cast<double>(grid_.cents(i)) / 100.0, t.ends[static_cast<std::size_t>(i)]);
  tally.spin(t.spins, t.staked);
  // Rounding: every share a visit passes on is off by at most 4 roundings
  // of it (the repeat, the weight and the two products), and these shares
  // add up to no more than the visits; every sum a cell took on by at most
  // one. The rest of the computation passes such an error on to the totals
  // within a factor (1 + 4u)^spins of it, far below kPassedOn.
  const double rounding = kPassedOn * kUnitRoundoff * (4 * t.spins + t.added);
  // The states of the chain: every balance where a class plays.
  std::uint64_t states = 0, resets = 0;
  for (const ClassInfo& c : classes_)
    if (c.kind == ShapeNode::kLive && c.span.lo < c.span.hi)
      states += static_cast<std::uint64_t>(c.span.hi - c.span.lo);
  const ClassInfo& first = classes_[static_cast<std::size_t>(root)];
  resets = static_cast<std::uint64_t>(std::max<std::int64_t>(first.span.hi - first.span.lo, 0));
  return tally.finish(p_, open.value(), rounding, states, resets);
}

ExactResult MergedChain::solve() {
  make_grid();
  // Refused at once, before the shape of a round is built.
  const double estimated = estimate();
  if (estimated > static_cast<double>(max_states_)) refuse_exact_states(estimated, max_states_);
  build_shape();
  merge_offsets();
  describe_classes();
  return solve_chain();
}

}  // namespace

bool merged_chain_applies(const SimulationParams& p, const RunLimits& limits) {
  // Far enough inside the cents domain that every balance of the grid is
  // tracked in cents.
  constexpr double kRoom = kCentsBound / 4;
  return p.start_in_cents && limits.playable >= 1 && limits.playable <= p.table_levels &&
         limits.playable < p.level_count && std::fabs(p.floor) < kRoom && std::fabs(p.target) < kRoom &&
         std::fabs(p.initial_balance) < kRoom;
}

double merged_states_estimate(const SimulationParams& p, const RunLimits& limits) {
  return MergedChain(p, limits, {}, kMaxMergedStates).estimate_states();
}

ExactResult exact_success_merged(const SimulationParams& p, const RunLimits& limits, const ExactProgressFn& progress,
                                 std::uint64_t max_states) {
  MergedChain chain(p, limits, progress, max_states);
  return chain.solve();
}

}  // namespace drovik
