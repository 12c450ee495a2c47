#include "settings/settings_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "orbisk/check.h"
#include "orbisk/error.h"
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

orbisk::Error file_error(const std::string& os_text, const fs::path& path) {
  return orbisk::Error::file(os_text + ": '" + path.string() + "'");
}

// A FIFO or a device would block the read or never end it, so only a
// regular file is read.
orbisk::Error not_regular_error(fs::file_type type, const fs::path& path) {
  const char* what = "neither a file nor a folder";
  switch (type) {
    case fs::file_type::directory: what = "a directory"; break;
    case fs::file_type::fifo: what = "a FIFO"; break;
    case fs::file_type::character: what = "a character device"; break;
    case fs::file_type::block: what = "a block device"; break;
    case fs::file_type::socket: what = "a socket"; break;
    default: break;
  }
  return file_error(std::string("Not a regular file but ") + what, path);
}

// The file's size, asked of the file system without opening the file.
std::uintmax_t regular_file_size(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) throw file_error(ec.message(), path);
  if (!fs::is_regular_file(status)) throw not_regular_error(status.type(), path);
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw file_error(ec.message(), path);
  return size;
}

#ifndef _WIN32

fs::file_type type_of(mode_t mode) {
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISCHR(mode)) return fs::file_type::character;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  return S_ISREG(mode) ? fs::file_type::regular : fs::file_type::unknown;
}

// The file's bytes. It is opened without blocking, so that a FIFO put in its
// place since its size was asked cannot hold the open, and refused unless
// it is still a regular file.
std::string read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw file_error(std::strerror(errno), path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw file_error(std::strerror(errno), path);
  if (!S_ISREG(info.st_mode)) throw not_regular_error(type_of(info.st_mode), path);
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw file_error(std::strerror(errno), path);
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

#else  // _WIN32

// Text in the system's ANSI code page (the default text encoding, in which
// other programs write their keys) as UTF-8, the encoding of every text value.
std::string ansi_to_utf8(const std::string& text, const fs::path& path) {
  if (text.empty() || ::GetACP() == CP_UTF8) return text;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw file_error("File too large", path);
  const int length = static_cast<int>(text.size());
  const int wide_length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wide_length);
  const int utf8_length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

// The file read as text, CR LF line ends read as LF, in UTF-8. It is read
// in binary and translated here: the C library's text mode would also take
// a Ctrl-Z byte for the end of the file and drop what follows.
std::string read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in) throw file_error(std::strerror(errno), path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw file_error(std::strerror(errno), path);
  std::string text = std::move(bytes).str();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
  text.resize(kept);
  return ansi_to_utf8(text, path);
}

#endif  // _WIN32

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
  if (regular_file_size(path) == 0) return orbisk::Value();
  const std::string text = read_whole_file(path);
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
