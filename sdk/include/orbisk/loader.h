// Loading plug-ins by name, and calling them from the host.
#ifndef ORBISK_LOADER_H_
#define ORBISK_LOADER_H_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orbisk/host.h"
#include "orbisk/value.h"

namespace orbisk {

namespace detail {
class HostBridge;
}

// A loaded plug-in. Unloads it when dropped. Not copyable.
class Plugin {
 public:
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Calls the entry point `name` with positional arguments (a JSON list) and
  // named ones (a JSON list of [name, value] pairs). Returns its result.
  // A failure of the host's own code during the call is rethrown as the
  // very exception the host raised; any other failure as an orbisk::Error.
  Value call(std::string_view name, const Value& positional, const Value& named = Value::array());

  // The names of the plug-in's entry points, in its table's order.
  std::vector<std::string> entry_points();

  // An entry point with its parameters. `params` is empty and
  // `params_known` false when the plug-in was built before plug-ins could
  // describe their entry points.
  struct Signature {
    std::string name;
    std::vector<std::string> params;
    bool by_name = true;  // false: arguments by position only
    bool params_known = true;
  };
  // The plug-in's entry points with their parameters, in its table's order.
  std::vector<Signature> signatures();

  const std::filesystem::path& path() const { return path_; }

 private:
  friend std::unique_ptr<Plugin> load_plugin(std::string_view, const std::filesystem::path&, Host&);
  Plugin();

  std::filesystem::path path_;
  void* library_ = nullptr;
  std::unique_ptr<detail::HostBridge> bridge_;

 public:
  struct Table;  // the plug-in's C table

 private:
  std::unique_ptr<Table> table_;
};

// The file names a plug-in may have: libNAME.so and NAME.so on Linux,
// NAME.dll on Windows.
std::vector<std::string> plugin_file_names(std::string_view name);

// Finds the plug-in `name` in `dir`, loads it and runs its load with `host`.
// `host` must outlive the plug-in. Every pass of control into the plug-in
// (the load, each call, the listings, the unload) is framed by
// host.plugin_entered() and host.plugin_left(). Throws an orbisk::Error saying which step
// failed: not found (a file error listing where it looked), not loadable
// (the system's reason), no entry symbol, or refused at load (the plug-in's
// own error, kind and message unchanged; the host's own exception when its
// code failed during the load).
std::unique_ptr<Plugin> load_plugin(std::string_view name, const std::filesystem::path& dir, Host& host);

}  // namespace orbisk

#endif  // ORBISK_LOADER_H_
