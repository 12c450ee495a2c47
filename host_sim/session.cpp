#include "session.h"

#include <cstdlib>

namespace orbisk_sim {
namespace {

const HostOptions& with_appdata(const HostOptions& options) {
  const char* appdata = std::getenv("APPDATA");
  if (!appdata || !*appdata) {
    std::string dir = (options.data_dir / "appdata").string();
#if defined(_WIN32)
    _putenv_s("APPDATA", dir.c_str());
#else
    setenv("APPDATA", dir.c_str(), 1);
#endif
  }
  return options;
}

}  // namespace

Session::Session(const HostOptions& options) : host_(with_appdata(options)) {}

Session::~Session() {
  plugins_.clear();
  host_.trace().flush();
}

orbisk::Plugin& Session::load(const std::string& name) {
  plugins_.push_back(orbisk::load_plugin(name, host_.options().plugins, host_));
  return *plugins_.back();
}

}  // namespace orbisk_sim
