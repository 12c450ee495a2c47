// The rules of one simulated spin, shared by the simulator and the exact
// success probability so that the two can never disagree on a rule.
//
// A run bets on the first and the third dozen and on the first numbers of
// kKexNumbers; a miss doubles both stakes and covers two more numbers, a hit
// that brings the balance back to the reference balance resets them. Every
// stake is fixed by the count of consecutive misses (`losses`), so the
// stakes of every level are worked out once, into SimParams::levels.
//
// Balances are doubles, computed exactly as the run's double arithmetic
// leaves them. While every amount lies below kCentsBound the balance is also
// tracked in whole cents: then the two-decimal rounding of balance - stake +
// return is the exact sum of the cents, which keeps the loop-carried work of
// a spin to integer additions. Below that bound the errors of the double
// arithmetic (at most a few dozen operations of 2^-16 each between two
// roundings, since every unrounded step doubles the stakes) stay far below
// half a cent, so both ways give the same double.
//
// The simulator goes further (CentsRun): while a balance is surely above the
// loss limit and below the goal by its cents alone, a run keeps no double
// at all. Only where its cents cannot decide, within a quarter of a cent of
// a threshold, is the double worked out (settle) and the rule applied to it.
#ifndef DROVIK_SIMULATION_SPIN_STEP_H_
#define DROVIK_SIMULATION_SPIN_STEP_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "arithmetic/rounding.h"

namespace drovik {

// The straight-up numbers, in the order in which a run takes them.
inline constexpr std::array<int, 24> kKexNumbers = {0,  1,  2,  34, 3,  35, 36, 26, 32, 12, 28, 4,
                                                    7,  25, 29, 6,  9,  27, 31, 11, 33, 30, 5,  8};

// From this many losses on, all 24 numbers are covered.
inline constexpr int kFullCoverLosses = 11;

// Stakes of at least 0.01 overflow to infinity within 1031 doublings; the
// level whose total stake is infinite ends every run, so no run gets past it.
inline constexpr int kMaxLevels = 1040;

// Amounts (in money units) below which balances are tracked in cents.
inline constexpr double kCentsBound = 0x1p36;
inline constexpr std::int64_t kCentsBoundCents = static_cast<std::int64_t>(kCentsBound) * 100;

// References (rounded to cents) below this are held in cents, and exactly:
// x * 100 of such a double lies within a hundredth of its whole number of
// cents. One spin from a tracked balance moves it by three amounts below
// kCentsBound at most, so never beyond this bound either.
inline constexpr double kReferenceBound = 0x1p38;

// Bit n set: number n lies in the first or the third dozen.
inline constexpr std::uint64_t kDozenMask = ((std::uint64_t{1} << 13) - 2) |
                                            (((std::uint64_t{1} << 12) - 1) << 25);

// What a spin makes of its outcome at one level: bit 1 a hit, bit 0 a dozen.
// The one covered number outside the dozens is 0.
enum OutcomeClass : std::uint8_t { kNothing = 0, kDozenOnly = 1, kZeroHit = 2, kNumberHit = 3 };

// The position of each outcome in kKexNumbers, 24 for none (10, 13..24 and
// anything outside 0..36, which all come to index 37).
inline constexpr std::array<std::uint8_t, 38> kRank = [] {
  std::array<std::uint8_t, 38> rank{};
  rank.fill(24);
  for (std::size_t i = 0; i < kKexNumbers.size(); ++i) rank[kKexNumbers[i]] = static_cast<std::uint8_t>(i);
  return rank;
}();

// The stakes and returns of one level (`losses` consecutive misses).
struct Level {
  double dozen = 0;        // stake on each dozen, rounded to cents
  double straight_up = 0;  // stake on each covered number, rounded to cents
  double amount = 0;       // total stake of the spin, rounded to cents
  double win_zero = 0;     // return of a hit on 0: 36 * straight_up
  double win_number = 0;   // return of any other hit: 36 * straight_up + 3 * dozen
  double win_dozen = 0;    // return of a dozen without a hit: 3 * dozen
  int covered = 0;           // the first `covered` numbers of kKexNumbers are covered
  bool zero_resets = false;  // a hit on 0 resets whatever the balance
  bool in_cents = false;     // every amount above lies below kCentsBound
};

// A cents test that no balance passes.
inline constexpr std::int64_t kNoCents = std::numeric_limits<std::int64_t>::max();

// The levels with rows in the cents tables (far more than stakes of at
// least a cent can have below kCentsBound), and the slots of a row:
// outcomes 0..36, and 37 for any other.
inline constexpr int kTableLevels = 48;
inline constexpr int kOutcomeSlots = 38;

// A spin resets exactly when its new cents - the reference's cents + bias
// is not negative: a bias of 0 on a hit that resets at or above the
// reference, kAlwaysResets on a hit on 0 that resets whatever the balance,
// kNeverResets when nothing is hit. Far from overflowing beside any
// reference, even kFarAbove, and with a change of the balance added.
inline constexpr std::int64_t kAlwaysResets = std::int64_t{1} << 62;
inline constexpr std::int64_t kNeverResets = -kAlwaysResets;

// What a spin at one level does with each outcome slot, in cents, and the
// level's tests in cents. A run in cents steps from row to row: the work it
// carries from spin to spin is a few loads from one row and integer sums.
struct CentsRow {
  std::array<std::int64_t, kOutcomeSlots> delta{};  // the change of the balance
  // delta + the spin's reset bias (see kAlwaysResets): the spin resets
  // exactly when cents - reference + reset_test is not negative, cents and
  // reference as they were before it.
  std::array<std::int64_t, kOutcomeSlots> reset_test{};
  // The row of the level after a spin that does not reset: the next row on
  // a miss, this one on a hit. (Rows point into their own SimParams, which
  // therefore is never copied.)
  std::array<const CentsRow*, kOutcomeSlots> next{};
  // All ones when the spin pays nothing (neither a hit nor a dozen), else 0.
  std::array<std::int64_t, kOutcomeSlots> unpaid{};
  // The `sure` of the row `next`, known without reading that row.
  std::array<std::int64_t, kOutcomeSlots> next_sure{};
  // A balance of at least `sure` cents is at or above the least balance
  // that plays at this level, one of fewer than `maybe` cents below it,
  // whatever the errors of the double arithmetic. Neither is sure in the
  // rows from table_levels on.
  std::int64_t sure = kNoCents, maybe = -kNoCents;
  // HotLevels::target_cents and goal_cents, the first row (where a reset
  // leads) and its `sure`: in every row, so that a run in cents needs
  // nothing else.
  std::int64_t target = 0, goal = 0;
  const CentsRow* first = nullptr;
  std::int64_t first_sure = 0;
};

// What the hot loop reads of the levels, one array per amount, so that a
// value of level l is one load at index l. In cents: a hit on a number
// other than 0 lies in a dozen too, so it returns win_zero + win_dozen.
struct HotLevels {
  std::array<std::int64_t, kMaxLevels> amount{}, win_zero{}, win_dozen{};  // cents, while in_cents
  std::array<double, kMaxLevels> amount_double{};  // Level::amount
  // initial_balance - max_loss + amount: the least balance that plays
  std::array<double, kMaxLevels> threshold{};
  // The rows of levels 0 .. table_levels-1, then rows that no test passes.
  std::array<CentsRow, kTableLevels + 1> rows{};
  // A paid balance is at or above the target exactly when its cents reach
  // goal_cents (kNoCents for a target beyond the cents domain). A run in
  // cents goes on only below target_cents, which is goal_cents or the edge
  // of the domain, so that the balances it passes stay tracked.
  std::int64_t target_cents = 0, goal_cents = 0;
};

// The state of a run between two spins. (The integers and the doubles
// alternate, which keeps the compiler from packing the two cents into one
// vector register, a detour on every spin.)
struct SimState {
  // The balance in whole cents while it is tracked (|cents| below
  // kCentsBoundCents); kUntracked when it is not.
  std::int64_t cents = 0;
  double balance = 0;
  // The reference balance (rounded to cents), in cents; beyond
  // kReferenceBound kFarAbove or kFarBelow, which compare with the cents of
  // any spin from a tracked balance as the reference would, and the
  // reference is far_reference.
  std::int64_t reference_cents = 0;
  double far_reference = 0;
  std::int64_t losses = 0;
};

inline constexpr std::int64_t kUntracked = -(std::int64_t{1} << 62);

// True while the balance of s is tracked in cents.
inline bool tracked(const SimState& s) {
  return static_cast<std::uint64_t>(s.cents + kCentsBoundCents) <
         static_cast<std::uint64_t>(2 * kCentsBoundCents);
}

// Far beyond any tracked balance, and far from overflowing beside one, even
// doubled and added to a SpinCell test.
inline constexpr std::int64_t kFarAbove = std::int64_t{1} << 60;
inline constexpr std::int64_t kFarBelow = -kFarAbove;

// The reference balance of s, rounded to cents.
inline double reference_of(const SimState& s) {
  return s.reference_cents == kFarAbove || s.reference_cents == kFarBelow
             ? s.far_reference
             : static_cast<double>(s.reference_cents) / 100.0;
}

// A run while it stays inside the cents tests, in whole cents alone: its
// balance as a double is worked out only when it leaves them (settle). The
// balance was last paid `unpaid` spins ago; every spin since was a miss, one
// level each, so the double is the paid balance less those levels' amounts,
// subtracted one by one as the run does.
struct CentsRun {
  std::int64_t cents = 0;
  std::int64_t reference_cents = 0;
  const CentsRow* row = nullptr;  // the row of the level, p.hot.rows[losses]
  std::int64_t unpaid = 0;
};

// The inputs of a run and what follows from them alone.
struct SimParams {
  SimParams() = default;
  SimParams(const SimParams&) = delete;  // hot.rows point into it
  SimParams& operator=(const SimParams&) = delete;

  double base_unit = 0, initial_balance = 0, goal = 0, max_loss = 0;
  double floor = 0;   // initial_balance - max_loss
  double target = 0;  // initial_balance + goal
  SimState start;     // the state before the first spin
  int level_count = 0;
  int cents_levels = 0;  // levels 0 .. cents_levels-1 are in_cents (stakes only grow)
  int table_levels = 0;  // levels with rows in hot.rows: min(cents_levels, kTableLevels)
  bool start_in_cents = false;  // cents_run_can_start(start)
  CentsRun start_run;           // cents_run_of(start), when start_in_cents
  std::array<Level, kMaxLevels> levels;
  HotLevels hot;
};

// The table limits of a run, and how many levels they leave playable.
struct RunLimits {
  double straight_up = 0;  // element 0 of max_bets
  double dozen = 0;        // element 5 of max_bets
  // Levels 0 .. playable-1 have both stakes within the limits: the stakes
  // never fall from one level to the next, so those levels are a prefix.
  int playable = 0;
  // The end of the rows that the run may play: rows + min(playable, all).
  const CentsRow* rows_end = nullptr;
  // The run starts in cents (see CentsRun) and surely plays its first spin.
  bool cents_start = false;
};

// Works out the levels of a run. Levels are built up to the first one whose
// total stake is not finite, or whose dozen stake is not positive (no run
// gets beyond such a level, or it does not start). Cheap: no heap.
void make_sim_params(double base_unit, double initial_balance, double goal, double max_loss,
                     SimParams& out);

// The limits of a run from elements 0 and 5 of max_bets.
RunLimits make_run_limits(const SimParams& p, double straight_up, double dozen);

// The state before the first spin.
inline SimState start_state(const SimParams& p) { return p.start; }

// True when the run plays another spin: the next stake fits above the loss
// limit, the goal is not reached and both stakes are within the limits.
inline bool continues(const SimState& s, const SimParams& p, const RunLimits& lim) {
  return s.losses < lim.playable && s.balance >= p.hot.threshold[s.losses] && s.balance < p.target;
}

// True when the run reached its goal (its answer is "yes").
inline bool succeeded(const SimState& s, const SimParams& p) { return s.balance >= p.target; }

// The class of an outcome at a level; one outside 0..36 lies in no dozen and
// is covered by no bet. A spin takes nothing else from its outcome, so
// outcomes of one class lead to the same state.
inline OutcomeClass outcome_class(std::int64_t outcome, const Level& v) {
  const std::uint64_t o = static_cast<std::uint64_t>(outcome) <= 36 ? static_cast<std::uint64_t>(outcome) : 37;
  return static_cast<OutcomeClass>((kRank[o] < v.covered ? 2 : 0) | ((kDozenMask >> o) & 1));
}

namespace detail {
// The spin for states or levels outside the cents domain, in plain doubles.
void advance_in_doubles(SimState& s, OutcomeClass c, const SimParams& p);
// The same, by value.
SimState advanced_in_doubles(SimState s, OutcomeClass c, const SimParams& p);

// mask ? a : b, for a mask of all ones or none, without a branch.
inline double select(std::int64_t mask, double a, double b) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128d m = _mm_castsi128_pd(_mm_cvtsi64_si128(mask));
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, _mm_set_sd(a)), _mm_andnot_pd(m, _mm_set_sd(b))));
#else
  const auto m = static_cast<std::uint64_t>(mask);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & m) |
                               (std::bit_cast<std::uint64_t>(b) & ~m));
#endif
}

// mask ? x : +0.0, for a mask of all ones or none. On the bits, as the
// simulator carries the balance in an integer register.
inline double masked(std::int64_t mask, double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & static_cast<std::uint64_t>(mask));
}
}  // namespace detail

// The outcome slot of an outcome.
inline std::uint64_t outcome_slot(std::int64_t outcome) {
  return static_cast<std::uint64_t>(outcome) <= 36 ? static_cast<std::uint64_t>(outcome) : 37;
}

// Plays one spin with `outcome` on s. REQUIRES: continues(s, p, limits).
inline void advance(SimState& s, std::int64_t outcome, const SimParams& p) {
  const std::int64_t losses = s.losses;
  if (!(tracked(s) && losses < p.table_levels)) [[unlikely]] {
    // By value, so that s itself can stay in registers.
    s = detail::advanced_in_doubles(s, outcome_class(outcome, p.levels[losses]), p);
    return;
  }
  // Without branches, as which way a spin goes is as random as the wheel:
  // masks of all ones or none.
  const std::uint64_t o = outcome_slot(outcome);
  const CentsRow& row = p.hot.rows[static_cast<std::size_t>(losses)];
  const std::int64_t cents = s.cents + row.delta[o];
  const std::int64_t reset = ~((s.cents - s.reference_cents + row.reset_test[o]) >> 63);
  const std::int64_t miss = row.next[o] != &row ? 1 : 0;
  // A spin pays out exactly on a hit or a dozen; a paid balance is rounded
  // to cents (and so equals its own rounding), an unpaid one is not.
  // As (balance or +0) + (-amount or the paid balance): both ways that is
  // exactly what a run computes (a paid balance is never -0).
  const std::int64_t pays = ~row.unpaid[o];
  const double addend = detail::select(pays, static_cast<double>(cents) / 100.0,
                                       -p.hot.amount_double[losses]);
  s.balance = detail::masked(~pays, s.balance) + addend;
  s.cents = cents;  // beyond the bound, untracked from now on
  s.reference_cents ^= (s.reference_cents ^ cents) & reset;
  s.losses = (losses + miss) & ~reset;
}

// The state after one spin with `outcome`. REQUIRES: continues(s, p, limits).
inline SimState step(SimState s, std::int64_t outcome, const SimParams& p) {
  advance(s, outcome, p);
  return s;
}

inline std::int64_t losses_of(const CentsRun& r, const SimParams& p) { return r.row - p.hot.rows.data(); }

// True when s can go on as a CentsRun: tracked, within the rows, and its
// balance exactly its cents (a paid balance, or one that happens to be).
inline bool cents_run_can_start(const SimState& s, const SimParams& p) {
  return tracked(s) && s.losses < p.table_levels &&
         s.balance == static_cast<double>(s.cents) / 100.0;
}

// The CentsRun of s. REQUIRES: cents_run_can_start(s, p).
inline CentsRun cents_run_of(const SimState& s, const SimParams& p) {
  return {s.cents, s.reference_cents, p.hot.rows.data() + s.losses, 0};
}

// True while r surely plays another spin: what continues() decides, shown
// by its cents alone, for a run whose limits end the rows at rows_end.
// False is not "stops": see cents_run_stops.
inline bool cents_run_continues(const CentsRun& r, const CentsRow* rows_end) {
  return r.row < rows_end && r.cents < r.row->target && r.cents >= r.row->sure;
}

// True when r surely does not play another spin; then it succeeded
// exactly when r.cents >= r.row->goal. When neither this nor
// cents_run_continues holds, settle and ask continues().
inline bool cents_run_stops(const CentsRun& r, const CentsRow* rows_end) {
  // | rather than ||: one branch, as which test ends a run is random.
  return (r.row >= rows_end) | (r.cents >= r.row->goal) | (r.cents < r.row->maybe);
}

namespace detail {
// When gap + reset_test is not negative (the spin resets; gap is the cents
// less the reference's before the spin): reference = cents (after it),
// next = first and sure = first_sure. Plain C++, for compilers without the
// conditional moves below.
inline void select_on_reset_portable(std::int64_t gap, const std::int64_t& reset_test, std::int64_t cents,
                                     std::int64_t& reference, const CentsRow* const& first,
                                     const CentsRow*& next, const std::int64_t& first_sure, std::int64_t& sure) {
  const bool reset = gap + reset_test >= 0;
  const std::int64_t mask = -static_cast<std::int64_t>(reset);
  reference ^= (reference ^ cents) & mask;
  const auto at = reinterpret_cast<std::uintptr_t>(next), start = reinterpret_cast<std::uintptr_t>(first);
  next = reinterpret_cast<const CentsRow*>(at ^ ((at ^ start) & static_cast<std::uintptr_t>(mask)));
  sure ^= (sure ^ first_sure) & mask;
}

// The same by conditional moves, as which way a spin goes is as random as
// the wheel: a branch would be mispredicted on every other reset, and the
// compiler makes one of the plain code. The gap is known before the row
// is read, so the next row waits for one load, one addition and a move.
inline void select_on_reset(std::int64_t gap, const std::int64_t& reset_test, std::int64_t cents,
                            std::int64_t& reference, const CentsRow* const& first, const CentsRow*& next,
                            const std::int64_t& first_sure, std::int64_t& sure) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("add %[reset_test], %[gap]\n\t"
      "cmovns %[cents], %[reference]\n\t"
      "cmovns %[first], %[next]\n\t"
      "cmovns %[first_sure], %[sure]"
      : [reference] "+r"(reference), [next] "+r"(next), [sure] "+r"(sure), [gap] "+r"(gap)
      : [cents] "r"(cents), [reset_test] "m"(reset_test), [first] "m"(first), [first_sure] "m"(first_sure)
      : "cc");
#else
  select_on_reset_portable(gap, reset_test, cents, reference, first, next, first_sure, sure);
#endif
}

// outcome_slot(outcome), for the hot loop: one compare and one conditional
// move from memory.
inline std::uint64_t fast_outcome_slot(std::int64_t outcome) {
#if defined(__GNUC__) && defined(__x86_64__)
  static constexpr std::uint64_t kOther = 37;
  auto o = static_cast<std::uint64_t>(outcome);
  asm("cmp $36, %[o]\n\t"
      "cmova %[other], %[o]"
      : [o] "+r"(o)
      : [other] "m"(kOther)
      : "cc");
  return o;
#else
  return outcome_slot(outcome);
#endif
}
}  // namespace detail

// One spin of a CentsRun, the same as advance() on its state. Returns the
// `sure` of its new row, found sooner than through the row itself: the end
// of a run is then known a few cycles sooner.
// REQUIRES: cents_run_continues(r, rows_end) for some rows_end.
inline std::int64_t advance_cents(CentsRun& r, std::int64_t outcome) {
  const std::uint64_t o = detail::fast_outcome_slot(outcome);
  const CentsRow& row = *r.row;
  const std::int64_t gap = r.cents - r.reference_cents;
  r.cents += row.delta[o];
  r.unpaid = (r.unpaid + 1) & row.unpaid[o];
  const CentsRow* next = row.next[o];
  std::int64_t sure = row.next_sure[o];
  detail::select_on_reset(gap, row.reset_test[o], r.cents, r.reference_cents, row.first, next, row.first_sure,
                          sure);
  r.row = next;
  return sure;
}

// The state of r, with its balance as the run's double arithmetic leaves
// it; `from` is the state r started from (for a far reference).
SimState settle(CentsRun r, const SimState& from, const SimParams& p);

}  // namespace drovik

#endif  // DROVIK_SIMULATION_SPIN_STEP_H_
