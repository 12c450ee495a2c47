/*
 * Exposes a C++ Host to a plug-in as a C table of function pointers. The constructor fills the
 * table and stores the bridge itself as its state; the callbacks that need the host cast that
 * pointer back, turn JSON text into values, call the host and write the result to a reply or an
 * out pointer. Exceptions are turned into status codes before they reach the C caller. Parsed
 * arguments are cached in the bridge and handed out by reference with no lock here, so calls
 * through one bridge must not overlap.
 */
#include "orbisk/detail/host_bridge.h"

#include <cstring>

#include "orbisk/detail/reply.h"

namespace orbisk::detail {
namespace {

HostBridge& bridge(void* state) { return *static_cast<HostBridge*>(state); }

// Runs f for the plug-in; a failure of the host's code is kept for the
// host and reported to the plug-in as an error status.
template <class F>
int host_guarded(void* state, orbisk_reply* reply, F&& f) {
  HostBridge& b = bridge(state);
  return guarded(reply, static_cast<F&&>(f), [&] { b.keep_pending(); });
}

// Builds an object from a JSON array of name and value pairs. A repeated name keeps its last
// value: [["a",1],["a",2]] becomes {"a":2}. Null gives an empty object.
Value kwargs_map(const char* kwargs_json) {
  Value map = Value::object();
  if (!kwargs_json || std::strcmp(kwargs_json, "[]") == 0) return map;  // the usual call, without a parse
  for (const Value& pair : from_json_text(kwargs_json))
    map[pair.at(0).get<std::string>()] = pair.at(1);
  return map;
}

int orbisk_call(void* state, const char* op, const char* args_json, const char* kwargs_json,
                orbisk_reply* reply) {
  return host_guarded(state, reply, [&] {
    // Shared by the calls that pass null for args_json, so the host still receives an array.
    static const Value kNoArgs = Value::array();
    const Value& args = args_json ? bridge(state).operation_args(args_json) : kNoArgs;
    reply_value(reply, bridge(state).host().orbisk(op, args, kwargs_map(kwargs_json)));
  });
}

int max_bets(void* state, const char* casino_json, const char* table_json, double* limits,
             size_t capacity, size_t* count, orbisk_reply* error) {
  return host_guarded(state, error, [&] {
    HostBridge& b = bridge(state);
    // Casino and table have separate cache slots, so a new table text does not force the casino to
    // be parsed again.
    const Value& casino = b.parsed(casino_json, b.casino_text_, b.casino_value_);
    const Value& table = b.parsed(table_json, b.table_text_, b.table_value_);
    *count = b.host().max_bets(casino, table, std::span<double>(limits, capacity));
  });
}

int spin_wheel(void* state, int64_t* outcome, orbisk_reply* error) {
  try {
    *outcome = bridge(state).host().spin_wheel();
    return ORBISK_OK;
  } catch (...) {
    // The bare throw raises the caught exception again inside host_guarded, which then handles it
    // as for the other callbacks. A successful spin skips that wrapper altogether.
    return host_guarded(state, error, [] { throw; });
  }
}

int live_graph_new(void* state, const char* args_json, orbisk_handle** graph, orbisk_reply* error) {
  return host_guarded(state, error, [&] {
    std::unique_ptr<HostGraph> g = bridge(state).host().live_graph(from_json_text(args_json));
    // A null window would crash the plug-in's first drawing call instead.
    if (!g) throw Error::host("the host's live_graph gave no window");
    *graph = reinterpret_cast<orbisk_handle*>(g.release());
  });
}

// The state serves only to report a failure; the call itself goes to the graph behind the handle.
int graph_call(void* state, orbisk_handle* graph, const char* op, const char* args_json,
               orbisk_reply* reply) {
  return host_guarded(state, reply, [&] {
    auto* g = reinterpret_cast<HostGraph*>(graph);
    reply_value(reply, g->call(op, from_json_text(args_json)));
  });
}

// Ends the ownership that live_graph_new gave away with release(), so a handle must not be used or
// released again afterwards. A null handle does nothing.
void graph_release(void*, orbisk_handle* graph) { delete reinterpret_cast<HostGraph*>(graph); }

int screen_size(void* state, orbisk_reply* reply) {
  return host_guarded(state, reply, [&] { reply_value(reply, bridge(state).host().screen_size()); });
}

int now(void* state, double* seconds, orbisk_reply* error) {
  return host_guarded(state, error, [&] { *seconds = bridge(state).host().now(); });
}

int sleep_for(void* state, double seconds, orbisk_reply* error) {
  return host_guarded(state, error, [&] { bridge(state).host().sleep(seconds); });
}

int today(void* state, int* year, int* month, int* day, orbisk_reply* error) {
  return host_guarded(state, error, [&] { bridge(state).host().today(year, month, day); });
}

int random_below(void* state, uint64_t n, uint64_t* out, orbisk_reply* error) {
  return host_guarded(state, error, [&] { *out = bridge(state).host().random_below(n); });
}

int bundle_dir(void* state, orbisk_reply* reply) {
  return host_guarded(state, reply, [&] { reply_value(reply, bridge(state).host().bundle_dir()); });
}

int progress(void* state, double done, const char* task, orbisk_reply* error) {
  return host_guarded(state, error, [&] { bridge(state).host().progress(done, task ? task : ""); });
}

}  // namespace

HostBridge::HostBridge(Host& host) : host_(host) {
  // Entries not set below stay zero; operations, for one, remains null when the host returns no
  // list.
  std::memset(&table_, 0, sizeof table_);
  table_.sdk_version = ORBISK_SDK_VERSION;
  table_.size = sizeof(orbisk_host);
  // The table points back at this object, so the bridge must stay at its address for as long as
  // the table is in use.
  table_.state = this;
  table_.modules = host.modules();
  table_.orbisk_call = &orbisk_call;
  table_.max_bets = &max_bets;
  table_.spin_wheel = &spin_wheel;
  table_.live_graph_new = &live_graph_new;
  table_.graph_call = &graph_call;
  table_.graph_release = &graph_release;
  table_.screen_size = &screen_size;
  table_.now = &now;
  table_.sleep = &sleep_for;
  table_.today = &today;
  table_.random_below = &random_below;
  table_.bundle_dir = &bundle_dir;
  table_.plugin_size = sizeof(orbisk_plugin);
  if (std::optional<std::vector<std::string>> names = host.operations()) {
    // The names move into the member first because the list holds pointers into these strings.
    // data() is taken after the last push_back, since growth could move the array. An empty list
    // still yields a table entry holding just the null terminator, unlike no list at all.
    operation_names_ = std::move(*names);
    for (const std::string& name : operation_names_) operation_list_.push_back(name.c_str());
    operation_list_.push_back(nullptr);
    table_.operations = operation_list_.data();
  }
  table_.progress = &progress;
  const Host::OwnWheel wheel = host.own_wheel();
  table_.wheel_spin = wheel.spin;
  table_.wheel = wheel.wheel;
}

const Value& HostBridge::parsed(const char* json, std::string& cached_text, Value& cached_value) {
  if (std::strcmp(cached_text.c_str(), json) != 0) {  // one pass over the text
    // Parsing comes before the text is stored: if it throws, the old text and value still belong
    // together.
    cached_value = from_json_text(json);
    cached_text = json;
  }
  return cached_value;
}

const Value& HostBridge::operation_args(const char* json) {
  const std::string_view text(json);
  if (!text.empty())  // an unused entry holds no text
    for (const ParsedText& seen : recent_args_)
      if (seen.text.size() == text.size() && seen.text == text) return seen.value;
  ParsedText& entry = recent_args_[next_recent_];
  entry.value = from_json_text(text);
  entry.text.assign(text);
  next_recent_ = (next_recent_ + 1) % kRecentArgs;
  return entry.value;
}

}  // namespace orbisk::detail
