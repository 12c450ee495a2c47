#include "settings/settings_file.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "orbisk/check.h"
#include "orbisk/error.h"
#include "orbisk/file_read.h"
#include "orbisk/json_reader.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;

std::array<const char*, kSettingsFieldCount> make_keys() {
  static const std::array<std::string, 24> numbers = [] {
    std::array<std::string, 24> n;
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = "drovik_number_" + std::to_string(i + 1);
    return n;
  }();
  std::array<const char*, kSettingsFieldCount> keys{};
  keys[0] = "option_menu_drovik_style";
  keys[1] = "drovik_first_dozen_bet";
  keys[2] = "drovik_second_dozen_bet";
  for (std::size_t i = 0; i < numbers.size(); ++i) keys[3 + i] = numbers[i].c_str();
  return keys;
}

// How much of a long line a JSON error shows: a window this wide, with
// up to kShownBefore characters before the column.
constexpr std::size_t kShownWidth = 80;
constexpr std::size_t kShownBefore = 60;

// "PATH:LINE:COLUMN: REASON", then the offending line and a caret under
// the column. `offset` is the 0-based index of the character at fault (the
// text's length for an unexpected end).
orbisk::Error json_error(const fs::path& path, const std::string& text, std::size_t offset,
                         const std::string& reason) {
  if (offset > text.size()) offset = text.size();
  std::size_t newline = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
  std::size_t line_start = newline == std::string::npos ? 0 : newline + 1;
  std::size_t line = 1;
  for (std::size_t i = 0; i < line_start; ++i) line += text[i] == '\n';
  std::size_t column = offset - line_start + 1;
  std::size_t line_end = text.find('\n', line_start);
  if (line_end == std::string::npos) line_end = text.size();
  if (line_end > line_start && text[line_end - 1] == '\r') --line_end;
  // A long line (a whole file on one line) is shown as a window of it
  // around the column, marked "..." where it is cut.
  std::size_t from = line_start, to = line_end;
  if (to - from > kShownWidth) {
    const std::size_t at = std::min(offset, line_end);
    if (at - from > kShownBefore) from = at - kShownBefore;
    to = std::min(line_end, from + kShownWidth);
    from = to - kShownWidth;
  }
  std::string shown = (from > line_start ? "..." : "") + text.substr(from, to - from) + (to < line_end ? "..." : "");
  std::replace(shown.begin(), shown.end(), '\0', ' ');  // a NUL would cut the message short on a terminal
  const std::size_t caret = offset - from + (from > line_start ? 3 : 0);
  return orbisk::Error::json(path.string() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                             ": " + reason + "\n" + shown + "\n" + std::string(caret, ' ') + "^");
}

}  // namespace

const std::array<const char*, kSettingsFieldCount>& settings_keys() {
  static const std::array<const char*, kSettingsFieldCount> keys = make_keys();
  return keys;
}

orbisk::Value read_data_from_file(const orbisk::Value& file_path) {
  const fs::path path(orbisk::check_text(file_path, "file_path"));
  if (orbisk::regular_file_size(path) == 0) return orbisk::Value();
  const std::string text = orbisk::read_file(path, {.platform_text = true});
  try {
    return orbisk::read_json(text);
  } catch (const orbisk::JsonSyntaxError& e) {
    throw json_error(path, text, e.offset(), e.reason());
  } catch (const orbisk::Error& e) {  // nested too deep, or a number beyond a double's range
    throw orbisk::Error::json(path.string() + ": " + e.what());
  }
}

orbisk::Value process_data(const orbisk::Value& data) {
  if (!data.is_object()) throw orbisk::wrong_kind("the settings", "a JSON object", data);
  orbisk::Value record = orbisk::Value::array();
  for (const char* key : settings_keys()) {
    auto it = data.find(key);
    record.push_back(it == data.end() ? orbisk::Value() : *it);
  }
  return record;
}

}  // namespace drovik
