#include "settings/hand_over.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "orbisk/error.h"
#include "settings/settings_file.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;

orbisk::Error file_error(const std::string& os_text, const fs::path& path) {
  return orbisk::Error::file(os_text + ": '" + path.string() + "'");
}

void create_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw file_error(ec.message(), folder);
}

// Opens the file for writing and closes it at once, leaving it empty.
void empty_file(const fs::path& path) {
  std::ofstream f(path, std::ios::out | std::ios::trunc);
  if (!f) throw file_error(std::strerror(errno), path);
  f.close();
  if (f.fail()) throw file_error(std::strerror(errno), path);
}

}  // namespace

SettingsPaths settings_paths() {
  const char* appdata = std::getenv("APPDATA");
  if (appdata == nullptr || *appdata == '\0')
    throw orbisk::Error::file(
        "the environment variable APPDATA is not set: it names the folder that holds the "
        "settings folder Quillfen_Roulette");
  SettingsPaths paths;
  paths.user_data_path = fs::path(appdata) / "Quillfen_Roulette";
  paths.file_path = paths.user_data_path / "form_data.txt";
  return paths;
}

orbisk::Value hand_over_settings(const EmptyReadHook& after_empty_read) {
  SettingsPaths paths = settings_paths();
  create_folder(paths.user_data_path);
  const orbisk::Value file_path = paths.file_path.string();
  orbisk::Value data = read_data_from_file(file_path);
  empty_file(paths.file_path);
  // The form writes the file whenever the user saves; poll until it has.
  for (int reads = 1; data.is_null(); ++reads) {
    if (after_empty_read) after_empty_read(reads);
    data = read_data_from_file(file_path);
  }
  return data;
}

}  // namespace drovik
