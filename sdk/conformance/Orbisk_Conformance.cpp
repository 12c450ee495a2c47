// Orbisk_Conformance: a plug-in that checks a host against what the
// plug-ins shipped with this SDK ask of it. A host loads it like any other
// plug-in and calls its one entry point:
//   check_host() -> {"passed": true, "problems": 0, "operations": [
//                      {"operation": "Orbisk.max_bets", "status": "answers", "answer": [1000.0, ...]}, ...]}
// Operations that only answer (the clock, the calendar, the limits, the
// chip map, the random source, the screen size, ...) are called with
// sample arguments and their answers checked for their kind. Those that act
// on the table, the screen, a window or the player's files are not called:
// they are checked to be offered. Each operation's status is one of
// "answers", "offered", "missing", "fails" (with the host's error) or
// "wrong kind" (with what came back); the host passes when none is of the
// last three.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbisk/host_operations.h"
#include "orbisk/plugin.h"

namespace orbisk::conformance {
namespace {

struct Context {
  explicit Context(const orbisk_host* h) : host(h), link(h) {}
  const orbisk_host* host;
  HostLink link;
};

const Value kCasino = "Conformance Casino";
const Value kTable = "Table 1";
const Value kCurrency = "USD";

bool is_whole_in(const Value& v, std::int64_t lo, std::int64_t hi) {
  return v.is_number_integer() && v.get<std::int64_t>() >= lo && v.get<std::int64_t>() <= hi;
}

bool is_list_of_numbers(const Value& v, std::size_t at_least) {
  if (!v.is_array() || v.size() < at_least) return false;
  for (const Value& e : v)
    if (!e.is_number()) return false;
  return true;
}

// A chip map: [chip value, count] pairs (or an object of value to count).
bool is_chip_map(const Value& v) {
  if (v.is_object()) {
    for (const auto& [chip, count] : v.items())
      if (!count.is_number_integer()) return false;
    return !v.empty();
  }
  if (!v.is_array() || v.empty()) return false;
  for (const Value& pair : v)
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number() || !pair[1].is_number_integer()) return false;
  return true;
}

// Calls one operation with its sample arguments: its answer, which the
// check of its kind reads.
struct Probe {
  const char* operation;  // qualified, as kHostOperations names it
  std::function<Value(Context&)> call;
  std::function<bool(const Value&)> right_kind;
  const char* expected;  // the kind, in words, for the report
};

std::vector<Probe> probes() {
  return {
      {"Orbisk.max_bets",
       [](Context& c) {
         double limits[16];
         std::size_t n = c.link.max_bets(to_json_text(kCasino), to_json_text(kTable), limits, 16);
         Value out = Value::array();
         for (std::size_t i = 0; i < n && i < 16; ++i) out.push_back(limits[i]);
         if (n > 16) out.push_back(Value("... " + std::to_string(n) + " in all"));
         return out;
       },
       [](const Value& v) { return is_list_of_numbers(v, 6); }, "at least six limits"},
      {"Orbisk." ORBISK_OP_FIND_BEST_COMBINATION,
       [](Context& c) {
         return c.link.orbisk(ORBISK_OP_FIND_BEST_COMBINATION, {kCasino, kTable, kCurrency, 7.5, 1});
       },
       is_chip_map, "a chip map: [chip value, count] pairs"},
      {"Orbisk." ORBISK_OP_FORMAT_TIME, [](Context& c) { return c.link.orbisk(ORBISK_OP_FORMAT_TIME, {3725}); },
       [](const Value& v) { return v.is_string(); }, "a text"},
      {"Orbisk." ORBISK_OP_GET_BASE_UNITS,
       [](Context& c) {
         return c.link.orbisk(ORBISK_OP_GET_BASE_UNITS, {kCasino, kTable, kCurrency});
       },
       [](const Value& v) { return is_list_of_numbers(v, 0); }, "a list of base units"},
      {"Percentages.spin_wheel",
       [](Context& c) {
         const Value outcome = c.link.spin_wheel();
         if (!c.link.offers_own_wheel()) return outcome;
         return Value::array({outcome, c.link.wheel().draw()});  // and the host's own wheel
       },
       [](const Value& v) {
         if (!v.is_array()) return is_whole_in(v, 0, 36);
         return v.size() == 2 && is_whole_in(v[0], 0, 36) && is_whole_in(v[1], 0, 36);
       },
       "a whole number 0 to 36 (from spin_wheel, and from wheel_spin where the host offers it)"},
      {"screen.screen_size", [](Context& c) { return c.link.screen_size(); },
       [](const Value& v) {
         return v.is_array() && v.size() == 2 && is_whole_in(v[0], 1, 1 << 20) && is_whole_in(v[1], 1, 1 << 20);
       },
       "[width, height] in pixels"},
      {"clock.now", [](Context& c) { return Value(c.link.now()); },
       [](const Value& v) { return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() > 0; },
       "seconds since the epoch"},
      {"clock.sleep",
       [](Context& c) {
         c.link.sleep(0.0);
         return Value();
       },
       [](const Value& v) { return v.is_null(); }, "nothing"},
      {"calendar.today",
       [](Context& c) {
         int y = 0, m = 0, d = 0;
         c.link.today(&y, &m, &d);
         return Value::array({y, m, d});
       },
       [](const Value& v) {
         return is_whole_in(v[0], 1970, 9999) && is_whole_in(v[1], 1, 12) && is_whole_in(v[2], 1, 31);
       },
       "a date: year, month 1 to 12, day 1 to 31"},
      {"random source.random_below", [](Context& c) { return Value(c.link.random_below(37)); },
       [](const Value& v) { return v.is_number_unsigned() && v.get<std::uint64_t>() < 37; },
       "a whole number 0 to 36 for n = 37"},
      {"bundle.bundle_dir", [](Context& c) { return c.link.bundle_dir(); },
       [](const Value& v) { return v.is_string() || v.is_null(); }, "a text or null"},
  };
}

// The modules an operation needs, by its module's name in kHostOperations.
std::uint32_t module_bit(std::string_view module) {
  if (module == "Orbisk") return ORBISK_MODULE_ORBISK;
  if (module == "Percentages") return ORBISK_MODULE_PERCENTAGES;
  if (module == "Live_Graph" || module == ORBISK_MODULE_NAME_LIVE_GRAPH) return ORBISK_MODULE_LIVE_GRAPH;
  if (module == "screen") return ORBISK_MODULE_SCREEN;
  if (module == "clock") return ORBISK_MODULE_CLOCK;
  if (module == "calendar") return ORBISK_MODULE_CALENDAR;
  if (module == "random source") return ORBISK_MODULE_RANDOM;
  return 0;
}

Value entry(const HostOperation& op, const char* status) {
  return Value{{"operation", op.qualified_name()}, {"status", status}};
}

// Whether a member added after version 1 is there; a member of version 1
// the load has checked already.
bool member_offered(const orbisk_host* h, std::string_view member) {
  if (member == "progress") return ORBISK_TABLE_HOLDS(orbisk_host, h->size, progress) && h->progress;
  return true;
}

Value check_one(Context& c, const HostOperation& op, const std::vector<Probe>& all) {
  const std::uint32_t bit = module_bit(op.module);
  if (bit && !c.link.offers(bit)) {
    Value e = entry(op, "missing");
    e["detail"] = std::string("the host does not provide the module ") + op.module;
    return e;
  }
  for (const Probe& p : all) {
    if (op.qualified_name() != p.operation) continue;
    if (op.by_name() && !missing_operations(c.host, {op.qualified_name()}).empty()) return entry(op, "missing");
    Value answer;
    try {
      answer = p.call(c);
    } catch (const Error& e) {
      Value out = entry(op, "fails");
      out["detail"] = std::string(kind_name(e.kind())) + ": " + e.what();
      return out;
    }
    if (!p.right_kind(answer)) {
      Value out = entry(op, "wrong kind");
      out["detail"] = "answered " + to_json_text(answer) + ", not " + p.expected;
      return out;
    }
    Value out = entry(op, "answers");
    out["answer"] = answer;
    return out;
  }
  if (op.by_name()) {
    if (!lists_operations(c.host)) {
      Value e = entry(op, "not said");
      e["detail"] = "the host's table does not list the operations it offers";
      return e;
    }
    return entry(op, missing_operations(c.host, {op.qualified_name()}).empty() ? "offered" : "missing");
  }
  return entry(op, member_offered(c.host, op.member) ? "offered" : "missing");
}

Value check_host_entry(Context& c, const Args&) {
  const std::vector<Probe> all = probes();
  Value operations = Value::array();
  int problems = 0;
  for (const HostOperation& op : kHostOperations) {
    Value e = check_one(c, op, all);
    const std::string status = e["status"].get<std::string>();
    if (status == "missing" || status == "fails" || status == "wrong kind" || status == "not said") ++problems;
    operations.push_back(std::move(e));
  }
  return Value{{"passed", problems == 0}, {"problems", problems}, {"operations", std::move(operations)}};
}

const std::vector<EntryPoint<Context>>& entry_points() {
  static const std::vector<EntryPoint<Context>> table = {
      {"check_host", {}, Binding::kPositionOnly, &check_host_entry},
  };
  return table;
}

}  // namespace
}  // namespace orbisk::conformance

extern "C" ORBISK_EXPORT int orbisk_plugin_load(const orbisk_host* host, orbisk_plugin* out, orbisk_reply* error) {
  return orbisk::guard_load(error, [&] {
    orbisk::check_host_version(host);
    orbisk::export_plugin(host,
                          std::make_unique<orbisk::EntryTable<orbisk::conformance::Context>>(
                              "Orbisk_Conformance", std::make_unique<orbisk::conformance::Context>(host),
                              orbisk::conformance::entry_points()),
                          out);
  });
}
