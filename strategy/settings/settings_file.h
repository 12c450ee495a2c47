// The host's settings file: reading it as one JSON document and taking the
// strategy's 27 fields out of it.
#ifndef DROVIK_SETTINGS_SETTINGS_FILE_H_
#define DROVIK_SETTINGS_SETTINGS_FILE_H_

#include <array>
#include <cstddef>

#include "orbisk/value.h"

namespace drovik {

// The number of fields of the settings record.
constexpr std::size_t kSettingsFieldCount = 27;

// The keys of the settings record, in record order: the style, the two
// dozens, then "drovik_number_1" .. "drovik_number_24".
const std::array<const char*, kSettingsFieldCount>& settings_keys();

// read_data_from_file(file_path): the whole file parsed as one JSON value of
// any kind, or null when the file is empty (0 bytes; it is then not opened).
// The size is asked of the file system without opening the file. On Windows
// the file is text in the system's ANSI code page, converted to UTF-8.
// Keys keep their order; a key given twice keeps its first place and its
// last value. Reading takes time linear in the file's size.
// Throws a type error when file_path is not a text, a file error with the
// operating system's text and the path when the file cannot be reached or
// read or is not a regular file ("Not a regular file but a FIFO: 'PATH'"),
// and a JSON error "PATH:LINE:COLUMN: REASON" followed by the line and a
// caret under the column when the content is not valid JSON (a NUL byte
// anywhere included), or "PATH: JSON nested deeper than 512 levels".
orbisk::Value read_data_from_file(const orbisk::Value& file_path);

// process_data(data): the settings record, a list of the 27 values stored
// under settings_keys() in that order, each exactly as stored, null for a
// missing key. Other keys are ignored. Throws a type error when data is not
// an object.
orbisk::Value process_data(const orbisk::Value& data);

}  // namespace drovik

#endif  // DROVIK_SETTINGS_SETTINGS_FILE_H_
