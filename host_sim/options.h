// The reference host's options, shared by every command.
#ifndef ORBISK_SIM_OPTIONS_H_
#define ORBISK_SIM_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orbisk/value.h"

namespace orbisk_sim {

// How many limits max_bets answers: one per kind of bet, straight-up to dozen.
inline constexpr std::size_t kTableLimits = 6;

// The defaults below are the ones orbisk-sim --help shows.
struct HostOptions {
  std::filesystem::path plugins;             // where plug-ins are looked up
  std::optional<std::filesystem::path> bundle;  // the bundle folder reported to plug-ins
  std::optional<std::uint64_t> seed;         // seeds the wheel and the random source
  std::optional<std::vector<std::int64_t>> wheel;  // scripted outcomes
  // The six table limits of max_bets (element 0 straight-up, 5 dozen).
  std::vector<double> limits = {1000, 2000, 3000, 4000, 5000, 10000};
  // The candidates get_base_units answers, as written.
  orbisk::Value base_units = orbisk::Value::array({0.1, 0.2, 0.5, 1, 2, 5, 10, 25});
  int light = 0;                             // is_light answers true this many times
  int screen_width = 1920, screen_height = 1080;
  bool real_time = false;                    // sleeps really sleep
  std::string trace;                         // trace target, "-" for standard error
  bool quiet = false;                        // drops the plug-ins' own console lines
  std::filesystem::path data_dir;            // run history, outbox, graphs
};

// The running program's own file.
std::filesystem::path executable_path();

// The folder of plug-ins that belongs to this executable: lib/orbisk beside
// its bin/ folder, in the build tree and after installation alike.
std::filesystem::path default_plugin_dir();

// The default data folder: $XDG_DATA_HOME/orbisk-sim when it is set (on
// Windows too), else on Windows %LOCALAPPDATA%\orbisk-sim, else
// ~/.local/share/orbisk-sim; else (no such variable) ./orbisk-sim-data.
std::filesystem::path default_data_dir();

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_OPTIONS_H_
