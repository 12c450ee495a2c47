// The settings hand-over: the live run takes over the host's settings file,
// "form_data.txt" in the folder "Quillfen_Roulette" under APPDATA, reading
// the settings waiting in it and leaving the file empty.
#ifndef DROVIK_SETTINGS_HAND_OVER_H_
#define DROVIK_SETTINGS_HAND_OVER_H_

#include <filesystem>
#include <functional>

#include "orbisk/value.h"

namespace drovik {

struct SettingsPaths {
  std::filesystem::path user_data_path;  // APPDATA joined with "Quillfen_Roulette"
  std::filesystem::path file_path;       // user_data_path joined with "form_data.txt"
};

// The settings folder and file built from the environment variable APPDATA.
// Throws a file error naming APPDATA when it is not set or empty: there is
// then no folder to look in, and nothing is created or read.
SettingsPaths settings_paths();

// Called after each read of the settings file that found no settings, with
// the number of reads made so far. Lets a test act between two reads; the
// live run passes none.
using EmptyReadHook = std::function<void(int reads)>;

// Creates the settings folder (with missing parents), reads the file, empties
// it, and while no settings were found re-reads it, without pause or time
// limit, until the host form writes some. Returns the parsed document (never
// null). Settings found by the first read are consumed; settings found by a
// re-read stay in the file. Throws the file and JSON errors of
// read_data_from_file, a file error for a folder that cannot be created or a
// file that cannot be emptied (also one that is no regular file any more:
// the emptying never blocks on a FIFO put in its place), and
// settings_paths()'s error.
orbisk::Value hand_over_settings(const EmptyReadHook& after_empty_read = nullptr);

}  // namespace drovik

#endif  // DROVIK_SETTINGS_HAND_OVER_H_
