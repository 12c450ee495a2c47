#include "text_lines.h"

#include <utf8.h>

#include "orbisk/error.h"

namespace drovik::installer {
namespace {

orbisk::Error not_utf8(const std::string& what, std::size_t offset) {
  return orbisk::Error::file("cannot decode " + what + " as UTF-8: invalid byte at offset " +
                             std::to_string(offset));
}

}  // namespace

// utfcpp refuses overlong forms, surrogates and code points above U+10FFFF
// too, and points at the first byte of the sequence it refuses.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
  auto bad = utf8::find_invalid(bytes.begin(), bytes.end());
  if (bad == bytes.end()) return std::nullopt;
  return static_cast<std::size_t>(bad - bytes.begin());
}

std::string to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

std::vector<std::string> split_lines(std::string_view lf_text) {
  std::vector<std::string> lines;
  while (!lf_text.empty()) {
    std::size_t end = lf_text.find('\n');
    std::size_t length = end == std::string_view::npos ? lf_text.size() : end + 1;
    lines.emplace_back(lf_text.substr(0, length));
    lf_text.remove_prefix(length);
  }
  return lines;
}

std::string to_platform_line_ends(std::string_view text) {
  if (kPlatformLineEnd == "\n") return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n')
      out += kPlatformLineEnd;
    else
      out += c;
  }
  return out;
}

std::vector<std::string> read_lines(TextFiles& files, const std::filesystem::path& path) {
  const std::string bytes = files.read(path);
  if (auto bad = first_invalid_utf8(bytes)) throw not_utf8("'" + path.string() + "'", *bad);
  return split_lines(to_lf(bytes));
}

void write_parts(TextFiles& files, const std::filesystem::path& path,
                 const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += part;
  // Parts may come from a caller (the text to insert), so the whole output is
  // checked before the file is touched.
  if (auto bad = first_invalid_utf8(text))
    throw orbisk::Error::file("cannot encode the text for '" + path.string() +
                              "' as UTF-8: invalid byte at offset " + std::to_string(*bad));
  files.write(path, to_platform_line_ends(text));
}

}  // namespace drovik::installer
