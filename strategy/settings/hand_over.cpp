/*
 * Takes settings out of a file that another program fills. The path comes from the environment,
 * and the folder is created before the first read. The file is then emptied once, and reading goes
 * on until a read yields a value. Failures leave as exceptions and end the wait.
 */
#include "settings/hand_over.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "orbisk/error.h"
#include "orbisk/file_write.h"
#include "settings/settings_file.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;

orbisk::Error file_error(const std::string& os_text, const fs::path& path) {
  return orbisk::Error::file(os_text + ": '" + path.string() + "'");
}

void create_folder(const fs::path& folder) {
  std::error_code ec;
  // An existing folder is no error here, so ec is tested and not the return value, which is false
  // in that case.
  fs::create_directories(folder, ec);
  if (ec) throw file_error(ec.message(), folder);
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
  // Runs even when the read found nothing. A read that throws leaves before this point, so a file
  // with broken JSON keeps its content.
  orbisk::empty_file(paths.file_path);  // never blocks on a FIFO put in its place
  // The form writes the file whenever the user saves; poll until it has.
  for (int reads = 1; data.is_null(); ++reads) {
    if (after_empty_read) after_empty_read(reads);
    data = read_data_from_file(file_path);
  }
  return data;
}

}  // namespace drovik
