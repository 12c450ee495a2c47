/*
 * Runs the betting cycle of the table and accounts for the player's chips. can_I_bet() hands out a
 * window, click_at_base_unit() selects a chip, and the clicks on numbers and dozens move its value
 * from the balance to the layout. result_check() then waits for the spin to end, pays out, records
 * the spin and empties the layout. players_window_ and close_reported_ hold the place in this
 * cycle, and chips are refused when it does not allow them.
 */
#include "table/table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "orbisk/check.h"
#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

// A whole number lo..hi, also when written as a real (2.0).
std::optional<int> whole_in(const Value& v, int lo, int hi) {
  double x = 0;
  if (v.is_number_integer() || v.is_number_unsigned()) {
    // Compared while unsigned, as a value beyond the signed 64-bit range would not survive the
    // conversion below.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) return std::nullopt;
    x = static_cast<double>(v.get<std::int64_t>());
  } else if (v.is_number_float()) {
    x = v.get<double>();
    // 2.5 stops here, and so does a NaN, which equals nothing; an infinity goes on to the range
    // test.
    if (x != std::floor(x)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (x < lo || x > hi) return std::nullopt;
  return static_cast<int>(x);
}

std::string chip_list() {
  std::string text;
  for (Cents chip : kChipCents) text += (text.empty() ? "" : ", ") + money_text(chip);
  return text;
}

// A balance as the strategy passes it: its cents, rounded.
std::optional<Cents> balance_cents(const Value& v) {
  if (!v.is_number() || v.is_boolean()) return std::nullopt;
  double x = v.get<double>();
  // The limit keeps the cents below 1e15, which a double still holds exactly and which fits 64
  // bits with room to spare.
  if (!std::isfinite(x) || std::fabs(x) >= 1e13) return std::nullopt;
  // Rounded, not cut off: 0.29 * 100 comes out just under 29 as a double.
  return std::llround(x * 100);
}

}  // namespace

Table::Table(ReferenceHost& host) : host_(host), clock_(host), light_left_(host.options().light) {}

void Table::remove_observer(TableObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Table::set_starting_balance(Cents cents) {
  starting_balance_ = balance_ = cents;
  balance_known_ = true;
}

void Table::notice(const std::string& text) {
  for (TableObserver* o : observers_) o->on_notice(text);
}

// Each true answer uses up one of the count: starting from 2, the answers are true, true, then
// false.
bool Table::is_light() {
  if (light_left_ <= 0) return false;
  --light_left_;
  return true;
}

void Table::mute() {
  muted_ = true;
  notice("table muted");
}

void Table::speak_message() {
  ++prompts_spoken_;
  notice("the table speaks its prompt");
}

// With the first opening at 100 and a period of 20, t = 119 gives window 1 and t = 120 window 2; a
// time before 100 gives 0 or less.
std::int64_t Table::window_at(double t) const {
  return static_cast<std::int64_t>(std::floor((t - first_open_) / kPeriod)) + 1;
}

bool Table::can_I_bet() {
  double t = clock_.now();
  // The first question starts the dealing, so that window 1 opens at that moment and the player
  // has all of its betting time.
  if (!dealing_) {
    dealing_ = true;
    first_open_ = t;
  }
  if (players_window_ != 0) {
    // The player's window was reported once already.
    if (!close_reported_) return false;
    // After the close: the result shows when the next window opens.
    clock_.wait_until(open_at(players_window_ + 1));
    // The player's window is kept, because result_check() has yet to read its spin; asking again
    // before that gives true again.
    return true;
  }
  // A wall clock that is set back can give a time before the first opening; window numbers must
  // stay at 1 or more, since 0 means none.
  std::int64_t k = std::max<std::int64_t>(window_at(t), 1);
  // With the first opening at 0, t = 16 lies in window 1, which closed at 15: the wait runs to 20
  // and window 2 is taken.
  if (t >= close_at(k)) clock_.wait_until(open_at(++k));  // the ball is spinning: wait for the next window
  players_window_ = k;
  close_reported_ = false;
  return true;
}

bool Table::bet_time_closed() {
  if (players_window_ == 0) return false;
  clock_.wait_until(close_at(players_window_));
  // From here on chips are refused, and can_I_bet() may answer true once more.
  close_reported_ = true;
  return true;
}

int Table::result_check() {
  if (players_window_ == 0)
    throw orbisk::Error::host("result_check: no spin to read: no betting window has been reported open "
                              "(can_I_bet) since the last result");
  // When can_I_bet() has already waited for this moment, there is no wait left here.
  clock_.wait_until(open_at(players_window_ + 1));
  std::int64_t outcome = host_.draw_outcome();
  // Tested before anything changes, as the result indexes the stakes; a failure leaves the chips
  // and the window as they were.
  if (outcome < 0 || outcome > 36)
    throw orbisk::Error::host("result_check: the wheel gave " + std::to_string(outcome) + ", not 0 to 36");
  int result = static_cast<int>(outcome);
  SpinRecord spin;
  spin.spin = static_cast<int>(spins_.size()) + 1;
  spin.result = result;
  spin.staked = layout_.total();
  spin.returned = layout_.returned_for(result);
  // The stakes left the balance when they were put down, so the whole return goes in: 1000 less 5
  // on the winning number is 995, and 180 back makes 1175.
  balance_ += spin.returned;
  spin.balance = balance_;
  spin.layout = layout_;
  spins_.push_back(spin);
  layout_ = Layout();
  players_window_ = 0;
  close_reported_ = false;
  // Observers are told last, when the table is already set for the next window.
  for (TableObserver* o : observers_) o->on_spin(spins_.back());
  return result;
}

// The position is checked but moves nothing on the table; the click is only counted.
void Table::click_at(const Value& x, const Value& y) {
  orbisk::check_number(x, "click_at: x", orbisk::kHostRules);
  orbisk::check_number(y, "click_at: y", orbisk::kHostRules);
  ++clicks_;
}

Value Table::find_best_combination(const Value& amount) const {
  Value pairs = Value::array();
  for (const ChipCount& c : split_into_chips(amount_in_cents(amount, "find_best_combination")))
    pairs.push_back(Value::array({money_value(c.chip), c.count}));
  return pairs;
}

void Table::click_at_base_unit(const Value& chip, const Value& balance, const Value& initial_balance) {
  std::optional<Cents> cents = to_cents(chip);
  if (!cents || !is_chip(*cents))
    throw orbisk::Error::host("click_at_base_unit: this table has no chip of " + orbisk::describe(chip) +
                              " (its chips: " + chip_list() + ")");
  if (!balance_known_) {
    std::optional<Cents> start = balance_cents(initial_balance);
    if (!start)
      throw orbisk::Error::host("click_at_base_unit: the initial balance " + orbisk::describe(initial_balance) +
                                " is not an amount of money");
    set_starting_balance(*start);
  }
  selected_chip_ = *cents;
  // The chips of this pass are already taken from the table's balance.
  std::optional<Cents> booked = balance_cents(balance);
  // Adding the chips on the table back gives the balance before the pass: 970 with 30 on the table
  // was 1000.
  Cents before = balance_ + layout_.total();
  // Only the first difference is kept, and a balance that cannot be read as money is not compared.
  if (!disagreement_ && booked && *booked != before)
    disagreement_ = Disagreement{static_cast<int>(spins_.size()) + 1, before, *booked};
}

void Table::require_betting(const std::string& what) {
  if (players_window_ == 0)
    throw orbisk::Error::host(what + ": betting is not open: no betting window has been reported open (can_I_bet)");
  // The close itself is already too late: for a window opened at 20, a chip at 35 is refused.
  if (close_reported_ || clock_.now() >= close_at(players_window_))
    throw orbisk::Error::host(what + ": betting has closed for this spin");
}

void Table::take(Cents stake) {
  // A chip selection sets the balance, so this is for a repeat or a double that comes before one;
  // counting then starts from zero.
  if (!balance_known_) set_starting_balance(0);
  balance_ -= stake;
}

// Both checks come before any change, so a refused chip leaves no trace. Layout and balance then
// move by the same amount, which keeps their sum constant during a pass; click_at_base_unit()
// relies on that.
void Table::put_chip(const std::string& what, bool on_dozen, int target) {
  if (selected_chip_ == 0)
    throw orbisk::Error::host(what + ": no chip is selected (select one with click_at_base_unit first)");
  require_betting(what);
  if (on_dozen)
    layout_.add_dozen(target, selected_chip_);
  else
    layout_.add_number(target, selected_chip_);
  take(selected_chip_);
}

void Table::click_on_twelve(const Value& dozen) {
  std::optional<int> d = whole_in(dozen, 1, Layout::kDozens);
  // Takes in 7 and -1 but also 2.5; text and booleans go on to the error below. No chip or open
  // window is needed for such a click.
  if (!d && dozen.is_number() && !dozen.is_boolean()) {
    // The screen position of a dozen that does not exist lies beside the
    // table: the click lands there and puts nothing down.
    ++clicks_beside_;
    notice("click_on_twelve(" + orbisk::to_json_text(dozen) +
           "): there is no such dozen, the click lands beside the table and places nothing");
    return;
  }
  if (!d)
    throw orbisk::Error::host("click_on_twelve: there is no dozen " + orbisk::describe(dozen) +
                              " on the table (the dozens are 1, 2 and 3)");
  put_chip("click_on_twelve(" + std::to_string(*d) + ")", true, *d);
}

void Table::click_on_number(const Value& number) {
  std::optional<int> n = whole_in(number, 0, Layout::kNumbers - 1);
  if (!n)
    throw orbisk::Error::host("click_on_number: there is no number " + orbisk::describe(number) +
                              " on the table (the numbers are 0 to 36)");
  put_chip("click_on_number(" + std::to_string(*n) + ")", false, *n);
}

void Table::click_at_repeat() {
  require_betting("click_at_repeat");
  if (spins_.empty()) throw orbisk::Error::host("click_at_repeat: there is no previous spin to repeat");
  const Layout& last = spins_.back().layout;
  // Added to what already lies there, so that repeating twice puts the last spin's chips down two
  // times.
  layout_.add(last);
  take(last.total());
}

void Table::click_at_double() {
  require_betting("click_at_double");
  // Taken before the doubling, when the total is still the amount to be added: 30 on the table
  // costs 30 more and becomes 60.
  take(layout_.total());
  layout_.double_all();
}

}  // namespace orbisk_sim
