// Simulated runs per spin against a floor that only draws the same outcomes
// through the same call of the host's wheel.
//
//   taskset -c 5 build-release/bin/simulation_bench
//       --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
//
// BM_Floor/W draws exactly as many outcomes as BM_Percentage/W plays
// spins, through the HostWheel of a host that hands out the reference
// host's Wheel behind a C function, as the reference host does; the ratio of their ns_per_spin is the cost of the
// strategy itself. BM_RunFloor/W adds what every run of these rules costs
// whatever the strategy: one max_bets call, and an end known only from the
// outcome just drawn. BM_PercentageInDoubles/W plays the same runs by the
// rules in doubles alone (step() on every spin, no cents tables): against
// BM_Percentage/W, what the cents tables buy. BM_WheelDraw is the bare
// wheel, without the call. Each reports the median and the least of
// its repetitions ("min", the run least disturbed by other work on a shared
// machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "host/simulated_table.h"
#include "simulation/simulator.h"
#include "simulation/spin_step.h"
#include "wheel.h"

namespace drovik {
namespace {

// A simulated table with a seeded wheel and the limits of 1000, ..., 10000,
// and the candidate base units of the optimal search.
class WheelHost final : public OptimalSearchHost {
 public:
  explicit WheelHost(std::uint64_t seed) : wheel_(seed) {}
  std::uint64_t spins = 0;
  // When set, the spins of each run (counted between calls of max_bets).
  std::vector<std::uint32_t>* run_lengths = nullptr;

  std::int64_t spin_wheel() override {
    ++spins;
    return wheel_.draw();
  }
  orbisk::HostWheel wheel() override { return orbisk::HostWheel(&WheelHost::draw, this); }
  TableLimits max_bets(const Value&, const Value&) override {
    if (run_lengths != nullptr) {
      if (!run_lengths->empty()) run_lengths->back() = static_cast<std::uint32_t>(spins - run_start_);
      run_lengths->push_back(0);
      run_start_ = spins;
    }
    return kTable;
  }
  void end_recording() {
    if (run_lengths != nullptr && !run_lengths->empty())
      run_lengths->back() = static_cast<std::uint32_t>(spins - run_start_);
  }
  Value get_base_units(const Value&, const Value&, const Value&) override {
    return Value::array({0.1, 0.2, 0.5, 1, 2, 5, 10, 25});
  }

 private:
  static std::int64_t draw(void* self, orbisk_reply*) { return static_cast<WheelHost*>(self)->spin_wheel(); }

  // Made once, as a host keeps its table's limits.
  static inline const TableLimits kTable = [] {
    TableLimits t;
    for (double v : {1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 10000.0}) t.value[t.count++] = v;
    return t;
  }();
  orbisk_sim::Wheel wheel_;
  std::uint64_t run_start_ = 0;
};

// `v` as the compiler cannot know it: read back through a volatile, so that
// a floor's calls stay calls through the pointer, as the simulator's are.
// (benchmark::DoNotOptimize on the host's pointer let GCC take the host
// object for unreachable and reuse its stack.)
template <class T>
T opaque(T v) {
  volatile T hidden = v;
  return hidden;
}

orbisk::HostWheel::Drawer opaque_drawer(orbisk::HostWheel::Drawer draw) {
  draw.own_spin = opaque(draw.own_spin);
  draw.spin = opaque(draw.spin);
  return draw;
}

struct Workload {
  double base, balance, goal, loss;
};
// The three known workloads, and one of long runs (hundreds of spins each)
// that shows the cost of a spin without the cost of starting a run.
const Workload kWorkloads[] = {
    {1, 100, 50, 100}, {1, 1000, 200, 1000}, {0.1, 1000, 100, 1000}, {0.01, 1e5, 1e4, 1e5}};
constexpr std::uint64_t kSeed = 2026;

std::unique_ptr<SimulationParams> params(const Workload& w) {
  auto p = std::make_unique<SimulationParams>();
  make_sim_params(w.base, w.balance, w.goal, w.loss, *p);
  return p;
}

// The spins of each run of one percentage of workload i with the
// benchmark's seed.
const std::vector<std::uint32_t>& runs_of(std::size_t i) {
  static std::map<std::size_t, std::vector<std::uint32_t>> known;
  auto it = known.find(i);
  if (it != known.end()) return it->second;
  std::vector<std::uint32_t>& lengths = known[i];
  WheelHost host(kSeed);
  host.run_lengths = &lengths;
  success_percentage(host, *params(kWorkloads[i]));
  host.end_recording();
  return lengths;
}

std::uint64_t spins_of(std::size_t i) {
  std::uint64_t n = 0;
  for (std::uint32_t k : runs_of(i)) n += k;
  return n;
}

// The percentage of the first call with the benchmark's seed, the same
// in every build that keeps the rules.
double percentage_of(std::size_t i) {
  WheelHost host(kSeed);
  return success_percentage(host, *params(kWorkloads[i]));
}

// The least of the repetitions: on a shared machine, the run that other
// work disturbed least.
double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void per_spin(benchmark::State& state, std::uint64_t spins) {
  state.counters["ns_per_spin"] =
      benchmark::Counter(static_cast<double>(spins), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<std::int64_t>(spins));
}

void BM_Percentage(benchmark::State& state) {
  const auto i = static_cast<std::size_t>(state.range(0));
  auto p = params(kWorkloads[i]);
  WheelHost host(kSeed);
  double percentage = 0;
  for (auto _ : state) {
    percentage = success_percentage(host, *p);
    benchmark::DoNotOptimize(percentage);
  }
  benchmark::DoNotOptimize(percentage);
  state.counters["percent"] = percentage_of(i);
  per_spin(state, host.spins);
}
BENCHMARK(BM_Percentage)->ComputeStatistics("min", least)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The percentage by the rules in doubles alone, as success_percentage
// would give it without the cents tables.
double percentage_in_doubles(SimulatedTable& host, const SimulationParams& p) {
  RunLimits limits;
  limits.playable = -1;
  int successes = 0;
  for (int run = 0; run < kRepetitions; ++run) {
    limits = simulation_table_limits(host, p, &limits);
    SimulationState s = start_state(p);
    while (continues(s, p, limits)) s = step(s, host.spin_wheel(), p);
    successes += succeeded(s, p) ? 1 : 0;
  }
  return static_cast<double>(successes * 100) / kRepetitions;
}

void BM_PercentageInDoubles(benchmark::State& state) {
  const auto i = static_cast<std::size_t>(state.range(0));
  auto p = params(kWorkloads[i]);
  WheelHost host(kSeed);
  double percentage = 0;
  for (auto _ : state) {
    percentage = percentage_in_doubles(host, *p);
    benchmark::DoNotOptimize(percentage);
  }
  WheelHost fresh(kSeed);
  if (percentage_in_doubles(fresh, *p) != percentage_of(i)) state.SkipWithError("the rules in doubles disagree");
  state.counters["percent"] = percentage_of(i);
  per_spin(state, host.spins);
}
BENCHMARK(BM_PercentageInDoubles)->ComputeStatistics("min", least)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Floor(benchmark::State& state) {
  const auto i = static_cast<std::size_t>(state.range(0));
  const std::uint64_t n = spins_of(i);
  WheelHost host(kSeed);
  orbisk::HostWheel wheel = host.wheel();
  const orbisk::HostWheel::Drawer draw = opaque_drawer(wheel.drawer());  // as the simulator's loop holds it
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (std::uint64_t k = 0; k < n; ++k) sum += draw();
    benchmark::DoNotOptimize(sum);
  }
  per_spin(state, host.spins);
}
BENCHMARK(BM_Floor)->ComputeStatistics("min", least)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// 0, but only once `outcome` is known: the compiler cannot see through it.
std::int64_t zero_after(std::int64_t outcome) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("and $0, %0" : "+r"(outcome));
  return outcome;
#else
  benchmark::DoNotOptimize(outcome);
  return outcome & 0;
#endif
}

// The floor with what every run of these rules must add, whatever the
// strategy: one call of max_bets, and an end after as many spins as the
// simulator's run had that is known only once the outcome just drawn is,
// as a run's end depends on it.
void BM_RunFloor(benchmark::State& state) {
  const auto i = static_cast<std::size_t>(state.range(0));
  const std::vector<std::uint32_t>& runs = runs_of(i);
  WheelHost host(kSeed);
  SimulatedTable* services = opaque<SimulatedTable*>(&host);
  orbisk::HostWheel wheel = host.wheel();
  const orbisk::HostWheel::Drawer draw = opaque_drawer(wheel.drawer());
  std::int64_t sum = 0;
  double limit = 0;
  for (auto _ : state) {
    for (std::uint32_t spins : runs) {
      limit += services->simulated_table_limits().at(0);
      for (std::int64_t k = 0; k < spins;) {
        const std::int64_t outcome = draw();
        sum += outcome;
        k += 1 + zero_after(outcome);
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(limit);
  }
  per_spin(state, host.spins);
}
BENCHMARK(BM_RunFloor)->ComputeStatistics("min", least)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_OptimalBaseUnit(benchmark::State& state) {
  WheelHost host(kSeed);
  std::ostringstream sink;
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  Value best;
  {
    WheelHost fresh(kSeed);  // the answer of the first call with the seed
    best = drovik_optimal_base_unit(fresh, "Stake_us", "StakeUs Roulette", "USD", 1000, 100, 1000);
  }
  for (auto _ : state) {
    Value answer = drovik_optimal_base_unit(host, "Stake_us", "StakeUs Roulette", "USD", 1000, 100, 1000);
    benchmark::DoNotOptimize(answer);
    sink.str("");
  }
  std::cout.rdbuf(out);
  state.counters["best"] = best[0].get<double>();
  state.counters["percent"] = best[1].get<double>();
  per_spin(state, host.spins);
}
BENCHMARK(BM_OptimalBaseUnit)->ComputeStatistics("min", least)->Unit(benchmark::kMillisecond);

void BM_OptimalFloor(benchmark::State& state) {
  std::uint64_t n = 0;
  {
    WheelHost calibrate(kSeed);
    std::ostringstream sink;
    std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
    drovik_optimal_base_unit(calibrate, "Stake_us", "StakeUs Roulette", "USD", 1000, 100, 1000);
    std::cout.rdbuf(out);
    n = calibrate.spins;
  }
  WheelHost host(kSeed);
  orbisk::HostWheel wheel = host.wheel();
  const orbisk::HostWheel::Drawer draw = opaque_drawer(wheel.drawer());
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (std::uint64_t k = 0; k < n; ++k) sum += draw();
    benchmark::DoNotOptimize(sum);
  }
  per_spin(state, host.spins);
}
BENCHMARK(BM_OptimalFloor)->ComputeStatistics("min", least)->Unit(benchmark::kMillisecond);

void BM_WheelDraw(benchmark::State& state) {
  orbisk_sim::Wheel wheel(kSeed);
  std::int64_t sum = 0;
  for (auto _ : state) {
    sum += wheel.draw();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WheelDraw)->ComputeStatistics("min", least);

}  // namespace
}  // namespace drovik

BENCHMARK_MAIN();
