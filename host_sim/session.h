// One run of orbisk-sim: the simulated host with all its parts, and the
// plug-ins loaded into it.
#ifndef ORBISK_SIM_SESSION_H_
#define ORBISK_SIM_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "orbisk/loader.h"
#include "sim_host.h"

namespace orbisk_sim {

class Session {
 public:
  // Sets APPDATA to DATA_DIR/appdata when the environment has none.
  explicit Session(const HostOptions& options);
  ~Session();

  SimHost& host() { return host_; }

  // Loads the plug-in `name` from the plug-in folder (see load_plugin for
  // the errors). The session keeps it loaded until it ends.
  orbisk::Plugin& load(const std::string& name);

 private:
  SimHost host_;
  std::vector<std::unique_ptr<orbisk::Plugin>> plugins_;  // dropped before the host
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_SESSION_H_
