/*
 * Works out the stakes of the spin that a finished run did not play, and puts the reason for the
 * stop into words. next_stakes replays the spins on a Followed record in whole cents, so that
 * doubling stays exact, and its result reaches stop_reason as RunEnd::next. stop_reason picks the
 * test by the saved outcome. The loss_limit_reason and table_limit_reason helpers answer only when
 * the figures really fail the test; otherwise a general sentence takes their place.
 */
#include "reports/stop_reason.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "table/chips.h"

namespace orbisk_sim {
namespace {

Cents cents_of(double amount) { return rounded_cents(amount); }
double money_of(Cents cents) { return static_cast<double>(cents) / 100; }

// The progression of a live run as the host follows it from the table.
struct Followed {
  // The level minus one. A recovery win sets it from a level instead of counting, so level 3 is
  // stored as 2.
  int losses = 0;
  // With repeat set the next layout is the last one put down again; adds_numbers and doubles then
  // say what is done to it first.
  bool repeat = false, doubles = false, adds_numbers = true, conservative = false;
  bool numbers_known = true;
  Cents straight_up = 0, dozen = 0;  // the level's stakes
  Cents high_mark = 0;
};

bool among_first(int result, const std::vector<int>& numbers, std::size_t n) {
  auto end = numbers.begin() + static_cast<std::ptrdiff_t>(std::min(n, numbers.size()));
  return std::find(numbers.begin(), end, result) != end;
}

// Level 1 (no losses) covers the first 2 numbers of the list, one loss 4, two losses 6.
std::size_t covered(int losses) { return static_cast<std::size_t>(2 * (losses + 1)); }

// The numbers that the level's pair adds after a loss: positions
// 2 (losses + 1) - 2 and - 1 of the list, clipped to its length.
std::size_t new_pair_size(int losses, std::size_t list_size) {
  std::size_t end = covered(losses);
  // With 5 numbers and 2 losses, end is 6 and the pair starts at 4, so one number is left to add;
  // with 4 numbers there is none. Testing end - 2 against the size first keeps the unsigned
  // subtraction from wrapping.
  return end > list_size ? (end - 2 >= list_size ? 0 : list_size - (end - 2)) : 2;
}

// Reads max_loss without a test, so callers must have checked that it is set.
std::string loss_floor_text(const RunEnd& r) {
  return fmt::format("{} ({} minus the loss limit of {})", amount_text(r.initial_balance - *r.max_loss),
                     amount_text(r.initial_balance), amount_text(*r.max_loss));
}

// The loss limit test of the strategy, `balance - stake < floor`, when the
// host can name the stake that fails it.
std::optional<std::string> loss_limit_reason(const RunEnd& r) {
  if (!r.max_loss || !r.next) return std::nullopt;
  double floor = r.initial_balance - *r.max_loss, left = r.final_balance - r.next->total;
  // A stake that would leave the balance exactly on the floor still fits, so it gives no reason
  // here.
  if (!(left < floor)) return std::nullopt;
  const std::string stake = amount_text(r.next->total);
  return fmt::format("the next stake ({}) no longer fits above the loss limit: {} - {} = {} is below {}", stake,
                     amount_text(r.final_balance), stake, amount_text(left), loss_floor_text(r));
}

std::optional<std::string> table_limit_reason(const RunEnd& r) {
  if (!r.next) return std::nullopt;
  // The dozen limit is tested first and is the one named when both are exceeded. A stake equal to
  // its limit is allowed.
  if (r.max_dozen && r.next->dozen > *r.max_dozen)
    return fmt::format("the next dozen stake ({}) would exceed the table's dozen limit of {}",
                       amount_text(r.next->dozen), amount_text(*r.max_dozen));
  if (r.max_straight_up && r.next->number > *r.max_straight_up)
    return fmt::format("the next straight-up stake ({}) would exceed the table's straight-up limit of {}",
                       amount_text(r.next->number), amount_text(*r.max_straight_up));
  return std::nullopt;
}

std::string loss_limit_in_general(const RunEnd& r) {
  if (!r.max_loss) return "the next stake no longer fits above the loss limit";
  // Gives the room above the floor in place of the stake: with 100 at the start, a loss limit of
  // 100 and 30 left, the room is 30.
  return fmt::format("the next stake no longer fits above the loss limit: {} leaves only {} above {}",
                     amount_text(r.final_balance), amount_text(r.final_balance - (r.initial_balance - *r.max_loss)),
                     loss_floor_text(r));
}

std::string table_limit_in_general(const RunEnd& r) {
  std::string text = "a stake of the next spin would exceed the table's limits";
  // The figures are added only when both limits are known.
  if (r.max_straight_up && r.max_dozen)
    text += fmt::format(" (straight-up {}, dozen {})", amount_text(*r.max_straight_up), amount_text(*r.max_dozen));
  return text;
}

}  // namespace

std::string amount_text(double amount) { return money_text(cents_of(amount)); }

std::optional<NextStakes> next_stakes(const std::vector<SpinRecord>& spins, const std::vector<double>& curve,
                                      double base_unit, const std::optional<std::vector<int>>& numbers,
                                      bool redraws_numbers, const Progression& p) {
  // The curve holds the starting balance plus one entry per spin. This check also guarantees that
  // curve.front() and curve[i + 1] exist below.
  if (curve.size() != spins.size() + 1) return std::nullopt;
  const Cents first_dozen = cents_of(5 * base_unit), first_number = cents_of(base_unit);
  Followed f;
  f.dozen = first_dozen, f.straight_up = first_number;
  f.high_mark = cents_of(curve.front());
  f.numbers_known = numbers.has_value();
  for (std::size_t i = 0; i < spins.size(); ++i) {
    if (!f.repeat) f.conservative = false;  // a fresh layout went down: the conservative one, if due
    // Tested inside the loop, because only a further spin needs the numbers to be judged. If they
    // became unknown at the last spin, or there was no spin, the level-1 stakes below can still be
    // given.
    if (!f.numbers_known) return std::nullopt;
    const Cents balance = cents_of(curve[i + 1]);
    if (among_first(spins[i].result, *numbers, covered(f.losses))) {
      f.doubles = false;
      // Reaching the old high mark exactly is enough to return to level 1.
      if (balance >= f.high_mark) {
        f.repeat = false, f.adds_numbers = true, f.losses = 0;
        f.dozen = first_dozen, f.straight_up = first_number, f.high_mark = balance;
        if (redraws_numbers) f.numbers_known = false;
      } else {
        f.conservative = true, f.adds_numbers = false;
        // The dozen and straight-up stakes stay as they are, since the last layout is repeated
        // unchanged. With adds_numbers off, later losses double that layout without widening it
        // until a new high mark is reached.
        f.losses = p.nearest_level(money_of(f.high_mark - balance)) - 1;
      }
    } else {
      f.repeat = true, f.doubles = true, f.losses += 1;
      f.dozen *= 2, f.straight_up *= 2;
    }
  }
  // With a base unit of 1, the first layout is 2 x 5 + 2 x 1 = 12. After one loss straight_up is
  // 2, so the new pair adds 2 x 1 and the total is (12 + 2) x 2 = 28, which equals two dozens at
  // 10 and four numbers at 2. The halving loses no cent because the loss has just doubled
  // straight_up.
  Cents total = 0;
  if (f.repeat) {
    total = spins.empty() ? 0 : spins.back().layout.total();
    // Each new number gets half the new straight-up stake before the doubling.
    if (f.adds_numbers && numbers)
      total += static_cast<Cents>(new_pair_size(f.losses, numbers->size())) * (f.straight_up / 2);
    if (f.doubles) total *= 2;
  } else {
    // The level-1 layout of the first pair: built from the base unit, or fresh.
    total = 2 * first_dozen + 2 * first_number;
  }
  return NextStakes{money_of(total), money_of(f.dozen), money_of(f.straight_up)};
}

std::string stop_reason(const RunEnd& r) {
  if (r.outcome == "Won")
    return fmt::format("it reached the goal: the balance {} is at least {} ({} plus the goal of {})",
                       amount_text(r.final_balance), amount_text(r.initial_balance + r.goal),
                       amount_text(r.initial_balance), amount_text(r.goal));
  // value_or builds its argument even when a reason was found, so the general text must cope with
  // a run that has no max_loss.
  if (r.outcome == "Lost") return loss_limit_reason(r).value_or(loss_limit_in_general(r));
  if (r.outcome == "Table Limit") return table_limit_reason(r).value_or(table_limit_in_general(r));
  if (r.outcome == "Tied") {
    // A tie tells only where the balance ended, so both tests are tried, the loss limit first.
    if (auto reason = loss_limit_reason(r)) return "the balance is where it started, and " + *reason;
    if (auto reason = table_limit_reason(r)) return "the balance is where it started, and " + *reason;
    return "the balance is where it started, and the next stake no longer fits above the loss limit or a "
           "stake would exceed the table's limits";
  }
  return "";
}

}  // namespace orbisk_sim
