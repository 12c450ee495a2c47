// Reading the host's settings file as it grows with other programs' keys.
//
//   build/bin/settings_bench
//
// The file is one flat object of N short keys ("key17":"17", about 15 bytes
// each, as a 100,000-key file of 1.5 MB) with the strategy's style at its
// end, read whole by read_data_from_file. Time per read should grow with
// the file's size, not with its square.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "orbisk/value.h"
#include "settings/settings_file.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;

std::string settings_text(std::int64_t keys) {
  std::string text = "{";
  for (std::int64_t i = 0; i < keys; ++i) {
    const std::string n = std::to_string(i);
    text += "\"key" + n + "\":\"" + n + "\",";
  }
  return text + "\"option_menu_drovik_style\":\"Drovik KEX Style\"}";
}

void BM_ReadSettingsFile(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("drovik_settings_bench_" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const fs::path file = dir / "form_data.txt";
  const std::string text = settings_text(state.range(0));
  std::ofstream(file, std::ios::binary) << text;
  const orbisk::Value path = file.string();
  for (auto _ : state) {
    orbisk::Value data = read_data_from_file(path);
    benchmark::DoNotOptimize(data);
    if (data.size() != static_cast<std::size_t>(state.range(0)) + 1) state.SkipWithError("wrong key count");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
  fs::remove_all(dir);
}

// 160,000 keys make a file of 3 MB.
BENCHMARK(BM_ReadSettingsFile)->Arg(10000)->Arg(100000)->Arg(160000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drovik

BENCHMARK_MAIN();
