// Two-decimal rounding per call against plain std::nearbyint(x * 100) / 100
// (which is not exact: it rounds the product, not the value).
//
//   build-sim/bin/rounding_bench
//
// Throughput runs round independent values; Chain runs feed each result
// into the next call, the way a balance goes from spin to spin.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "arithmetic/rounding.h"

namespace drovik {
namespace {

double plain(double x) { return std::nearbyint(x * 100) / 100; }

// Money: whole cents up to a million with a stray double either way, and
// sums of such amounts.
std::vector<double> money_values(std::size_t n) {
  std::mt19937_64 rng(7);
  std::vector<double> v(n);
  for (double& x : v) {
    x = static_cast<double>(rng() % 100000000) / 100.0;
    if (rng() & 1) x = std::nextafter(x, (rng() & 1) ? INFINITY : -INFINITY);
    if (rng() % 4 == 0) x += 0.005;
  }
  return v;
}

template <double (*Round)(double)>
void BM_Throughput(benchmark::State& state) {
  const std::vector<double> values = money_values(4096);
  double sum = 0;
  for (auto _ : state) {
    for (double x : values) sum += Round(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations() * values.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Throughput<round_cents>)->Name("BM_RoundCents");
BENCHMARK(BM_Throughput<plain>)->Name("BM_Plain");

template <double (*Round)(double)>
void BM_Chain(benchmark::State& state) {
  const std::vector<double> steps = money_values(4096);
  double balance = 1000;
  for (auto _ : state) {
    for (double s : steps) balance = Round(balance - s * 0.001 + 0.004);
    benchmark::DoNotOptimize(balance);
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations() * steps.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Chain<round_cents>)->Name("BM_RoundCentsChain");
BENCHMARK(BM_Chain<plain>)->Name("BM_PlainChain");

// Magnitudes from 2^45 to 2^52, where the exact path takes over.
void BM_RoundCentsLarge(benchmark::State& state) {
  std::mt19937_64 rng(8);
  std::vector<double> values(4096);
  for (double& x : values) x = std::ldexp(1.0 + static_cast<double>(rng() >> 12) / 0x1p52, 45 + static_cast<int>(rng() % 7));
  double sum = 0;
  for (auto _ : state) {
    for (double x : values) sum += round_cents(x);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(state.iterations() * values.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoundCentsLarge);

}  // namespace
}  // namespace drovik

BENCHMARK_MAIN();
