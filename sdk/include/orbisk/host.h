// The host's side of the boundary: what a host implements so that plug-ins
// can call it. Abstract so that tests and the reference host can stand in
// for the host application (in the manner of leveldb's Env).
//
// Every operation may throw; the SDK keeps the exception, reports a failure
// to the plug-in, and rethrows the very same exception to the host once the
// plug-in's entry point returns (see loader.h).
#ifndef ORBISK_HOST_H_
#define ORBISK_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A host's C++ code needs C++20 (std::span below). Orbisk::sdk of
// find_package(Orbisk) asks for it; with pkg-config, add the flag yourself.
#ifndef __cpp_lib_span
#error "the Orbisk SDK's C++ headers need C++20: compile with -std=c++20"
#endif

#include "orbisk/plugin_abi.h"
#include "orbisk/value.h"

namespace orbisk {

// A host object a plug-in holds, such as the live graph window.
class HostGraph {
 public:
  virtual ~HostGraph() = default;
  // update_graph(series, spins, balances, stake), keep_alive(), run().
  virtual Value call(std::string_view op, const Value& args) = 0;
};

// Every module and facility a plug-in may bind.
constexpr std::uint32_t kAllModules = ORBISK_MODULE_ORBISK | ORBISK_MODULE_CLOCK | ORBISK_MODULE_CALENDAR |
                                      ORBISK_MODULE_PERCENTAGES | ORBISK_MODULE_LIVE_GRAPH |
                                      ORBISK_MODULE_SCREEN | ORBISK_MODULE_RANDOM;

class Host {
 public:
  virtual ~Host() = default;

  // The ORBISK_MODULE_* bits of what this host offers; a plug-in refuses to
  // load without the modules it binds.
  virtual std::uint32_t modules() const { return kAllModules; }

  // An operation of the main module Orbisk: positional args (a list) and
  // named ones (a map of name to value). Returns null for no result.
  virtual Value orbisk(std::string_view op, const Value& args, const Value& kwargs) = 0;

  // Orbisk.max_bets(casino, table): writes up to out.size() limits, returns
  // how many the table has.
  virtual std::size_t max_bets(const Value& casino, const Value& table, std::span<double> out) = 0;

  // Percentages.spin_wheel(): one outcome 0..36.
  virtual std::int64_t spin_wheel() = 0;

  // The same wheel as a C function on a state of the host's choosing
  // (orbisk_host.wheel_spin and .wheel), for a host whose wheel a plain
  // function can reach: a plug-in that plays many spins then calls it
  // directly, with no call of spin_wheel() between. It must draw from the
  // same wheel as spin_wheel(), return the outcome, and report a failure
  // through `error` (detail::reply_error) with ORBISK_WHEEL_FAILED, never by
  // throwing. Asked once, when the table is made. Default: none, every draw
  // goes through spin_wheel().
  struct OwnWheel {
    std::int64_t (*spin)(void* wheel, orbisk_reply* error) = nullptr;
    void* wheel = nullptr;
  };
  virtual OwnWheel own_wheel() { return {}; }

  // Live_Graph.LiveGraph(title, series, icon_path, initial_balance).
  virtual std::unique_ptr<HostGraph> live_graph(const Value& args) = 0;

  // The primary screen's size, [width, height].
  virtual Value screen_size() = 0;

  // The bundle folder the host runs from, or null.
  virtual Value bundle_dir() { return Value(); }

  // The operations this host answers by name: "Orbisk.NAME" for orbisk()
  // and "LiveGraph.NAME" for its graph windows' call(), NAME one of
  // plugin_abi.h's ORBISK_OP_*. A plug-in checks at its load that those it
  // uses are there. Default: the host does not say (nullopt).
  virtual std::optional<std::vector<std::string>> operations() const { return std::nullopt; }

  // The progress of the plug-in's entry point under way: the share done, 0
  // to 1, and what it is doing. Default: ignored.
  virtual void progress(double /*done*/, std::string_view /*task*/) {}

  // ---- platform facilities, with real defaults ----
  virtual double now();                         // wall clock, seconds since the epoch
  virtual void sleep(double seconds);           // really sleeps
  virtual void today(int* year, int* month, int* day);  // local date
  virtual std::uint64_t random_below(std::uint64_t n);  // the process-wide source

  // ---- the plug-in's own code ----
  // The loader calls plugin_entered() just before control passes into a
  // plug-in (its load, each call, the listing of its entry points, its
  // unload) and plugin_left() when control comes back, by a return or an
  // exception. The host's operations above may run in between. A host may
  // use the pair to decide where the plug-in's console output goes.
  // Defaults: nothing.
  virtual void plugin_entered() {}
  virtual void plugin_left() {}
};

// The process-wide random source behind Host::random_below: one generator,
// seeded once from the operating system on first use unless seeded here.
void seed_process_random(std::uint64_t seed);
std::uint64_t process_random_below(std::uint64_t n);

}  // namespace orbisk

#endif  // ORBISK_HOST_H_
