// The plug-in's side of the boundary: its view of the host (HostLink) and
// the export of its entry-point table behind the C symbol.
//
//   extern "C" ORBISK_EXPORT int orbisk_plugin_load(const orbisk_host* host,
//                                                   orbisk_plugin* out, orbisk_reply* error) {
//     return orbisk::guard_load(error, [&] {
//       orbisk::check_host_version(host);  // ...and the modules and operations it uses
//       orbisk::export_plugin(host, std::make_unique<orbisk::EntryTable<Context>>(...), out);
//     });
//   }
#ifndef ORBISK_PLUGIN_H_
#define ORBISK_PLUGIN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orbisk/detail/reply.h"
#include "orbisk/entry_points.h"
#include "orbisk/error.h"
#include "orbisk/plugin_abi.h"
#include "orbisk/value.h"

namespace orbisk {

// A host object such as a graph window, released when dropped.
class HostObject {
 public:
  HostObject(const orbisk_host* host, orbisk_handle* handle) : host_(host), handle_(handle) {}
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;
  ~HostObject();

  // Calls an operation on the object; throws what the host reported.
  Value call(const char* op, const Value& args);

 private:
  const orbisk_host* host_;
  orbisk_handle* handle_;
};

// Percentages.spin_wheel as a loop that draws many outcomes calls it: the
// host's C function and its state, taken from the host's table once, so
// that nothing of the plug-in's stands between a draw and the host. Not
// copied: the reply that carries a failure lives in it.
class HostWheel {
 public:
  // orbisk_host.wheel_spin: the outcome is the function's value, in a
  // register, where spin_wheel hands it back through memory.
  using OwnSpinFn = std::int64_t (*)(void* wheel, orbisk_reply* error);
  // orbisk_host.spin_wheel.
  using SpinFn = int (*)(void* state, std::int64_t* outcome, orbisk_reply* error);
  // REQUIRES: the function stays callable on its state for the wheel's
  // lifetime.
  HostWheel(OwnSpinFn spin, void* wheel) : own_spin_(spin), state_(wheel) {}
  HostWheel(SpinFn spin, void* state) : spin_(spin), state_(state) {}
  HostWheel(const HostWheel&) = delete;
  HostWheel& operator=(const HostWheel&) = delete;

  // The draw as a small value for a loop to hold: as nothing the host is
  // given points at it, the compiler keeps it in registers from draw to
  // draw, where the wheel's own fields are read again after every call.
  struct Drawer {
    OwnSpinFn own_spin;
    SpinFn spin;
    void* state;
    detail::LazyReply* error;

    // One outcome; throws what the host reported.
    std::int64_t operator()() const {
      if (own_spin) {
        const std::int64_t outcome = own_spin(state, error->get());
        if (outcome == ORBISK_WHEEL_FAILED) [[unlikely]]
          error->throw_error();
        return outcome;
      }
      std::int64_t outcome = 0;
      if (spin(state, &outcome, error->get()) != ORBISK_OK) [[unlikely]]
        error->throw_error();
      return outcome;
    }
  };
  // REQUIRES: the wheel outlives the drawer.
  Drawer drawer() { return {own_spin_, spin_, state_, &error_}; }

  // One outcome; throws what the host reported.
  std::int64_t draw() { return drawer()(); }

 private:
  OwnSpinFn own_spin_ = nullptr;
  SpinFn spin_ = nullptr;
  void* state_;
  detail::LazyReply error_;
};

// The host as a plug-in sees it: every call throws an orbisk::Error when the
// host reports a failure (a host error carrying the host's message; the host
// itself rethrows its own exception once the entry point returns).
class HostLink {
 public:
  // REQUIRES: host is valid for the link's lifetime.
  explicit HostLink(const orbisk_host* host) : host_(host) {}

  bool offers(std::uint32_t module) const { return (host_->modules & module) != 0; }

  // An operation of the main module Orbisk; kwargs is a JSON list of
  // [name, value] pairs. Returns the host's result (null for none).
  Value orbisk(const char* op, const Value& args, const Value& kwargs = Value::array());

  // Orbisk.max_bets with casino and table given as JSON texts. Writes up
  // to `capacity` limits and returns how many the host has.
  std::size_t max_bets(const std::string& casino_json, const std::string& table_json, double* limits,
                       std::size_t capacity);

  // On the simulator's hot path: the outcome crosses as a C number, and the
  // reply that would carry a failure is built only when one comes.
  std::int64_t spin_wheel() { return HostWheel(host_->spin_wheel, host_->state).draw(); }
  // Whether the host's table hands out its wheel on a state of its own
  // (orbisk_host.wheel_spin).
  bool offers_own_wheel() const {
    return ORBISK_TABLE_HOLDS(orbisk_host, host_->size, wheel) && host_->wheel_spin;
  }
  // The same wheel, for a loop of many spins: the host's own where offered.
  HostWheel wheel() const {
    return offers_own_wheel() ? HostWheel(host_->wheel_spin, host_->wheel)
                              : HostWheel(host_->spin_wheel, host_->state);
  }

  std::unique_ptr<HostObject> live_graph(const Value& args);
  Value screen_size();
  double now();
  void sleep(double seconds);
  void today(int* year, int* month, int* day);
  std::uint64_t random_below(std::uint64_t n);
  Value bundle_dir();  // a text, or null when the host reports none

  // Whether the host's table takes progress reports (plugin_abi.h).
  bool offers_progress() const { return ORBISK_TABLE_HOLDS(orbisk_host, host_->size, progress) && host_->progress; }
  // Reports the share done (0 to 1) of the work under way, where offered.
  void progress(double done, const char* task);

 private:
  const orbisk_host* host_;
};

// The entry points of a plug-in, behind its C table.
class PluginImpl {
 public:
  virtual ~PluginImpl() = default;
  // Binds and runs one entry point; throws orbisk::Error on failure, an
  // argument error for a name the plug-in does not have.
  virtual Value call(std::string_view name, const Value& positional, const Value& named) = 0;
  virtual Value entry_point_names() const = 0;
  // The entry points with their parameters, as orbisk_plugin.describe
  // gives them.
  virtual Value entry_point_signatures() const = 0;
};

// A PluginImpl over an entry-point table and the context its functions get.
template <class Context>
class EntryTable : public PluginImpl {
 public:
  EntryTable(std::string plugin_name, std::unique_ptr<Context> context,
             const std::vector<EntryPoint<Context>>& table)
      : plugin_name_(std::move(plugin_name)), context_(std::move(context)), table_(table) {}

  Value call(std::string_view name, const Value& positional, const Value& named) override {
    for (const auto& e : table_) {
      if (name != e.name) continue;
      Args args = bind_arguments({e.name, e.params, e.binding}, positional, named);
      return e.fn(*context_, args);
    }
    throw Error::argument(plugin_name_ + " has no entry point '" + std::string(name) + "'");
  }

  Value entry_point_names() const override {
    Value names = Value::array();
    for (const auto& e : table_) names.push_back(e.name);
    return names;
  }

  Value entry_point_signatures() const override {
    Value list = Value::array();
    for (const auto& e : table_) {
      Value params = Value::array();
      for (const char* p : e.params) params.push_back(p);
      Value entry = Value::object();
      entry["name"] = e.name;
      entry["params"] = params;
      entry["by_name"] = e.binding == Binding::kPositionOrName;
      list.push_back(entry);
    }
    return list;
  }

 private:
  std::string plugin_name_;
  std::unique_ptr<Context> context_;
  const std::vector<EntryPoint<Context>>& table_;
};

// Throws a host error unless the host speaks this SDK's version, its table
// holds every member of version 1, and no function of version 1 that its
// modules claim is null (naming the member): the plug-in's side of the
// version policy (plugin_abi.h, Versions). Every plug-in's load calls it
// first.
void check_host_version(const orbisk_host* host);

// Throws a host error naming `module` unless the host offers it.
void require_module(const orbisk_host* host, std::uint32_t bit, const char* module);

// The operations of `used` ("Orbisk.click_at", ...) that the host's table
// does not list as offered; empty when it lists them all, or does not say
// (a host whose table lacks the list, or leaves it null).
std::vector<std::string> missing_operations(const orbisk_host* host, const std::vector<std::string>& used);
// Whether the host's table says which operations it offers.
bool lists_operations(const orbisk_host* host);

// Throws a host error naming each operation of `used` that the host does
// not offer (missing_operations).
void require_operations(const orbisk_host* host, const std::vector<std::string>& used);

// Fills *out so that the host reaches impl through the C table: the
// members of version 1 only, which every host's table has.
void export_plugin(std::unique_ptr<PluginImpl> impl, orbisk_plugin* out);

// The same, and the members added since, as far as `host` says its table
// holds them (orbisk_host.plugin_size; plugin_abi.h, Versions).
// REQUIRES: check_host_version(host).
void export_plugin(const orbisk_host* host, std::unique_ptr<PluginImpl> impl, orbisk_plugin* out);

// Runs a plug-in's load steps, turning a failure into an error reply.
template <class F>
int guard_load(orbisk_reply* error, F&& load) {
  return detail::guarded(error, static_cast<F&&>(load));
}

}  // namespace orbisk

#endif  // ORBISK_PLUGIN_H_
