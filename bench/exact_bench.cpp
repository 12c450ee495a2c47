// The exact success probability at the table limits 1000, ..., 10000: time,
// states and peak memory on the known workloads, the ten candidate base
// units of a player with 10,000 on the table, and the growth with the
// balance at a base unit of 0.1.
//
//   build-release/bin/exact_bench
//
// Peak memory is the largest resident size (getrusage) of a child process
// that does one computation alone, so that one workload's peak does not
// hide another's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "orbisk/error.h"
#include "peak_memory.h"
#include "simulation/exact_percentage.h"
#include "simulation/spin_step.h"

namespace drovik {
namespace {

struct Workload {
  double base, balance, goal, loss;
};

ExactResult solve(const Workload& w) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
  return exact_success(*p, make_run_limits(*p, 1000, 10000));
}

double peak_megabytes(const Workload& w) {
  return peak_megabytes_of([&] { solve(w); });
}

void report(benchmark::State& state, const Workload& w, const ExactResult& r) {
  state.counters["states"] = static_cast<double>(r.states);
  state.counters["percent"] = r.percentage;
  state.counters["peak_MB"] = peak_megabytes(w);
}

const Workload kKnown[] = {{1, 100, 50, 100}, {1, 1000, 200, 1000}, {0.1, 1000, 100, 1000}};

void BM_Exact(benchmark::State& state) {
  const Workload& w = kKnown[state.range(0)];
  ExactResult r;
  for (auto _ : state) {
    r = solve(w);
    benchmark::DoNotOptimize(r);
  }
  report(state, w, r);
}
BENCHMARK(BM_Exact)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Balance 10000, goal 1000, loss limit 10000: every candidate base unit.
const double kCandidates[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};

void BM_TenCandidates(benchmark::State& state) {
  double best = 0, best_percent = -1;
  for (auto _ : state) {
    for (double base : kCandidates) {
      const ExactResult r = solve({base, 10000, 1000, 10000});
      if (r.percentage > best_percent) {
        best_percent = r.percentage;
        best = base;
      }
    }
  }
  state.counters["best_base_unit"] = best;
  state.counters["best_percent"] = best_percent;
  double peak = 0;
  for (double base : kCandidates) peak = std::max(peak, peak_megabytes({base, 10000, 1000, 10000}));
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_TenCandidates)->Iterations(1)->Unit(benchmark::kSecond);

// One candidate of the ten, with its percentage to 12 digits on stderr.
void BM_Candidate(benchmark::State& state) {
  const Workload w{kCandidates[state.range(0)], 10000, 1000, 10000};
  ExactResult r;
  for (auto _ : state) r = solve(w);
  std::fprintf(stderr, "base unit %g: %.12f %% (error bound %.1e)\n", w.base, r.percentage, r.error_bound);
  report(state, w, r);
}
BENCHMARK(BM_Candidate)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);

// Growth with the balance at a base unit of 0.1 (goal a tenth of it, loss
// limit all of it). A size the computation refuses shows as an error.
void BM_Growth(benchmark::State& state) {
  const double balance = static_cast<double>(state.range(0));
  const Workload w{0.1, balance, balance / 10, balance};
  ExactResult r;
  try {
    for (auto _ : state) r = solve(w);
  } catch (const orbisk::Error& e) {
    state.SkipWithError(e.what());
    return;
  }
  report(state, w, r);
}
BENCHMARK(BM_Growth)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drovik

BENCHMARK_MAIN();
