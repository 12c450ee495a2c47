#include "orbisk/file_read.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "file_handle.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orbisk {

namespace fs = std::filesystem;

PathError::PathError(std::string reason, fs::path path)
    : Error(ErrorKind::kFile, reason + ": '" + path.string() + "'"), reason_(std::move(reason)), path_(std::move(path)) {}

std::string not_regular_reason(fs::file_type type) {
  const char* what = "neither a file nor a folder";
  switch (type) {
    case fs::file_type::directory: what = "a directory"; break;
    case fs::file_type::fifo: what = "a FIFO"; break;
    case fs::file_type::character: what = "a character device"; break;
    case fs::file_type::block: what = "a block device"; break;
    case fs::file_type::socket: what = "a socket"; break;
    default: break;
  }
  return std::string("Not a regular file but ") + what;
}

namespace {

std::string too_large(std::uintmax_t max_bytes) {
  return "Larger than the " + std::to_string(max_bytes) + " bytes a file may have here";
}

}  // namespace

std::uintmax_t regular_file_size(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) throw PathError(ec.message(), path);
  if (!fs::is_regular_file(status)) throw PathError(not_regular_reason(status.type()), path);
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw PathError(ec.message(), path);
  return size;
}

#if !defined(_WIN32)

std::string read_file(const fs::path& path, ReadOptions options) {
  // O_NONBLOCK: a FIFO opens at once (and is then refused) instead of
  // waiting for a writer. It does not change the reads of a regular file.
  detail::FileHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) throw PathError(std::strerror(errno), path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw PathError(std::strerror(errno), path);
  if (!S_ISREG(info.st_mode)) throw PathError(not_regular_reason(detail::file_type_of(info.st_mode)), path);
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > options.max_bytes) throw PathError(too_large(options.max_bytes), path);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw PathError(std::strerror(errno), path);
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > options.max_bytes)
      throw PathError(too_large(options.max_bytes), path);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

#else  // _WIN32

namespace {

fs::file_type type_of(DWORD file_type) {
  if (file_type == FILE_TYPE_CHAR) return fs::file_type::character;
  if (file_type == FILE_TYPE_PIPE) return fs::file_type::fifo;
  return fs::file_type::unknown;
}

// Text in the system's ANSI code page as UTF-8.
std::string ansi_to_utf8(const std::string& text, const fs::path& path) {
  if (text.empty() || ::GetACP() == CP_UTF8) return text;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw PathError("File too large", path);
  const int length = static_cast<int>(text.size());
  const int wide_length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wide_length);
  const int utf8_length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

// CR LF read as LF. The C library's text mode is not used for it: it would
// also take a Ctrl-Z byte for the end of the file and drop what follows.
std::string without_cr_before_lf(std::string text) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
  text.resize(kept);
  return text;
}

std::string read_bytes(const fs::path& path, std::uintmax_t max_bytes) {
  // The file's kind first, in the words of the other reads: Windows
  // refuses to open a folder with "Access is denied".
  // A device name (NUL, CON) is no file to the file system, but opens.
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!ec && fs::is_directory(status)) throw PathError(not_regular_reason(fs::file_type::directory), path);
  detail::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw PathError(ec ? ec.message() : detail::windows_reason(::GetLastError()), path);
  // A console, NUL or a named pipe is no file on a disk.
  const DWORD kind = ::GetFileType(file.get());
  if (kind != FILE_TYPE_DISK) throw PathError(not_regular_reason(type_of(kind)), path);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) throw PathError(detail::windows_reason(::GetLastError()), path);
  if (static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) throw PathError(too_large(max_bytes), path);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
      throw PathError(detail::windows_reason(::GetLastError()), path);
    if (n == 0) return bytes;
    if (bytes.size() + n > max_bytes) throw PathError(too_large(max_bytes), path);
    bytes.append(buffer, n);
  }
}

}  // namespace

std::string read_file(const fs::path& path, ReadOptions options) {
  std::string bytes = read_bytes(path, options.max_bytes);
  if (!options.platform_text) return bytes;
  return ansi_to_utf8(without_cr_before_lf(std::move(bytes)), path);
}

#endif  // _WIN32

}  // namespace orbisk
