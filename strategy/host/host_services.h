// The whole host as the strategy library sees it: every role in one object.
//
// Each caller takes the narrowest role it needs: the simulator a
// SimulatedTable, the optimal base unit search an OptimalSearchHost, the
// number picking and the settings a RandomSource, the live run a LiveHost
// (and its steps the parts of it they use). The library's one host object
// (sdk_host_services.h) and the tests' recording fake implement them all
// through this class; max_bets, of both the live and the simulated table,
// is one function. Arguments are passed exactly as the library holds them;
// a failure of the host is thrown as whatever the host raised and is never
// caught here.
#ifndef DROVIK_HOST_HOST_SERVICES_H_
#define DROVIK_HOST_HOST_SERVICES_H_

#include "host/live_host.h"
#include "host/simulated_table.h"

namespace drovik {

class HostServices : public OptimalSearchHost, public LiveHost {};

}  // namespace drovik

#endif  // DROVIK_HOST_HOST_SERVICES_H_
