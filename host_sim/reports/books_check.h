// Whether the money a live run booked is the table's. The table pays out the
// chips it holds and keeps its own balance; a run's books must follow them,
// so any difference is a fault of the plug-in, reported with both figures.
#ifndef ORBISK_SIM_REPORTS_BOOKS_CHECK_H_
#define ORBISK_SIM_REPORTS_BOOKS_CHECK_H_

#include <optional>
#include <string>

#include "orbisk/value.h"
#include "table/table.h"

namespace orbisk_sim {

// Nothing when the final balance of the run record (its entry 7) is the
// table's balance and every balance the run passed with its chips was the
// table's; else the fault in a sentence without its capital and full stop:
//   the strategy booked 1068 but the table holds 428 (640 less); the
//   balances parted when spin 7 was bet on: the table held -20, the
//   strategy's balance was -20
// Nothing either when no chip went down or the run saved no balance.
std::optional<std::string> books_fault(const Table& table, const orbisk::Value& record);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_BOOKS_CHECK_H_
