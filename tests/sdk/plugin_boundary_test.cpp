// The C boundary: loading by name, refused loads, and a host's own failure
// passing through a plug-in unchanged.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "orbisk/detail/host_bridge.h"
#include "orbisk/detail/reply.h"
#include "orbisk/error.h"
#include "orbisk/host_operations.h"
#include "orbisk/plugin.h"
#include "orbisk/plugin_abi.h"
#include "support/expect_error.h"
#include "support/test_host.h"

namespace drovik::test {
namespace {

using orbisk::Value;
using ::testing::HasSubstr;

// A plug-in's library opened by hand, without the SDK's loader, so that a
// test can call its entry symbol with a host table of its own making.
class RawLibrary {
 public:
  explicit RawLibrary(const std::filesystem::path& path) {
#ifdef _WIN32
    handle_ = ::LoadLibraryW(path.wstring().c_str());
    if (!handle_) why_ = "LoadLibrary failed with error " + std::to_string(::GetLastError());
#else
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) why_ = ::dlerror();
#endif
  }
  ~RawLibrary() {
#ifdef _WIN32
    if (handle_) ::FreeLibrary(handle_);
#else
    if (handle_) ::dlclose(handle_);
#endif
  }
  RawLibrary(const RawLibrary&) = delete;
  RawLibrary& operator=(const RawLibrary&) = delete;

  bool opened() const { return handle_ != nullptr; }
  // Why the library could not be opened.
  const std::string& why_not() const { return why_; }
  // The address of the exported symbol `name`, or null.
  void* symbol(const char* name) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(::GetProcAddress(handle_, name));
#else
    return ::dlsym(handle_, name);
#endif
  }

 private:
#ifdef _WIN32
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
  std::string why_;
};

// The file the strategy plug-in has in the build tree: libDrovik.so, or
// Drovik.dll on Windows.
std::filesystem::path drovik_library() {
#ifdef _WIN32
  return std::filesystem::path(ORBISK_TEST_PLUGIN_DIR) / "Drovik.dll";
#else
  return std::filesystem::path(ORBISK_TEST_PLUGIN_DIR) / "libDrovik.so";
#endif
}

// A host table of this SDK's version with every module and every function
// of version 1 set (each one fails when called), as a C host would fill it.
orbisk_host stub_table(std::size_t size = sizeof(orbisk_host)) {
  orbisk_host h{};
  h.sdk_version = ORBISK_SDK_VERSION;
  h.size = static_cast<std::uint32_t>(size);
  h.modules = orbisk::kAllModules;
  h.orbisk_call = [](void*, const char*, const char*, const char*, orbisk_reply*) { return ORBISK_FAILED; };
  h.max_bets = [](void*, const char*, const char*, double*, size_t, size_t*, orbisk_reply*) { return ORBISK_FAILED; };
  h.spin_wheel = [](void*, int64_t*, orbisk_reply*) { return ORBISK_FAILED; };
  h.live_graph_new = [](void*, const char*, orbisk_handle**, orbisk_reply*) { return ORBISK_FAILED; };
  h.graph_call = [](void*, orbisk_handle*, const char*, const char*, orbisk_reply*) { return ORBISK_FAILED; };
  h.graph_release = [](void*, orbisk_handle*) {};
  h.screen_size = [](void*, orbisk_reply*) { return ORBISK_FAILED; };
  h.now = [](void*, double*, orbisk_reply*) { return ORBISK_FAILED; };
  h.sleep = [](void*, double, orbisk_reply*) { return ORBISK_FAILED; };
  h.today = [](void*, int*, int*, int*, orbisk_reply*) { return ORBISK_FAILED; };
  h.random_below = [](void*, uint64_t, uint64_t*, orbisk_reply*) { return ORBISK_FAILED; };
  h.bundle_dir = [](void*, orbisk_reply*) { return ORBISK_FAILED; };
  return h;
}

TEST(PluginLoad, MissingModuleRefusesTheLoadNamingIt) {
  struct Case {
    std::uint32_t bit;
    const char* name;
  };
  const Case cases[] = {{ORBISK_MODULE_ORBISK, "Orbisk"},         {ORBISK_MODULE_CLOCK, "clock"},
                        {ORBISK_MODULE_CALENDAR, "calendar"},     {ORBISK_MODULE_PERCENTAGES, "Percentages"},
                        {ORBISK_MODULE_LIVE_GRAPH, "Live_Graph"}, {ORBISK_MODULE_SCREEN, "screen"},
                        {ORBISK_MODULE_RANDOM, "random source"}};
  for (const Case& c : cases) {
    TestHost host;
    host.module_bits = orbisk::kAllModules & ~c.bit;
    EXPECT_THAT(
        [&] { load_test_plugin("Drovik", host); },
        RaisesError(orbisk::ErrorKind::kHost,
                    std::string("plug-in 'Drovik' refused to load: the host does not provide the module ") + c.name))
        << c.name;
  }
}

TEST(PluginLoad, TheFirstMissingModuleInLoadOrderIsReported) {
  TestHost host;
  host.module_bits = ORBISK_MODULE_ORBISK | ORBISK_MODULE_CLOCK;  // calendar comes next
  EXPECT_THAT([&] { load_test_plugin("Drovik", host); },
              RaisesError(orbisk::ErrorKind::kHost, HasSubstr("module calendar")));
}

TEST(PluginLoad, UnknownNameSaysWhereItLooked) {
  TestHost host;
#ifdef _WIN32
  const char* const names[] = {"NoSuchPlugin.dll"};
#else
  const char* const names[] = {"libNoSuchPlugin.so", "NoSuchPlugin.so"};
#endif
  std::vector<::testing::Matcher<const std::string&>> every_path_tried;
  for (const char* name : names)
    every_path_tried.push_back(HasSubstr((std::filesystem::path(ORBISK_TEST_PLUGIN_DIR) / name).string()));
  EXPECT_THAT([&] { load_test_plugin("NoSuchPlugin", host); },
              RaisesError(orbisk::ErrorKind::kFile, ::testing::AllOfArray(every_path_tried)));
}

TEST(PluginLoad, RefusesAnotherSdkVersion) {
  RawLibrary lib(drovik_library());
  ASSERT_TRUE(lib.opened()) << lib.why_not();
  auto load = reinterpret_cast<orbisk_plugin_load_fn>(lib.symbol(ORBISK_PLUGIN_ENTRY));
  ASSERT_NE(load, nullptr);
  orbisk_host host{};
  host.sdk_version = ORBISK_SDK_VERSION + 1;
  host.size = sizeof host;
  host.modules = orbisk::kAllModules;
  orbisk_plugin plugin{};
  orbisk::detail::Reply reply;
  EXPECT_EQ(load(&host, &plugin, reply.get()), ORBISK_FAILED);
  EXPECT_EQ(reply.error_kind(), ORBISK_ERROR_HOST);
  EXPECT_EQ(reply.error_message(), "SDK version mismatch: the host speaks version 2, this plug-in version 1");
  EXPECT_EQ(plugin.call, nullptr);
}

// The version policy of plugin_abi.h at its edges: the same version with a
// table of at least version 1's size loads; one byte less, or another
// version, is refused with both figures.
TEST(PluginLoad, AcceptsTheSameVersionFromVersionOnesSizeOnly) {
  RawLibrary lib(drovik_library());
  ASSERT_TRUE(lib.opened()) << lib.why_not();
  auto load = reinterpret_cast<orbisk_plugin_load_fn>(lib.symbol(ORBISK_PLUGIN_ENTRY));
  ASSERT_NE(load, nullptr);
  auto too_small = [](std::size_t size) {
    return "the host's table is older than this plug-in needs (" + std::to_string(size) + " bytes, " +
           std::to_string(ORBISK_HOST_SIZE_V1) + " expected)";
  };
  struct Case {
    std::uint32_t version;
    std::size_t size;
    std::string refusal;  // empty: loads
  };
  const Case cases[] = {
      {ORBISK_SDK_VERSION, ORBISK_HOST_SIZE_V1, ""},
      {ORBISK_SDK_VERSION, sizeof(orbisk_host), ""},
      {ORBISK_SDK_VERSION, ORBISK_HOST_SIZE_V1 - 1, too_small(ORBISK_HOST_SIZE_V1 - 1)},
      {ORBISK_SDK_VERSION, 0, too_small(0)},
      {ORBISK_SDK_VERSION - 1, sizeof(orbisk_host),
       "SDK version mismatch: the host speaks version 0, this plug-in version 1"},
      {ORBISK_SDK_VERSION + 1, ORBISK_HOST_SIZE_V1,
       "SDK version mismatch: the host speaks version 2, this plug-in version 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + ", " + std::to_string(c.size) + " bytes");
    orbisk_host host = stub_table(c.size);
    host.sdk_version = c.version;
    orbisk_plugin plugin{};
    orbisk::detail::Reply reply;
    const int status = load(&host, &plugin, reply.get());
    if (c.refusal.empty()) {
      ASSERT_EQ(status, ORBISK_OK) << reply.error_message();
      plugin.unload(plugin.state);
      continue;
    }
    EXPECT_EQ(status, ORBISK_FAILED);
    EXPECT_EQ(reply.error_kind(), ORBISK_ERROR_HOST);
    EXPECT_EQ(reply.error_message(), c.refusal);
    EXPECT_EQ(plugin.call, nullptr);
  }
}

// A host built before orbisk_host.plugin_size has a plug-in table of
// version 1's size: the plug-in loads and writes nothing beyond it.
TEST(PluginLoad, AHostOfVersionOneSizeGetsNoMemberItsTableLacks) {
  RawLibrary lib(drovik_library());
  ASSERT_TRUE(lib.opened()) << lib.why_not();
  auto load = reinterpret_cast<orbisk_plugin_load_fn>(lib.symbol(ORBISK_PLUGIN_ENTRY));
  ASSERT_NE(load, nullptr);
  for (bool knows_plugin_size : {false, true}) {
    orbisk_host host = stub_table(knows_plugin_size ? sizeof(orbisk_host) : ORBISK_HOST_SIZE_V1);
    host.plugin_size = knows_plugin_size ? sizeof(orbisk_plugin) : 0;
    // The table as an older host lays it out, with a marker right after it.
    constexpr std::size_t kV1 = offsetof(orbisk_plugin, describe);
    alignas(orbisk_plugin) unsigned char room[sizeof(orbisk_plugin) + 16];
    std::memset(room, 0xAB, sizeof room);
    std::memset(room, 0, kV1);
    auto* plugin = reinterpret_cast<orbisk_plugin*>(room);
    orbisk::detail::Reply reply;
    ASSERT_EQ(load(&host, plugin, reply.get()), ORBISK_OK) << reply.error_message();
    EXPECT_NE(plugin->call, nullptr);
    if (knows_plugin_size) {
      EXPECT_NE(plugin->describe, nullptr);
    } else {
      for (std::size_t i = kV1; i < sizeof room; ++i) ASSERT_EQ(room[i], 0xAB) << "byte " << i << " was written";
    }
    plugin->unload(plugin->state);
  }
}

// Calls Drovik's entry symbol with `host`; returns the refusal, or "" for
// a load that succeeded (the plug-in is unloaded again).
std::string load_refusal(const orbisk_host& host) {
  RawLibrary lib(drovik_library());
  if (!lib.opened()) return "not opened: " + lib.why_not();
  auto load = reinterpret_cast<orbisk_plugin_load_fn>(lib.symbol(ORBISK_PLUGIN_ENTRY));
  orbisk_plugin plugin{};
  orbisk::detail::Reply reply;
  if (load(&host, &plugin, reply.get()) == ORBISK_OK) {
    plugin.unload(plugin.state);
    return "";
  }
  EXPECT_EQ(reply.error_kind(), ORBISK_ERROR_HOST);
  return reply.error_message();
}

// A C host that leaves a function null would crash the first call that
// needs it; the load names it instead. A function of a module the host
// does not claim may stay null, as far as the plug-in needs the module.
TEST(PluginLoad, ANullFunctionOfAClaimedModuleIsRefusedByName) {
  struct Case {
    const char* member;
    void (*clear)(orbisk_host&);
  };
#define CASE(m) {#m, [](orbisk_host& h) { h.m = nullptr; }}
  const Case cases[] = {CASE(orbisk_call),  CASE(max_bets), CASE(spin_wheel), CASE(live_graph_new),
                        CASE(graph_call),   CASE(graph_release), CASE(screen_size), CASE(now),
                        CASE(sleep),        CASE(today),    CASE(random_below), CASE(bundle_dir)};
#undef CASE
  for (const Case& c : cases) {
    orbisk_host host = stub_table();
    c.clear(host);
    EXPECT_EQ(load_refusal(host), std::string("the host's table leaves its function ") + c.member + " null");
  }
  // Functions of modules the table does not claim may be null: the load
  // goes on, to the modules the plug-in needs.
  orbisk_host bare = stub_table();
  bare.modules = 0;
  bare.orbisk_call = nullptr;
  bare.spin_wheel = nullptr;
  bare.live_graph_new = nullptr;
  EXPECT_EQ(load_refusal(bare), "the host does not provide the module Orbisk");
}

// Operation names as a host's table lists them: the texts and, after
// them, a null pointer.
struct OperationList {
  std::vector<std::string> names;
  std::vector<const char*> pointers;
  explicit OperationList(std::vector<std::string> n) : names(std::move(n)) {
    for (const std::string& name : names) pointers.push_back(name.c_str());
    pointers.push_back(nullptr);
  }
};

std::vector<std::string> every_operation_by_name() {
  std::vector<std::string> all;
  for (const orbisk::HostOperation& op : orbisk::kHostOperations)
    if (op.by_name()) all.push_back(op.qualified_name());
  return all;
}

std::vector<std::string> without(std::vector<std::string> names, const std::vector<std::string>& left_out) {
  std::erase_if(names, [&](const std::string& n) { return std::ranges::count(left_out, n) > 0; });
  return names;
}

// An operation travels by name, so a host that lacks it (or spells it
// otherwise) used to be found out only at the first call that needs it:
// at the first lost spin of a live run. Where the host lists what it
// offers, the load names every one that is missing.
TEST(PluginLoad, RefusesAHostThatDoesNotOfferAnOperationItUsesNamingEach) {
  struct Case {
    std::vector<std::string> listed;
    std::string refusal;
  };
  std::vector<std::string> misspelt = without(every_operation_by_name(), {"Orbisk.click_at_double"});
  misspelt.push_back("Orbisk.click_at_dubble");
  const Case cases[] = {
      {every_operation_by_name(), ""},
      {misspelt, "the host does not offer the operation Orbisk.click_at_double that this plug-in uses"},
      {without(every_operation_by_name(), {"Orbisk.get_base_units", "LiveGraph.keep_alive"}),
       "the host does not offer the operations Orbisk.get_base_units, LiveGraph.keep_alive that this plug-in uses"},
      {{}, "the host does not offer the operations Orbisk.is_light, "},
  };
  for (const Case& c : cases) {
    OperationList list(c.listed);
    orbisk_host host = stub_table();
    host.operations = list.pointers.data();
    if (c.refusal.empty())
      EXPECT_EQ(load_refusal(host), "");
    else
      EXPECT_THAT(load_refusal(host), ::testing::StartsWith(c.refusal));
  }
  // A table that does not say, or is too old to hold the list, loads.
  orbisk_host silent = stub_table();
  EXPECT_EQ(load_refusal(silent), "");
  OperationList none({});
  orbisk_host old = stub_table(offsetof(orbisk_host, operations));
  old.operations = none.pointers.data();  // beyond the table's size: not read
  EXPECT_EQ(load_refusal(old), "");
}

TEST(PluginCall, HostFailureReachesTheHostWithItsTypeAndMessage) {
  TestHost host;
  auto plugin = load_test_plugin("Drovik", host);
  host.fail_random = true;
  try {
    plugin->call("randomize_numbers", {1, 3});
    FAIL() << "no failure";
  } catch (const TestHostFailure& e) {
    EXPECT_EQ(std::string(e.what()), "random source unplugged");
    EXPECT_EQ(e.code, 42);
  }
  // The plug-in keeps working after the failure.
  host.fail_random = false;
  EXPECT_EQ(plugin->call("randomize_numbers", {1, 3}).size(), 24u);
}

TEST(PluginCall, LibraryErrorsKeepTheirKind) {
  TestHost host;
  auto plugin = load_test_plugin("Drovik", host);
  ASSERT_THAT(
      [&] {
        plugin->call("randomize_numbers", {1, 1});
      },
      RaisesError(orbisk::ErrorKind::kInvalidValue, "The two dozen bets must be different."));
}

}  // namespace
}  // namespace drovik::test

namespace drovik::test {
namespace {

// Counts the passes of control into the plug-in, and how deep they nest.
class TurnCountingHost : public TestHost {
 public:
  int entered = 0, left = 0, depth = 0, deepest = 0;
  void plugin_entered() override {
    ++entered;
    deepest = std::max(deepest, ++depth);
  }
  void plugin_left() override {
    ++left;
    --depth;
  }
};

TEST(PluginTurns, EveryPassIntoThePluginIsFramedOnceAlsoWhenItFails) {
  TurnCountingHost host;
  {
    auto plugin = load_test_plugin("Drovik", host);
    EXPECT_EQ(host.entered, 1);  // the load
    plugin->call("get_numbers", {1});
    EXPECT_THAT([&] { plugin->call("randomize_numbers", {1, 1}); }, RaisesError(orbisk::ErrorKind::kInvalidValue));
    host.fail_random = true;
    EXPECT_THROW(plugin->call("randomize_numbers", {1, 3}), TestHostFailure);
    plugin->entry_points();
    plugin->signatures();
    EXPECT_EQ(host.entered, 6);
    EXPECT_EQ(host.left, 6);
  }
  EXPECT_EQ(host.entered, 7);  // the unload
  EXPECT_EQ(host.left, 7);
  EXPECT_EQ(host.deepest, 1);
}

TEST(PluginDescribe, GivesEachEntryPointWithItsParametersAndBinding) {
  TestHost host;
  auto plugin = load_test_plugin("Drovik", host);
  std::vector<orbisk::Plugin::Signature> all = plugin->signatures();
  ASSERT_EQ(all.size(), plugin->entry_points().size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].name, plugin->entry_points()[i]);
  EXPECT_EQ(all[0].name, "get_numbers");
  EXPECT_EQ(all[0].params, std::vector<std::string>{"dozen"});
  EXPECT_FALSE(all[0].by_name);
  EXPECT_EQ(all[4].name, "nearest_level");
  EXPECT_EQ(all[4].params, (std::vector<std::string>{"base_unit", "diff"}));
  EXPECT_TRUE(all[4].by_name);
  EXPECT_TRUE(all[4].params_known);
}

}  // namespace
}  // namespace drovik::test

namespace drovik::test {
namespace {

// Records the progress reports of the plug-in's calls.
class ProgressHost : public TestHost {
 public:
  std::vector<double> shares;
  std::vector<std::string> tasks;
  void progress(double done, std::string_view task) override {
    shares.push_back(done);
    tasks.emplace_back(task);
  }
};

// An exact computation of seconds tells the host how far it has come: the
// share of the work, rising to 1, where the host's table takes reports.
TEST(PluginProgress, TheExactComputationReportsTheShareDoneRisingToOne) {
  for (const char* entry : {"Drovik_Exact_Percentage", "Drovik_Exact_Analysis", "Drovik_Exact_Live_Analysis"}) {
    SCOPED_TRACE(entry);
    ProgressHost host;
    auto plugin = load_test_plugin("Drovik", host);
    plugin->call(entry, Value::array({0.5, 3000, 300, 3000}));
    ASSERT_GE(host.shares.size(), 3u);
    EXPECT_TRUE(std::ranges::is_sorted(host.shares));
    EXPECT_GE(host.shares.front(), 0.0);
    EXPECT_LT(host.shares[host.shares.size() / 2], 1.0);
    EXPECT_EQ(host.shares.back(), 1.0);
    EXPECT_EQ(host.tasks.front(), "working out the exact probability");
  }
}

}  // namespace
}  // namespace drovik::test

namespace drovik::test {
namespace {

// Which function a plug-in's loop of many spins draws from: the host's own
// wheel where the table holds it and it is set, else spin_wheel.
TEST(PluginWheel, ALoopDrawsFromTheHostsOwnWheelOnlyWhereTheTableOffersIt) {
  struct Draws {
    int through_spin_wheel = 0, through_own = 0;
  };
  struct Case {
    const char* what;
    std::size_t size;
    bool own_set;
    bool own_used;
  };
  const Case cases[] = {
      {"a table that offers it", sizeof(orbisk_host), true, true},
      {"a table that holds the member but leaves it null", sizeof(orbisk_host), false, false},
      {"a table of a host built before the member", offsetof(orbisk_host, wheel_spin), true, false},
      {"a table that holds the function but not its state", offsetof(orbisk_host, wheel), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Draws draws;
    orbisk_host host = stub_table(c.size);
    host.state = &draws;
    host.spin_wheel = [](void* state, int64_t* outcome, orbisk_reply*) {
      ++static_cast<Draws*>(state)->through_spin_wheel;
      *outcome = 5;
      return ORBISK_OK;
    };
    if (c.own_set) {
      host.wheel_spin = [](void* wheel, orbisk_reply*) -> int64_t {
        ++static_cast<Draws*>(wheel)->through_own;
        return 7;
      };
      host.wheel = &draws;
    }
    orbisk::HostLink link(&host);
    orbisk::HostWheel wheel = link.wheel();
    EXPECT_EQ(wheel.draw(), c.own_used ? 7 : 5);
    EXPECT_EQ(wheel.draw(), c.own_used ? 7 : 5);
    EXPECT_EQ(draws.through_own, c.own_used ? 2 : 0);
    EXPECT_EQ(link.spin_wheel(), 5);  // a single draw keeps to spin_wheel
    EXPECT_EQ(draws.through_spin_wheel, c.own_used ? 1 : 3);
  }
}

// A C++ host that hands out its wheel: both ways draw the same outcomes,
// from one list, and count where each draw went.
class OwnWheelHost : public TestHost {
 public:
  bool offer_own = true;
  const char* own_failure = nullptr;  // the own wheel fails with this
  int through_spin_wheel = 0, through_own = 0;

  explicit OwnWheelHost(std::uint32_t seed) {
    std::mt19937 outcomes(seed);
    for (int i = 0; i < 300000; ++i) wheel.push_back(static_cast<std::int64_t>(outcomes() % 37));
  }
  std::int64_t spin_wheel() override {
    ++through_spin_wheel;
    return TestHost::spin_wheel();
  }
  OwnWheel own_wheel() override {
    if (!offer_own) return {};
    return {&OwnWheelHost::draw, this};
  }

 private:
  static std::int64_t draw(void* self, orbisk_reply* error) {
    auto& host = *static_cast<OwnWheelHost*>(self);
    if (host.own_failure) {
      orbisk::detail::reply_error(error, orbisk::ErrorKind::kHost, host.own_failure);
      return ORBISK_WHEEL_FAILED;
    }
    ++host.through_own;
    const std::int64_t outcome = host.wheel.front();
    host.wheel.pop_front();
    return outcome;
  }
};

TEST(PluginWheel, SimulatedRunsDrawEveryOutcomeFromTheOwnWheelWithTheSameResults) {
  const Value args = Value::array({1, 100, 50, 100, true});
  OwnWheelHost own(7), plain(7);
  plain.offer_own = false;
  const Value with_own = load_test_plugin("Drovik", own)->call("Drovik_Percentage", args);
  const Value without = load_test_plugin("Drovik", plain)->call("Drovik_Percentage", args);
  EXPECT_EQ(with_own, without);
  EXPECT_GT(own.through_own, 10000);
  EXPECT_EQ(own.through_spin_wheel, 0);
  EXPECT_EQ(plain.through_spin_wheel, own.through_own);
  EXPECT_EQ(own.wheel.size(), plain.wheel.size());
  // One run too.
  OwnWheelHost one(8);
  load_test_plugin("Drovik", one)->call("Drovik_Simulator", Value::array({1, 100, 50, 100}));
  EXPECT_GT(one.through_own, 0);
  EXPECT_EQ(one.through_spin_wheel, 0);
}

TEST(PluginWheel, AFailureOfTheOwnWheelEndsTheCallWithTheHostsMessage) {
  OwnWheelHost host(9);
  host.own_failure = "the wheel is jammed";
  auto plugin = load_test_plugin("Drovik", host);
  EXPECT_THAT([&] { plugin->call("Drovik_Percentage", Value::array({1, 100, 50, 100, true})); },
              RaisesError(orbisk::ErrorKind::kHost, "the wheel is jammed"));
}

}  // namespace
}  // namespace drovik::test

namespace drovik::test {
namespace {

// Records the casino and table of every max_bets call.
class LimitsAskedHost : public TestHost {
 public:
  std::vector<std::string> asked;
  std::size_t max_bets(const Value& casino, const Value& table, std::span<double> out) override {
    asked.push_back(casino.get<std::string>() + "/" + table.get<std::string>());
    return TestHost::max_bets(casino, table, out);
  }
};

// The host's side keeps the last casino and table it parsed, as the
// simulator asks with the same two texts run after run; a text that
// differs only in its end must still be parsed anew.
TEST(HostBridgeLimits, EachTextIsTheHostsArgumentAlsoWhereItIsAPrefixOfTheLast) {
  LimitsAskedHost host;
  orbisk::detail::HostBridge bridge(host);
  const orbisk_host* table = bridge.table();
  const char* const asks[][2] = {{"\"Stake_us\"", "\"Table 1\""}, {"\"Stake_us\"", "\"Table 10\""},
                                 {"\"Stake_us\"", "\"Table 1\""}, {"\"Stake\"", "\"Table 1\""},
                                 {"\"Stake_us\"", "\"Table 1\""}, {"\"Stake_us\"", "\"Table 1\""}};
  for (const auto& ask : asks) {
    double limits[8];
    std::size_t count = 0;
    orbisk::detail::Reply error;
    ASSERT_EQ(table->max_bets(table->state, ask[0], ask[1], limits, 8, &count, error.get()), ORBISK_OK);
    EXPECT_EQ(count, 6u);
  }
  EXPECT_EQ(host.asked, (std::vector<std::string>{"Stake_us/Table 1", "Stake_us/Table 10", "Stake_us/Table 1",
                                                   "Stake/Table 1", "Stake_us/Table 1", "Stake_us/Table 1"}));
}

// A window the host does not give is an error on both sides of the
// boundary, where it crashed the first drawing call.
TEST(LiveGraphWindow, NoWindowIsAHostErrorOnEitherSide) {
  struct NoWindowHost : TestHost {
    std::unique_ptr<orbisk::HostGraph> live_graph(const orbisk::Value&) override { return nullptr; }
  } host;
  orbisk::detail::HostBridge bridge(host);
  const orbisk_host* table = bridge.table();
  orbisk_handle* handle = nullptr;
  orbisk::detail::Reply error;
  EXPECT_NE(table->live_graph_new(table->state, "[\"t\",\"s\",\"\",100]", &handle, error.get()), ORBISK_OK);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(error.error_message(), "the host's live_graph gave no window");

  orbisk_host c_host = stub_table();
  c_host.live_graph_new = [](void*, const char*, orbisk_handle** graph, orbisk_reply*) {
    *graph = nullptr;
    return ORBISK_OK;
  };
  orbisk::HostLink link(&c_host);
  EXPECT_THAT([&] { link.live_graph(orbisk::Value::array({"t", "s", "", 100})); },
              RaisesError(orbisk::ErrorKind::kHost, "the host answered Live_Graph.LiveGraph with no window"));
}

}  // namespace
}  // namespace drovik::test
