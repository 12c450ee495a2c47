// Text files as this platform writes them: a test states the text it
// expects with LF line ends and compares a file's bytes with
// native_line_ends(text), so that on Windows the bytes must really hold
// CR LF, and on Linux LF.
#ifndef DROVIK_TESTS_SUPPORT_NATIVE_TEXT_H_
#define DROVIK_TESTS_SUPPORT_NATIVE_TEXT_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace drovik::test {

#ifdef _WIN32
inline constexpr std::string_view kNativeLineEnd = "\r\n";
#else
inline constexpr std::string_view kNativeLineEnd = "\n";
#endif

// `lf_text` with every LF written as this platform's line end, as a file
// written in text mode holds it. Every LF, also one after a CR.
inline std::string native_line_ends(std::string_view lf_text) {
  std::string out;
  out.reserve(lf_text.size());
  for (char c : lf_text) {
    if (c == '\n')
      out += kNativeLineEnd;
    else
      out += c;
  }
  return out;
}

// The bytes of the file at `path`, as they are on disk ("" when it cannot
// be read).
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file at `path` read in text mode, as a program of this platform
// reads text: on Windows each CR LF comes back as LF.
inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts `bytes` into the file at `path` as they stand.
inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_NATIVE_TEXT_H_
