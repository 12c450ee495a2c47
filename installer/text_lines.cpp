#include "text_lines.h"

#include "orbisk/error.h"

namespace drovik::installer {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t sequence_length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

orbisk::Error not_utf8(const std::string& what, std::size_t offset) {
  return orbisk::Error::file("cannot decode " + what + " as UTF-8: invalid byte at offset " +
                             std::to_string(offset));
}

}  // namespace

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    std::size_t length = sequence_length(bytes.substr(offset));
    if (length == 0) return offset;
    offset += length;
  }
  return std::nullopt;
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
