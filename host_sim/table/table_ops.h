// The table's Orbisk operations, registered in a ReferenceHost:
//   is_light(casino, table)                  true for the first --light N questions
//   mute(casino, table)                      mutes the table
//   speak_message()                          the table speaks its prompt
//   can_I_bet(casino, table)                 see table.h for the betting cycle
//   bet_time_closed(casino, table)
//   result_check(casino, table, 1)           the winning number, 0 to 36
//   click_at(x, y)                           one click on the screen
//   find_best_combination(casino, table, currency, amount, version)
//                                            [[chip value, count], ...], largest chip first
//   click_at_base_unit(casino, table, currency, chip, balance, initial_balance, version)
//   click_on_twelve(casino, table, dozen)    one chip of the selected value on the dozen
//   click_on_number(casino, table, number)   one chip of the selected value on the number
//   click_at_repeat(casino, table, initial_balance, version)  the last spin's chips again
//   click_at_double(casino, table, initial_balance, version)  every stake doubled
// The operations are bound as the SDK binds a plug-in's entry points
// (orbisk::call_operation): a call with another count of values, or with
// named values, is a host error naming the operation and what it takes.
#ifndef ORBISK_SIM_TABLE_TABLE_OPS_H_
#define ORBISK_SIM_TABLE_TABLE_OPS_H_

#include "reference_host.h"
#include "table/table.h"

namespace orbisk_sim {

// `table` must outlive the host's use of the operations.
void add_table_ops(ReferenceHost& host, Table& table);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TABLE_TABLE_OPS_H_
