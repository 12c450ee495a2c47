// The exact odds of the live run (Drovik_Exact_Live_Analysis's chain) at the
// table limits 1000 and 10000: time, states and peak memory on the two
// workloads it must answer well under a second, and how far it reaches
// towards (0.1, 10000, 1000, 10000).
//
//   build-release/bin/exact_live_bench
//
// Peak memory is the largest resident size (getrusage) of a child process
// that does one computation alone.
#include <benchmark/benchmark.h>

#include "orbisk/error.h"
#include "peak_memory.h"
#include "simulation/exact_live.h"

namespace drovik {
namespace {

struct Workload {
  double base, balance, goal, loss;
};

ExactResult solve(const Workload& w) {
  TableLimits limits;
  limits.count = 6;
  limits.value[0] = 1000;
  limits.value[5] = 10000;
  return exact_live_success(w.base, w.balance, w.goal, w.loss, limits);
}

double peak_megabytes(const Workload& w) {
  return peak_megabytes_of([&] { solve(w); });
}

void run(benchmark::State& state, const Workload& w) {
  ExactResult r;
  try {
    for (auto _ : state) {
      r = solve(w);
      benchmark::DoNotOptimize(r);
    }
  } catch (const orbisk::Error& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["states"] = static_cast<double>(r.states);
  state.counters["percent"] = r.percentage;
  state.counters["error_bound"] = r.error_bound;
  state.counters["peak_MB"] = peak_megabytes(w);
}

// The two workloads of the reach goal: (1, 1000, 200, 1000) and
// (0.5, 1000, 100, 1000).
const Workload kReach[] = {{1, 1000, 200, 1000}, {0.5, 1000, 100, 1000}};

void BM_LiveReach(benchmark::State& state) { run(state, kReach[state.range(0)]); }
BENCHMARK(BM_LiveReach)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Balance 10000, goal 1000, loss limit 10000, base units from 5 down to 0.1:
// the smaller the base unit, the more balances and classes; 0.1 is refused.
const double kTowards[] = {5, 2, 1, 0.5, 0.2, 0.1};

void BM_LiveTowardsTheTenth(benchmark::State& state) {
  run(state, {kTowards[state.range(0)], 10000, 1000, 10000});
}
BENCHMARK(BM_LiveTowardsTheTenth)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drovik

BENCHMARK_MAIN();
