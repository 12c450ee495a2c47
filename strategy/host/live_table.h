// The real casino table of a live run, through the host's module Orbisk:
// its limits, its light state, its betting window and result, and the clicks
// and chip maps that put a layout on it.
#ifndef DROVIK_HOST_LIVE_TABLE_H_
#define DROVIK_HOST_LIVE_TABLE_H_

#include "host/table_limits.h"

namespace drovik {

class LiveTable : public virtual TableLimitsSource {
 public:
  // ---- the table's state ----
  virtual bool is_light(const Value& casino, const Value& table) = 0;
  virtual void mute(const Value& casino, const Value& table) = 0;
  virtual void speak_message() = 0;
  virtual bool can_I_bet(const Value& casino, const Value& table) = 0;  // NOLINT
  virtual bool bet_time_closed(const Value& casino, const Value& table) = 0;
  // The winning number, as the host gave it (a whole number 0 to 36).
  virtual Value result_check(const Value& casino, const Value& table, const Value& one) = 0;

  // ---- putting chips down ----
  virtual void click_at(const Value& x, const Value& y) = 0;
  // The chip map for an amount: a list of [chip value, count] pairs in the
  // map's own order.
  virtual Value find_best_combination(const Value& casino, const Value& table, const Value& currency,
                                      const Value& amount, const Value& version) = 0;
  virtual void click_at_base_unit(const Value& casino, const Value& table, const Value& currency,
                                  const Value& chip, const Value& balance,
                                  const Value& initial_balance, const Value& version) = 0;
  virtual void click_on_twelve(const Value& casino, const Value& table, const Value& dozen) = 0;
  virtual void click_on_number(const Value& casino, const Value& table, const Value& number) = 0;
  virtual void click_at_repeat(const Value& casino, const Value& table, const Value& initial_balance,
                               const Value& version) = 0;
  virtual void click_at_double(const Value& casino, const Value& table, const Value& initial_balance,
                               const Value& version) = 0;
};

}  // namespace drovik

#endif  // DROVIK_HOST_LIVE_TABLE_H_
