/*
 * Finds a plug-in's shared library, opens it and lets the host call it through a table of C
 * functions. load_plugin hands the library a table of host functions and an empty plug-in table to
 * fill; the Plugin it returns owns the library, the bridge and that table until it is destroyed.
 * Calls pass JSON text in and read a Reply back. Each entry into plug-in code is framed by a
 * PluginTurn, and a failed status becomes a C++ exception once that turn has ended.
 */
#include "orbisk/loader.h"

#include "orbisk/detail/host_bridge.h"
#include "orbisk/detail/reply.h"
#include "orbisk/error.h"
#include "orbisk/plugin_abi.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orbisk {
namespace {

#if defined(_WIN32)
void* open_library(const std::filesystem::path& path, std::string* why) {
  HMODULE h = LoadLibraryW(path.wstring().c_str());
  if (!h) *why = "LoadLibrary failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(h);
}
void* find_symbol(void* lib, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(lib), name));
}
void close_library(void* lib) { FreeLibrary(reinterpret_cast<HMODULE>(lib)); }
#else
void* open_library(const std::filesystem::path& path, std::string* why) {
  // RTLD_NOW resolves functions at once, so a missing one fails here with a reason and not in the
  // middle of a later call. RTLD_LOCAL keeps the plug-in's symbols from satisfying those of
  // libraries loaded after it.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) *why = dlerror();
  return h;
}
void* find_symbol(void* lib, const char* name) { return dlsym(lib, name); }
void close_library(void* lib) { dlclose(lib); }
#endif

// An exception held by the bridge goes first, because it is rethrown as the original object, while
// a reply carries only a kind and a message.
[[noreturn]] void rethrow(detail::HostBridge& bridge, const detail::Reply& reply) {
  if (std::exception_ptr p = bridge.take_pending()) std::rethrow_exception(p);
  reply.throw_error();
}

// Frames a pass of control into the plug-in for the host.
class PluginTurn {
 public:
  explicit PluginTurn(Host& host) : host_(host) { host_.plugin_entered(); }
  // Being a destructor, this also runs when an exception leaves the scope, so entered and left
  // stay paired.
  ~PluginTurn() { host_.plugin_left(); }
  PluginTurn(const PluginTurn&) = delete;
  PluginTurn& operator=(const PluginTurn&) = delete;

 private:
  Host& host_;
};

}  // namespace

struct Plugin::Table {
  orbisk_plugin c{};
};

// The order is the search order of load_plugin, where the first regular file wins: outside
// Windows, "demo" is tried as libdemo.so and then as demo.so.
std::vector<std::string> plugin_file_names(std::string_view name) {
  std::string n(name);
#if defined(_WIN32)
  return {n + ".dll"};
#else
  return {"lib" + n + ".so", n + ".so"};
#endif
}

std::unique_ptr<Plugin> load_plugin(std::string_view name, const std::filesystem::path& dir, Host& host) {
  std::filesystem::path path;
  std::string looked;
  for (const std::string& file : plugin_file_names(name)) {
    std::filesystem::path candidate = dir / file;
    // With an error code, a path that can't be examined counts as not found and the search goes
    // on, where the other overload would throw.
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) {
      path = candidate;
      break;
    }
    looked += (looked.empty() ? "" : ", ") + candidate.string();
  }
  if (path.empty())
    throw Error::file("plug-in '" + std::string(name) + "' not found (looked for " + looked + ")");

  // From here on a throw destroys the half-built Plugin, whose destructor copes with each stage:
  // it closes the library if one was opened and calls unload only if the plug-in had set it.
  std::unique_ptr<Plugin> plugin(new Plugin());
  plugin->path_ = path;
  std::string why;
  plugin->library_ = open_library(path, &why);
  if (!plugin->library_)
    throw Error::file("plug-in '" + std::string(name) + "' is not loadable: " + path.string() + ": " + why);

  auto load = reinterpret_cast<orbisk_plugin_load_fn>(find_symbol(plugin->library_, ORBISK_PLUGIN_ENTRY));
  if (!load)
    throw Error::file("plug-in '" + std::string(name) + "' has no entry symbol " ORBISK_PLUGIN_ENTRY " (" +
                      path.string() + ")");

  plugin->bridge_ = std::make_unique<detail::HostBridge>(host);
  plugin->table_ = std::make_unique<Plugin::Table>();
  detail::Reply reply;
  int status;
  {
    PluginTurn turn(host);
    status = load(plugin->bridge_->table(), &plugin->table_->c, reply.get());
  }
  if (status != ORBISK_OK) {
    if (std::exception_ptr p = plugin->bridge_->take_pending()) std::rethrow_exception(p);
    throw Error(kind_from_code(reply.error_kind()),
                "plug-in '" + std::string(name) + "' refused to load: " + reply.error_message());
  }
  return plugin;
}

Plugin::Plugin() = default;

// A non-null table_ implies a bridge_, since load_plugin creates the bridge first. Unload has to
// run before the library closes, because its code lives in that library.
Plugin::~Plugin() {
  if (table_ && table_->c.unload) {
    PluginTurn turn(bridge_->host());
    table_->c.unload(table_->c.state);
  }
  table_.reset();
  if (library_) close_library(library_);
}

Value Plugin::call(std::string_view name, const Value& positional, const Value& named) {
  // Drops an exception left over from an earlier call, which rethrow would otherwise report as the
  // cause of a failure in this one.
  bridge_->take_pending();
  detail::Reply reply;
  std::string n(name);
  // Named strings keep the text alive while the plug-in holds the pointers.
  std::string args = to_json_text(positional), kwargs = to_json_text(named);
  int status;
  {
    PluginTurn turn(bridge_->host());
    status = table_->c.call(table_->c.state, n.c_str(), args.c_str(), kwargs.c_str(), reply.get());
  }
  if (status != ORBISK_OK) rethrow(*bridge_, reply);
  bridge_->take_pending();  // a failure the plug-in dealt with itself stays there
  return reply.value();
}

std::vector<std::string> Plugin::entry_points() {
  detail::Reply reply;
  int status;
  {
    PluginTurn turn(bridge_->host());
    status = table_->c.list(table_->c.state, reply.get());
  }
  if (status != ORBISK_OK) rethrow(*bridge_, reply);
  return reply.value().get<std::vector<std::string>>();
}

std::vector<Plugin::Signature> Plugin::signatures() {
  std::vector<Signature> out;
  // The table starts zeroed, so a plug-in that doesn't set describe leaves it null. Its names are
  // then listed without parameters, and the last flag is false where described entries have true.
  if (!table_->c.describe) {
    for (std::string& name : entry_points()) out.push_back({std::move(name), {}, true, false});
    return out;
  }
  detail::Reply reply;
  int status;
  {
    PluginTurn turn(bridge_->host());
    status = table_->c.describe(table_->c.state, reply.get());
  }
  if (status != ORBISK_OK) rethrow(*bridge_, reply);
  try {
    // A missing member or a wrong type raises a JSON exception, which is turned below into a host
    // error naming the plug-in's file.
    for (const Value& e : reply.value())
      out.push_back({e.at("name").get<std::string>(), e.at("params").get<std::vector<std::string>>(),
                     e.at("by_name").get<bool>(), true});
  } catch (const nlohmann::json::exception& e) {
    throw Error::host("plug-in " + path_.filename().string() + " described its entry points wrongly: " + e.what());
  }
  return out;
}

}  // namespace orbisk
