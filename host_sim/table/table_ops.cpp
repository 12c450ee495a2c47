#include "table/table_ops.h"

#include <vector>

#include "orbisk/entry_points.h"

namespace orbisk_sim {
namespace {

using orbisk::Args;
using orbisk::Binding;
using orbisk::Value;

// The table's operations, one line each with their values in order, as a
// plug-in lists its entry points. They take their values by position only.
const std::vector<orbisk::EntryPoint<Table>>& table_operations() {
  constexpr Binding kByPosition = Binding::kPositionOnly;
  static const std::vector<orbisk::EntryPoint<Table>> table = {
      {"is_light", {"casino", "table"}, kByPosition, [](Table& t, const Args&) -> Value { return t.is_light(); }},
      {"mute",
       {"casino", "table"},
       kByPosition,
       [](Table& t, const Args&) -> Value {
         t.mute();
         return nullptr;
       }},
      {"speak_message",
       {},
       kByPosition,
       [](Table& t, const Args&) -> Value {
         t.speak_message();
         return nullptr;
       }},
      {"can_I_bet", {"casino", "table"}, kByPosition, [](Table& t, const Args&) -> Value { return t.can_I_bet(); }},
      {"bet_time_closed",
       {"casino", "table"},
       kByPosition,
       [](Table& t, const Args&) -> Value { return t.bet_time_closed(); }},
      {"result_check",
       {"casino", "table", "1"},
       kByPosition,
       [](Table& t, const Args&) -> Value { return t.result_check(); }},
      {"click_at",
       {"x", "y"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         t.click_at(a[0], a[1]);
         return nullptr;
       }},
      {"find_best_combination",
       {"casino", "table", "currency", "amount", "version"},
       kByPosition,
       [](Table& t, const Args& a) -> Value { return t.find_best_combination(a[3]); }},
      {"click_at_base_unit",
       {"casino", "table", "currency", "chip", "balance", "initial_balance", "version"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         t.click_at_base_unit(a[3], a[4], a[5]);
         return nullptr;
       }},
      {"click_on_twelve",
       {"casino", "table", "dozen"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         t.click_on_twelve(a[2]);
         return nullptr;
       }},
      {"click_on_number",
       {"casino", "table", "number"},
       kByPosition,
       [](Table& t, const Args& a) -> Value {
         t.click_on_number(a[2]);
         return nullptr;
       }},
      {"click_at_repeat",
       {"casino", "table", "initial_balance", "version"},
       kByPosition,
       [](Table& t, const Args&) -> Value {
         t.click_at_repeat();
         return nullptr;
       }},
      {"click_at_double",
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
  for (const auto& op : table_operations())
    host.add_op(op.name, [&op, &t](const Value& args, const Value& kwargs) {
      return orbisk::call_operation(op, t, args, kwargs);
    });
}

}  // namespace orbisk_sim
