// What a live run asks of the host: the real table, the reports, the
// platform's screen, clock and calendar, and the random source (the
// settings' style resolution and the custom style's redraws).
#ifndef DROVIK_HOST_LIVE_HOST_H_
#define DROVIK_HOST_LIVE_HOST_H_

#include "host/live_table.h"
#include "host/platform.h"
#include "host/random_source.h"
#include "host/run_reports.h"

namespace drovik {

class LiveHost : public LiveTable, public RunReports, public Platform, public RandomSource {};

}  // namespace drovik

#endif  // DROVIK_HOST_LIVE_HOST_H_
