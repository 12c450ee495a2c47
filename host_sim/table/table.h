// The simulated casino table behind the Orbisk operations of a live run.
//
// Betting windows follow each other on the table's clock: a window is open
// for kBettingSeconds, then the ball spins for kSpinSeconds, and the result
// shows as the next window opens. The table answers its player so that one
// betting pass is followed by exactly one result:
//   can_I_bet        true once per window, and the window taken is the
//                    player's; false while that window's result is still
//                    unread and bet_time_closed has not been asked. When no
//                    window is open it waits for the next one.
//   bet_time_closed  waits until the player's window closes, then true;
//                    false when the player holds no window.
//   can_I_bet        (after bet_time_closed) waits until the result shows
//                    and the next window opens, then true; that window is
//                    still reported to the next betting question.
//   result_check     the outcome of the player's spin, drawn from the host's
//                    wheel (so --wheel scripts it); the chips are paid out.
// The table keeps its own balance: chips put down are taken from it and
// winnings paid into it, so that it can be set beside the balance that the
// strategy books.
#ifndef ORBISK_SIM_TABLE_TABLE_H_
#define ORBISK_SIM_TABLE_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbisk/value.h"
#include "reference_host.h"
#include "table/chips.h"
#include "table/layout.h"
#include "table/table_clock.h"

namespace orbisk_sim {

// One spin played with the player's chips.
struct SpinRecord {
  int spin = 0;        // 1, 2, ...: the table's count of the player's spins
  int result = 0;      // 0 to 36
  Cents staked = 0;    // the chips on the table when betting closed
  Cents returned = 0;  // what the table paid back for them
  Cents balance = 0;   // the table's balance after the payout
  Layout layout;       // the chips, target by target
};

// The first betting pass at which the balance the strategy passes with its
// chip selection is not the table's balance before that pass.
struct Disagreement {
  int spin = 0;        // the spin being bet on
  Cents table = 0;     // the table's balance before the pass
  Cents strategy = 0;  // the balance the strategy passed
};

// Told what happens at the table (the live view, the live command).
class TableObserver {
 public:
  virtual ~TableObserver() = default;
  virtual void on_spin(const SpinRecord&) {}
  // "table muted", "the table speaks its prompt", ...
  virtual void on_notice(const std::string&) {}
};

class Table {
 public:
  static constexpr double kBettingSeconds = 15, kSpinSeconds = 5;

  explicit Table(ReferenceHost& host);

  // The observer must outlive the table or be removed.
  void add_observer(TableObserver* observer) { observers_.push_back(observer); }
  void remove_observer(TableObserver* observer);

  // The table's balance before its first chip. Without it, the
  // initial_balance of the first click_at_base_unit is taken.
  void set_starting_balance(Cents cents);

  // ---- the table's operations (see table_ops.h for their arguments) ----
  bool is_light();
  void mute();
  void speak_message();
  bool can_I_bet();
  bool bet_time_closed();
  int result_check();
  void click_at(const orbisk::Value& x, const orbisk::Value& y);
  // A list of [chip value, count] pairs, largest chip first; a host error
  // naming the amount when it cannot be made exactly.
  orbisk::Value find_best_combination(const orbisk::Value& amount) const;
  // Also sets the balance beside the strategy's `balance` (see
  // first_disagreement).
  void click_at_base_unit(const orbisk::Value& chip, const orbisk::Value& balance,
                          const orbisk::Value& initial_balance);
  // A dozen other than 1, 2 or 3 (a custom run with an unset dozen passes
  // -1) is a click beside the table: nothing is placed and the table says
  // so. A dozen that is not a number is a host error.
  void click_on_twelve(const orbisk::Value& dozen);
  void click_on_number(const orbisk::Value& number);
  void click_at_repeat();
  void click_at_double();

  // ---- what the table shows ----
  bool balance_known() const { return balance_known_; }
  Cents starting_balance() const { return starting_balance_; }
  Cents balance() const { return balance_; }
  const Layout& layout() const { return layout_; }
  const std::vector<SpinRecord>& spins() const { return spins_; }
  const std::optional<Disagreement>& first_disagreement() const { return disagreement_; }
  std::int64_t clicks() const { return clicks_; }
  std::int64_t clicks_beside() const { return clicks_beside_; }  // on dozens that do not exist
  bool muted() const { return muted_; }
  int prompts_spoken() const { return prompts_spoken_; }
  double now() { return clock_.now(); }
  double waited() const { return clock_.waited(); }

 private:
  // Window k (from 1) opens at open_at(k); its result shows at open_at(k + 1).
  double open_at(std::int64_t k) const { return first_open_ + static_cast<double>(k - 1) * kPeriod; }
  double close_at(std::int64_t k) const { return open_at(k) + kBettingSeconds; }
  std::int64_t window_at(double t) const;
  // A host error unless chips may go down now.
  void require_betting(const std::string& what);
  void put_chip(const std::string& what, bool on_dozen, int target);
  void take(Cents stake);
  void notice(const std::string& text);

  static constexpr double kPeriod = kBettingSeconds + kSpinSeconds;

  ReferenceHost& host_;
  TableClock clock_;
  std::vector<TableObserver*> observers_;
  int light_left_;
  bool muted_ = false;
  int prompts_spoken_ = 0;
  std::int64_t clicks_ = 0;
  std::int64_t clicks_beside_ = 0;

  bool dealing_ = false;       // the first window opened at the first can_I_bet
  double first_open_ = 0;
  std::int64_t players_window_ = 0;  // the window reported to the player, 0 for none
  bool close_reported_ = false;      // bet_time_closed said true for it

  Cents selected_chip_ = 0;    // 0 for none
  bool balance_known_ = false;
  Cents starting_balance_ = 0, balance_ = 0;
  Layout layout_;
  std::vector<SpinRecord> spins_;
  std::optional<Disagreement> disagreement_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TABLE_TABLE_H_
