// The end of a live run: the last point of the balance curve, the outcome,
// the run's duration and date, and the reports handed to the host.
#ifndef DROVIK_LIVE_RUN_RUN_END_H_
#define DROVIK_LIVE_RUN_RUN_END_H_

#include <string>

#include "host/live_host.h"
#include "live_run/spin_state.h"

namespace drovik {

// "Won" when the goal is reached; "Lost" when the next stake no longer fits
// above the loss floor and the balance is not the initial one; "Tied" when
// the balance is the initial one; "Table Limit" otherwise.
std::string run_outcome(const SpinState& state);

// The date as "%d/%m/%Y": 7 March 2025 gives "07/03/2025".
std::string format_date(const Date& date);

// Records the last point, names the outcome and hands the balance curve
// (save_balance twice), the nine-entry run record (save_data) and the
// summary (send_email) to the host; with the live graph shown, redraws it
// and finally gives the thread to it (run). Host failures pass through and
// stop the later reports.
void end_run(LiveHost& host, SpinState& state);

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_RUN_END_H_
