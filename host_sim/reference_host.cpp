/*
 * Answers a plug-in's host calls from a table of named operations, one wheel, a clock and the
 * run's options. A named call is counted, looked up, given standard output when turns are on, then
 * run, through the trace when that is on. A graph factory decides both whether live_graph succeeds
 * and whether operations() lists the window's operations.
 */
#include "reference_host.h"

#include <optional>

#include "interrupt.h"
#include "orbisk/error.h"
#include "orbisk/plugin_abi.h"

namespace orbisk_sim {
namespace {

// Writes every operation on a graph window to the trace.
class TracedGraph : public orbisk::HostGraph {
 public:
  // Keeps the trace by reference, so a window must not outlive the host that made it.
  TracedGraph(std::unique_ptr<orbisk::HostGraph> inner, Trace& trace) : inner_(std::move(inner)), trace_(trace) {}
  Value call(std::string_view op, const Value& args) override {
    return trace_.traced(std::string(op), args, nullptr, false, [&] { return inner_->call(op, args); });
  }

 private:
  std::unique_ptr<orbisk::HostGraph> inner_;
  Trace& trace_;
};

}  // namespace

ReferenceHost::ReferenceHost(const HostOptions& options)
    : options_(options),
      trace_(options.trace.empty() ? Trace() : Trace(options.trace)),
      wheel_(options.seed, options.wheel),
      clock_(orbisk::Host::now()) {
  // The XOR gives the process's random numbers a different seed from the wheel's, yet the same one
  // for the same options.seed.
  if (options.seed) orbisk::seed_process_random(*options.seed ^ 0x9e3779b97f4a7c15ULL);
  add_op(ORBISK_OP_GET_BASE_UNITS, [this](const Value&, const Value&) { return options_.base_units; });
}

void ReferenceHost::add_op(const std::string& name, Op op) { ops_[name] = std::move(op); }

Value ReferenceHost::orbisk(std::string_view op, const Value& args, const Value& kwargs) {
  ++operation_calls_;
  auto it = ops_.find(op);
  if (it == ops_.end()) throw orbisk::Error::host("Orbisk has no operation '" + std::string(op) + "'");
  // Lives until this call returns or throws, so the operation runs wholly within the host's turn.
  std::optional<OutputTurn> host_turn;
  if (output_turns_) host_turn.emplace(OutputOwner::kHost);
  const Value* named = kwargs.empty() ? nullptr : &kwargs;
  if (!trace_.on()) return it->second(args, kwargs);
  return trace_.traced(std::string(op), args, named, true, [&] { return it->second(args, kwargs); });
}

std::size_t ReferenceHost::max_bets(const Value& casino, const Value& table, std::span<double> out) {
  ++max_bets_calls_;
  // The full count is returned even when out is shorter: with three limits and room for two, two
  // are written and 3 comes back.
  std::size_t n = options_.limits.size();
  for (std::size_t i = 0; i < n && i < out.size(); ++i) out[i] = options_.limits[i];
  if (trace_.on()) {
    Value limits(options_.limits);
    trace_.write("max_bets", Value::array({casino, table}), &limits);
  }
  if (max_bets_hook_) max_bets_hook_();
  return n;
}

std::int64_t ReferenceHost::spin_wheel() {
  ++spins_drawn_;
  if (!trace_.on()) return wheel_.draw();
  return trace_.traced("spin_wheel", Value::array(), nullptr, true, [&] { return Value(wheel_.draw()); })
      .get<std::int64_t>();
}

// Called through a plain function pointer, so the host arrives as self; counting here keeps
// spins_drawn_ in step with spin_wheel.
std::int64_t ReferenceHost::draw_untraced(void* self, orbisk_reply* /*error*/) {
  auto& host = *static_cast<ReferenceHost*>(self);
  ++host.spins_drawn_;
  return host.wheel_.draw();
}

orbisk::Host::OwnWheel ReferenceHost::own_wheel() {
  // Direct draws leave no trace entry, so none are offered while tracing.
  if (trace_.on() || options_.wheel) return {};
  return {&ReferenceHost::draw_untraced, this};
}

std::unique_ptr<orbisk::HostGraph> ReferenceHost::live_graph(const Value& args) {
  if (!graph_factory_) throw orbisk::Error::host("this host has no live graph window");
  // The traced call must yield a Value, which a window is not, so the window leaves through this
  // variable.
  std::unique_ptr<orbisk::HostGraph> graph;
  trace_.traced("LiveGraph", args, nullptr, false, [&] {
    graph = graph_factory_(args);
    return Value();
  });
  if (!trace_.on()) return graph;
  return std::make_unique<TracedGraph>(std::move(graph), trace_);
}

Value ReferenceHost::screen_size() {
  Value size = Value::array({options_.screen_width, options_.screen_height});
  trace_.write("screen_size", Value::array(), &size);
  return size;
}

Value ReferenceHost::bundle_dir() {
  return options_.bundle ? Value(options_.bundle->string()) : Value();
}

double ReferenceHost::now() { return options_.real_time ? orbisk::Host::now() : clock_; }

void ReferenceHost::sleep(double seconds) {
  ++sleep_calls_;
  trace_.write("sleep", Value::array({seconds}));
  // In virtual time sleep(2.5) moves clock_ from 100 to 102.5 without waiting; zero or a negative
  // pause leaves it, so it never runs back.
  if (options_.real_time)
    sleep_unless_interrupted(seconds);  // a player's Ctrl-C fails the next table operation at once
  else if (seconds > 0)
    clock_ += seconds;
}

std::uint64_t ReferenceHost::random_below(std::uint64_t n) { return orbisk::process_random_below(n); }

std::optional<std::vector<std::string>> ReferenceHost::operations() const {
  std::vector<std::string> names;
  for (const auto& [name, op] : ops_) names.push_back(ORBISK_MODULE_NAME_ORBISK "." + name);
  if (graph_factory_)
    for (const char* name : {ORBISK_GRAPH_OP_UPDATE_GRAPH, ORBISK_GRAPH_OP_KEEP_ALIVE, ORBISK_GRAPH_OP_RUN})
      names.push_back(std::string(ORBISK_MODULE_NAME_LIVE_GRAPH ".") + name);
  return names;
}

void ReferenceHost::progress(double done, std::string_view task) {
  if (progress_hook_) progress_hook_(done, task);
}

void ReferenceHost::plugin_entered() { output_owners_.push_back(hand_output_to(OutputOwner::kPlugin)); }

// Restores owners in reverse order, so entries may nest; each call needs its own earlier
// plugin_entered, as back() on an empty vector is undefined.
void ReferenceHost::plugin_left() {
  hand_output_to(output_owners_.back());
  output_owners_.pop_back();
}

}  // namespace orbisk_sim
