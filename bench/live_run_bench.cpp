// Live runs of Drovik_Strategy in one process, as `percentage --live` plays
// them: 10,000 runs of a workload on fresh simulated tables in virtual
// time, the plug-in loaded once, nothing written.
//
//   build-release/bin/live_run_bench --benchmark_repetitions=5
//
// The counters say where the time goes: per run, per spin, and per host
// call (the Orbisk operations such as the clicks, the chip maps and
// can_I_bet, and the pauses, each crossing the plug-in boundary).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "commands/live_batch.h"
#include "commands/live_odds.h"
#include "options.h"
#include "session.h"

namespace {

using orbisk::Value;
using orbisk_sim::Money;

struct Workload {
  Value base, balance, goal, max_loss;
};

const Workload kWorkloads[] = {
    {1, 100, 50, 100},
    {0.1, 10000, 1000, 10000},
};

orbisk_sim::HostOptions bench_options() {
  orbisk_sim::HostOptions o;
  o.plugins = orbisk_sim::default_plugin_dir();
  o.data_dir = std::filesystem::temp_directory_path() / "live_run_bench";  // nothing is written there
  o.seed = 1;
  return o;
}

// 10,000 live runs of the workload, one after another.
void BM_TenThousandLiveRuns(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  orbisk_sim::Session session(bench_options());
  orbisk::Plugin& plugin = session.load("Drovik");
  orbisk_sim::LiveBatch batch(session, plugin);
  const Money money{w.balance, w.goal, w.max_loss};
  orbisk_sim::ProgressLine quiet(false);
  std::uint64_t spins = 0, calls = 0, runs = 0;
  for (auto _ : state) {
    orbisk_sim::LiveOdds odds = orbisk_sim::play_live_runs(batch, w.base, money, 10000, quiet);
    benchmark::DoNotOptimize(odds.reached_goal());
    spins += odds.spins();
    calls += odds.operations() + odds.sleeps();
    runs += odds.runs();
  }
  using benchmark::Counter;
  state.counters["runs"] = Counter(static_cast<double>(runs), Counter::kIsRate | Counter::kInvert);
  state.counters["spins"] = Counter(static_cast<double>(spins), Counter::kIsRate | Counter::kInvert);
  state.counters["host_calls"] = Counter(static_cast<double>(calls), Counter::kIsRate | Counter::kInvert);
  state.counters["calls_per_spin"] = static_cast<double>(calls) / static_cast<double>(spins ? spins : 1);
  state.SetLabel(orbisk::to_json_text(Value::array({w.base, w.balance, w.goal, w.max_loss})));
}
BENCHMARK(BM_TenThousandLiveRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
