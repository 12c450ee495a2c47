// The exact success probability: time and states per second on the three
// known workloads at the table limits 1000, ..., 10000.
//
//   build-sim/bin/exact_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "simulation/exact_percentage.h"
#include "simulation/spin_step.h"

namespace drovik {
namespace {

struct Workload {
  double base, balance, goal, loss;
};
const Workload kWorkloads[] = {{1, 100, 50, 100}, {1, 1000, 200, 1000}, {0.1, 1000, 100, 1000}};

void BM_Exact(benchmark::State& state) {
  const Workload& w = kWorkloads[state.range(0)];
  auto p = std::make_unique<SimParams>();
  make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
  ExactResult r;
  for (auto _ : state) {
    r = exact_success(*p, make_run_limits(*p, 1000, 10000));
    benchmark::DoNotOptimize(r);
  }
  state.counters["states"] = static_cast<double>(r.states);
  state.counters["states_per_s"] = benchmark::Counter(static_cast<double>(r.states) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.counters["percent"] = r.percentage;
}
BENCHMARK(BM_Exact)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drovik

BENCHMARK_MAIN();
