/*
 * Implements the plug-in's side of the C interface, in both directions. The host calls in through
 * the plugin_ functions, which recover the PluginImpl from the state pointer and answer through a
 * reply; the plug-in calls out through HostLink and HostObject, which send arguments as plain
 * values or JSON text and turn a failed status into an exception. At load, check_host_version has
 * to come first, since the other checks read the host's table on the strength of it. export_plugin
 * comes last and gives the PluginImpl to the table.
 */
#include "orbisk/plugin.h"

namespace orbisk {
namespace {

using detail::LazyReply;
using detail::Reply;

// Callers pass the host call itself as the first argument, so it has finished, and the reply is
// filled, before this body runs.
void check(int status, const Reply& reply) {
  if (status != ORBISK_OK) reply.throw_error();
}

int plugin_call(void* state, const char* name, const char* args_json, const char* kwargs_json,
                orbisk_reply* reply) {
  auto* impl = static_cast<PluginImpl*>(state);
  // The JSON is parsed inside the guarded body as well, so malformed argument text takes the same
  // path as a failure in the entry point.
  return detail::guarded(reply, [&] {
    // A null pointer stands for no arguments: both texts then become an empty array, and a null
    // name becomes an empty one.
    Value args = args_json ? from_json_text(args_json) : Value::array();
    Value kwargs = kwargs_json ? from_json_text(kwargs_json) : Value::array();
    detail::reply_value(reply, impl->call(name ? name : "", args, kwargs));
  });
}

int plugin_list(void* state, orbisk_reply* reply) {
  auto* impl = static_cast<PluginImpl*>(state);
  return detail::guarded(reply, [&] { detail::reply_value(reply, impl->entry_point_names()); });
}

int plugin_describe(void* state, orbisk_reply* reply) {
  auto* impl = static_cast<PluginImpl*>(state);
  return detail::guarded(reply, [&] { detail::reply_value(reply, impl->entry_point_signatures()); });
}

// Takes back the ownership that export_plugin released, so the state pointer is dead after this
// call.
void plugin_unload(void* state) { delete static_cast<PluginImpl*>(state); }

// The functions of version 1, each with the module it belongs to (0: every
// table has it).
struct FunctionMember {
  const char* name;
  std::uint32_t module;
  // The members have different function pointer types, so each row tests its own through a small
  // function; a lambda without captures converts to this pointer type and lets the table be
  // constexpr.
  bool (*present)(const orbisk_host&);
};
#define ORBISK_MEMBER(name, module) {#name, module, [](const orbisk_host& h) { return h.name != nullptr; }}
constexpr FunctionMember kVersionOneFunctions[] = {
    ORBISK_MEMBER(orbisk_call, ORBISK_MODULE_ORBISK),
    ORBISK_MEMBER(max_bets, ORBISK_MODULE_ORBISK),
    ORBISK_MEMBER(spin_wheel, ORBISK_MODULE_PERCENTAGES),
    ORBISK_MEMBER(live_graph_new, ORBISK_MODULE_LIVE_GRAPH),
    ORBISK_MEMBER(graph_call, ORBISK_MODULE_LIVE_GRAPH),
    ORBISK_MEMBER(graph_release, ORBISK_MODULE_LIVE_GRAPH),
    ORBISK_MEMBER(screen_size, ORBISK_MODULE_SCREEN),
    ORBISK_MEMBER(now, ORBISK_MODULE_CLOCK),
    ORBISK_MEMBER(sleep, ORBISK_MODULE_CLOCK),
    ORBISK_MEMBER(today, ORBISK_MODULE_CALENDAR),
    ORBISK_MEMBER(random_below, ORBISK_MODULE_RANDOM),
    ORBISK_MEMBER(bundle_dir, 0),
};
#undef ORBISK_MEMBER

// A null function would crash the first call that needs it, long after the
// load; refusing it at the load names it instead.
void check_functions(const orbisk_host& host) {
  for (const FunctionMember& f : kVersionOneFunctions) {
    // A host may leave null the functions of a module it doesn't claim: without the screen bit, a
    // null screen_size passes here, and require_module is what refuses the host if the plug-in
    // needs it.
    const bool claimed = f.module == 0 || (host.modules & f.module) != 0;
    if (claimed && !f.present(host))
      throw Error::host(std::string("the host's table leaves its function ") + f.name + " null");
  }
}

}  // namespace

void HostLink::progress(double done, const char* task) {
  // Progress is optional, so a host without it is skipped silently; a host that offers it and
  // fails still causes an exception.
  if (!offers_progress()) return;
  Reply reply;
  check(host_->progress(host_->state, done, task ? task : "", reply.get()), reply);
}

HostObject::~HostObject() {
  if (handle_ && host_->graph_release) host_->graph_release(host_->state, handle_);
}

Value HostObject::call(const char* op, const Value& args) {
  Reply reply;
  // The temporary JSON string lives until the end of this full expression, so its pointer stays
  // valid for the whole call.
  check(host_->graph_call(host_->state, handle_, op, to_json_text(args).c_str(), reply.get()), reply);
  return reply.value();
}

Value HostLink::orbisk(const char* op, const Value& args, const Value& kwargs) {
  Reply reply;
  check(host_->orbisk_call(host_->state, op, to_json_text(args).c_str(), to_json_text(kwargs).c_str(),
                           reply.get()),
        reply);
  return reply.value();
}

// The limits go straight into the caller's buffer, with its capacity passed along, so this path
// parses no JSON reply.
std::size_t HostLink::max_bets(const std::string& casino_json, const std::string& table_json,
                               double* limits, std::size_t capacity) {
  std::size_t count = 0;
  LazyReply error;  // asked once a simulated run: nothing is allocated unless it fails
  if (host_->max_bets(host_->state, casino_json.c_str(), table_json.c_str(), limits, capacity, &count,
                      error.get()) != ORBISK_OK)
    error.throw_error();
  return count;
}

std::unique_ptr<HostObject> HostLink::live_graph(const Value& args) {
  orbisk_handle* handle = nullptr;
  Reply reply;
  check(host_->live_graph_new(host_->state, to_json_text(args).c_str(), &handle, reply.get()), reply);
  // A host can report success and still leave the handle null; that is refused here, before a
  // HostObject is built around nothing.
  if (!handle) throw Error::host("the host answered Live_Graph.LiveGraph with no window");
  // The object releases its handle through the host's table when destroyed, so the table has to
  // outlive it.
  return std::make_unique<HostObject>(host_, handle);
}

Value HostLink::screen_size() {
  Reply reply;
  check(host_->screen_size(host_->state, reply.get()), reply);
  return reply.value();
}

double HostLink::now() {
  double t = 0;
  Reply reply;
  check(host_->now(host_->state, &t, reply.get()), reply);
  return t;
}

void HostLink::sleep(double seconds) {
  Reply reply;
  check(host_->sleep(host_->state, seconds, reply.get()), reply);
}

void HostLink::today(int* year, int* month, int* day) {
  Reply reply;
  check(host_->today(host_->state, year, month, day, reply.get()), reply);
}

std::uint64_t HostLink::random_below(std::uint64_t n) {
  std::uint64_t out = 0;
  Reply reply;
  check(host_->random_below(host_->state, n, &out, reply.get()), reply);
  return out;
}

Value HostLink::bundle_dir() {
  Reply reply;
  check(host_->bundle_dir(host_->state, reply.get()), reply);
  return reply.value();
}

// The version policy is stated once, in plugin_abi.h (Versions).
void check_host_version(const orbisk_host* host) {
  // Each test makes the next one possible: the pointer before any read, the version before the
  // size is compared, and the size before check_functions reads the version 1 members.
  if (!host) throw Error::host("the host passed no host table");
  if (host->sdk_version != ORBISK_SDK_VERSION)
    throw Error::host("SDK version mismatch: the host speaks version " + std::to_string(host->sdk_version) +
                      ", this plug-in version " + std::to_string(ORBISK_SDK_VERSION));
  if (host->size < ORBISK_HOST_SIZE_V1)
    throw Error::host("the host's table is older than this plug-in needs (" + std::to_string(host->size) +
                      " bytes, " + std::to_string(ORBISK_HOST_SIZE_V1) + " expected)");
  check_functions(*host);
}

std::vector<std::string> missing_operations(const orbisk_host* host, const std::vector<std::string>& used) {
  // A host that lists nothing can't be judged, so nothing is reported missing and
  // require_operations lets it pass.
  if (!lists_operations(host)) return {};
  std::vector<std::string> missing;
  for (const std::string& name : used) {
    bool offered = false;
    // The list ends with a null pointer. Comparing a std::string with each entry compares the
    // text, not the addresses.
    for (const char* const* op = host->operations; *op && !offered; ++op) offered = name == *op;
    if (!offered) missing.push_back(name);
  }
  return missing;
}

bool lists_operations(const orbisk_host* host) {
  // The size test has to come first: in a shorter table the operations member doesn't exist and
  // must not be read.
  return ORBISK_TABLE_HOLDS(orbisk_host, host->size, operations) && host->operations;
}

void require_operations(const orbisk_host* host, const std::vector<std::string>& used) {
  std::vector<std::string> missing = missing_operations(host, used);
  if (missing.empty()) return;
  std::string list;
  // Two missing names a and b read as "operations a, b"; a single one takes the singular.
  for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
  throw Error::host("the host does not offer the operation" + std::string(missing.size() > 1 ? "s " : " ") + list +
                    " that this plug-in uses");
}

void require_module(const orbisk_host* host, std::uint32_t bit, const char* module) {
  if ((host->modules & bit) == 0)
    throw Error::host(std::string("the host does not provide the module ") + module);
}

void export_plugin(std::unique_ptr<PluginImpl> impl, orbisk_plugin* out) {
  out->sdk_version = ORBISK_SDK_VERSION;
  // From here the table owns the object, and plugin_unload is what deletes it. The describe member
  // is left alone, since a host's table may have no room for it.
  out->state = impl.release();
  out->call = &plugin_call;
  out->list = &plugin_list;
  out->unload = &plugin_unload;
}

void export_plugin(const orbisk_host* host, std::unique_ptr<PluginImpl> impl, orbisk_plugin* out) {
  export_plugin(std::move(impl), out);
  // Members added after version 1, as far as the host's tables hold them.
  const bool knows_plugin_size = ORBISK_TABLE_HOLDS(orbisk_host, host->size, plugin_size);
  if (knows_plugin_size && ORBISK_TABLE_HOLDS(orbisk_plugin, host->plugin_size, describe))
    out->describe = &plugin_describe;
}

}  // namespace orbisk
