// ReferenceHost: the reference host's stand-in for the host application.
//
// It offers every module a plug-in binds. Operations of the main module
// Orbisk are looked up by name in a table that the host's parts fill in
// (the simulated table, the run reports); every operation and every pause
// is written to the trace as it happens. Without --real-time the clock is
// virtual: a sleep advances it at once.
#ifndef ORBISK_SIM_REFERENCE_HOST_H_
#define ORBISK_SIM_REFERENCE_HOST_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "orbisk/host.h"
#include "plugin_output.h"
#include "trace.h"
#include "wheel.h"

namespace orbisk_sim {

class ReferenceHost : public orbisk::Host {
 public:
  explicit ReferenceHost(const HostOptions& options);

  // An Orbisk operation: positional args (a list) and named ones (a map).
  using Op = std::function<Value(const Value& args, const Value& kwargs)>;
  // Registers (or replaces) the operation `name`.
  void add_op(const std::string& name, Op op);
  // Makes the windows that Live_Graph.LiveGraph returns.
  using GraphFactory = std::function<std::unique_ptr<orbisk::HostGraph>(const Value& args)>;
  void set_graph_factory(GraphFactory factory) { graph_factory_ = std::move(factory); }
  // Called after every max_bets (the progress of long analyses).
  void set_max_bets_hook(std::function<void()> hook) { max_bets_hook_ = std::move(hook); }
  // Whether an Orbisk operation hands standard output back to the host
  // while it runs (the default: the table's observers print a live run as
  // it is played). A batch of runs whose operations print nothing turns it
  // off, as each hand-over costs two dup2 calls and two flushes.
  void set_output_turns(bool on) { output_turns_ = on; }
  // Called with each progress report of a plug-in (the share done, 0 to 1).
  using ProgressHook = std::function<void(double done, std::string_view task)>;
  void set_progress_hook(ProgressHook hook) { progress_hook_ = std::move(hook); }

  // The next outcome of the wheel, shared by result_check and spin_wheel.
  std::int64_t draw_outcome() { return wheel_.draw(); }
  // Starts the wheel afresh from `seed` (and the script from its start), so
  // that a piece of work sees the same spins whatever came before it.
  void restart_wheel(std::uint64_t seed) { wheel_ = Wheel(seed, options_.wheel); }

  const HostOptions& options() const { return options_; }
  Trace& trace() { return trace_; }
  std::uint64_t spins_drawn() const { return spins_drawn_; }
  std::uint64_t max_bets_calls() const { return max_bets_calls_; }
  // The Orbisk operations and the pauses the plug-ins asked for so far.
  std::uint64_t operation_calls() const { return operation_calls_; }
  std::uint64_t sleep_calls() const { return sleep_calls_; }
  double clock() const { return clock_; }

  // orbisk::Host
  Value orbisk(std::string_view op, const Value& args, const Value& kwargs) override;
  std::size_t max_bets(const Value& casino, const Value& table, std::span<double> out) override;
  std::int64_t spin_wheel() override;
  // The wheel itself, untraced: offered while no trace is written and no
  // script is played (a draw of the seeded wheel cannot fail).
  OwnWheel own_wheel() override;
  std::unique_ptr<orbisk::HostGraph> live_graph(const Value& args) override;
  Value screen_size() override;
  Value bundle_dir() override;
  double now() override;
  void sleep(double seconds) override;
  std::uint64_t random_below(std::uint64_t n) override;
  // Every operation registered with add_op, and the graph window's when a
  // graph factory is set.
  std::optional<std::vector<std::string>> operations() const override;
  void progress(double done, std::string_view task) override;
  // While plug-in code runs, standard output is the plug-in's (see
  // plugin_output.h); an Orbisk operation hands it back to the host for
  // its duration, as the table's observers print the run as it is played.
  void plugin_entered() override;
  void plugin_left() override;

 private:
  static std::int64_t draw_untraced(void* self, orbisk_reply* error);

  HostOptions options_;
  Trace trace_;
  Wheel wheel_;
  std::map<std::string, Op, std::less<>> ops_;
  GraphFactory graph_factory_;
  std::function<void()> max_bets_hook_;
  ProgressHook progress_hook_;
  std::uint64_t spins_drawn_ = 0;
  std::uint64_t max_bets_calls_ = 0;
  std::uint64_t operation_calls_ = 0, sleep_calls_ = 0;
  bool output_turns_ = true;
  double clock_;
  std::vector<OutputOwner> output_owners_;  // who had standard output at each plugin_entered
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REFERENCE_HOST_H_
