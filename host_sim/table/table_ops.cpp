/*
 * Connects named host operations to the methods of one Table. A list built once pairs each name
 * with its parameters and a small function that picks the values the table uses and wraps its
 * answer. add_table_ops() registers a closure for each entry; a call goes through the interrupt
 * test and orbisk::call_operation() to that function, and from there to the table.
 */
#include "table/table_ops.h"

#include <vector>

#include "interrupt.h"
#include "orbisk/entry_points.h"
#include "orbisk/plugin_abi.h"

namespace orbisk_sim {
namespace {

using orbisk::Args;
using orbisk::Binding;
using orbisk::Value;

// The table's operations, one line each with their values in order, as a
// plug-in lists its entry points. They take their values by position only.
const std::vector<orbisk::EntryPoint<Table>>& table_operations() {
  constexpr Binding kByPosition = Binding::kPositionOnly;
  // Static, so that the entries keep their addresses: the registered closures hold references to
  // them.
  static const std::vector<orbisk::EntryPoint<Table>> table = {
      {ORBISK_OP_IS_LIGHT, {"casino", "table"}, kByPosition, [](Table& t, const Args&) -> Value { return t.is_light(); }},
      {ORBISK_OP_MUTE,
       {"casino", "table"},
       kByPosition,
       [](Table& t, const Args&) -> Value {
         t.mute();
         // The table's method returns nothing, so the operation answers with a null value.
         return nullptr;
       }},
      {ORBISK_OP_SPEAK_MESSAGE,
       {},
       kByPosition,
       [](Table& t, const Args&) -> Value {
         t.speak_message();
         return nullptr;
       }},
      {ORBISK_OP_CAN_I_BET, {"casino", "table"}, kByPosition, [](Table& t, const Args&) -> Value { return t.can_I_bet(); }},
      {ORBISK_OP_BET_TIME_CLOSED,
       {"casino", "table"},
       kByPosition,
       [](Table& t, const Args&) -> Value { return t.bet_time_closed(); }},
      {ORBISK_OP_RESULT_CHECK,
       {"casino", "table", "1"},
       kByPosition,
       [](Table& t, const Args&) -> Value { return t.result_check(); }},
      {ORBISK_OP_CLICK_AT,
       {"x", "y"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         t.click_at(a[0], a[1]);
         return nullptr;
       }},
      {ORBISK_OP_FIND_BEST_COMBINATION,
       {"casino", "table", "currency", "amount", "version"},
       kByPosition,
       [](Table& t, const Args& a) -> Value { return t.find_best_combination(a[3]); }},
      {ORBISK_OP_CLICK_AT_BASE_UNIT,
       {"casino", "table", "currency", "chip", "balance", "initial_balance", "version"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         // Positions count from 0 in the order of the names above: chip is 3, balance 4 and
         // initial_balance 5. The casino, table, currency and version are taken but not used.
         t.click_at_base_unit(a[3], a[4], a[5]);
         return nullptr;
       }},
      {ORBISK_OP_CLICK_ON_TWELVE,
       {"casino", "table", "dozen"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         t.click_on_twelve(a[2]);
         return nullptr;
       }},
      {ORBISK_OP_CLICK_ON_NUMBER,
       {"casino", "table", "number"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         t.click_on_number(a[2]);
         return nullptr;
       }},
      {ORBISK_OP_CLICK_AT_REPEAT,
       {"casino", "table", "initial_balance", "version"},
       kByPosition,
       [](Table& t, const Args&) -> Value {
         // The values passed play no part, as the chips come from the table's record of the last
         // spin.
         t.click_at_repeat();
         return nullptr;
       }},
      {ORBISK_OP_CLICK_AT_DOUBLE,
       {"casino", "table", "initial_balance", "version"},
       kByPosition,
       [](Table& t, const Args&) -> Value {
         t.click_at_double();
         return nullptr;
       }},
  };
  return table;
}

}  // namespace

void add_table_ops(ReferenceHost& host, Table& t) {
  // Bound by reference, since the closure keeps &op after the loop has ended; a copy local to the
  // loop would be gone by then.
  for (const auto& op : table_operations())
    host.add_op(op.name, [&op, &t](const Value& args, const Value& kwargs) {
      // Tested ahead of the call, so that the operation asked for changes nothing on the table
      // when the run ends.
      throw_if_interrupted();  // a player's Ctrl-C ends the run here
      return orbisk::call_operation(op, t, args, kwargs);
    });
}

}  // namespace orbisk_sim
