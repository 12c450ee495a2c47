/*
 * Finds the folders that the program uses when none is given: plug-ins relative to the executable,
 * data from the user's environment.
 */
#include "options.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace orbisk_sim {

std::filesystem::path executable_path() {
#if defined(_WIN32)
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n));
#else
  // The error code keeps a failed read from throwing; the path is then empty.
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
}

std::filesystem::path default_plugin_dir() {
  std::filesystem::path exe = executable_path();
  // Drops the file name and its folder: /opt/x/bin/orbisk-sim leads to /opt/x, below which the
  // plug-in folder lies.
  return (exe.parent_path().parent_path() / ORBISK_PLUGIN_SUBDIR).lexically_normal();
}

std::filesystem::path default_data_dir() {
  // A variable that is set but empty counts as missing, here and below.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "orbisk-sim";
#if defined(_WIN32)
  if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local && *local)
    return std::filesystem::path(local) / "orbisk-sim";
#endif
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "orbisk-sim";
  return std::filesystem::path("orbisk-sim-data");
}

}  // namespace orbisk_sim
