#include "settings/settings_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "orbisk/error.h"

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

orbisk::Error file_error(const std::string& os_text, const fs::path& path) {
  return orbisk::Error::file(os_text + ": '" + path.string() + "'");
}

std::string read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::in);
  if (!in) throw file_error(std::strerror(errno), path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw file_error(std::strerror(errno), path);
  return text.str();
}

// The reader's own reason, without its "[json.exception...] parse error at
// line L, column C: " prefix (the location is given in our own form).
std::string parse_reason(const std::string& what) {
  std::size_t at = what.find("column ");
  std::size_t colon = at == std::string::npos ? at : what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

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
  std::string shown = text.substr(line_start, line_end == std::string::npos ? std::string::npos
                                                                          : line_end - line_start);
  if (!shown.empty() && shown.back() == '\r') shown.pop_back();
  return orbisk::Error::json(path.string() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                             ": " + reason + "\n" + shown + "\n" + std::string(column - 1, ' ') + "^");
}

}  // namespace

const std::array<const char*, kSettingsFieldCount>& settings_keys() {
  static const std::array<const char*, kSettingsFieldCount> keys = make_keys();
  return keys;
}

orbisk::Value read_data_from_file(const orbisk::Value& file_path) {
  if (!file_path.is_string())
    throw orbisk::Error::type("file_path must be a text, not " + std::string(file_path.type_name()) +
                              " " + orbisk::describe(file_path));
  fs::path path(file_path.get<std::string>());
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw file_error(ec.message(), path);
  if (size == 0) return orbisk::Value();
  std::string text = read_whole_file(path);
  // Deeper settings are refused: copying or printing them recurses once per level.
  auto depth_guard = [&path](int depth, orbisk::Value::parse_event_t event, orbisk::Value&) {
    if (depth > orbisk::kMaxJsonDepth && (event == orbisk::Value::parse_event_t::object_start ||
                                          event == orbisk::Value::parse_event_t::array_start))
      throw orbisk::Error::json(path.string() + ": JSON nested deeper than " +
                                std::to_string(orbisk::kMaxJsonDepth) + " levels");
    return true;
  };
  try {
    return orbisk::Value::parse(text, depth_guard);
  } catch (const orbisk::Value::parse_error& e) {
    throw json_error(path, text, e.byte == 0 ? 0 : e.byte - 1, parse_reason(e.what()));
  } catch (const orbisk::Value::out_of_range& e) {  // a number beyond the range of a double
    throw orbisk::Error::json(path.string() + ": " + e.what());
  }
}

orbisk::Value process_data(const orbisk::Value& data) {
  if (!data.is_object())
    throw orbisk::Error::type("the settings must be a JSON object, not " + std::string(data.type_name()) +
                              " " + orbisk::describe(data));
  orbisk::Value record = orbisk::Value::array();
  for (const char* key : settings_keys()) {
    auto it = data.find(key);
    record.push_back(it == data.end() ? orbisk::Value() : *it);
  }
  return record;
}

}  // namespace drovik
