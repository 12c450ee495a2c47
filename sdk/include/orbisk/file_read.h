// Reading files whole, the one way every plug-in and the host read one,
// beside the one way they write (file_write.h).
//
//   std::string page = orbisk::read_file(dir / "index.html");
//   std::string settings = orbisk::read_file(path, {.platform_text = true});
//
// Only a regular file (or a symbolic link to one) is read: a FIFO would
// block the open or the read until a writer came, and a device (/dev/zero)
// would never end. The open never blocks, and what was opened is checked,
// so that a FIFO put in the file's place after a check cannot hold a
// reader. A file is read up to a size bound, so that no file can exhaust
// the memory.
//
// Failures are thrown as orbisk::PathError (an orbisk::Error of kind file)
// whose message is the reason and the path as the caller gave it:
//   "No such file or directory: 'data/form_data.txt'"
//   "Not a regular file but a FIFO: 'data/form_data.txt'"
//   "Larger than the 67108864 bytes a file may have here: 'big.html'"
// Its reason() and path() let a caller put them in its own words.
#ifndef ORBISK_FILE_READ_H_
#define ORBISK_FILE_READ_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "orbisk/error.h"

namespace orbisk {

// A file error about one path: the message is "REASON: 'PATH'".
class PathError : public Error {
 public:
  PathError(std::string reason, std::filesystem::path path);
  // The system's reason or the refusal, without the path: "Not a regular
  // file but a FIFO".
  const std::string& reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::string reason_;
  std::filesystem::path path_;
};

// The most a file may hold to be read unless the caller says otherwise:
// 64 MiB, far beyond any page, script or settings file of the project.
inline constexpr std::uintmax_t kDefaultReadLimit = std::uintmax_t{64} << 20;

struct ReadOptions {
  // A file larger than this is refused (before its content is read, and
  // also when it grows while it is read).
  std::uintmax_t max_bytes = kDefaultReadLimit;
  // Reads the file as the platform's text: on Windows a CR LF pair becomes
  // LF and the bytes, in the system's ANSI code page (the default text
  // encoding, in which other programs write), become UTF-8. Elsewhere the
  // bytes stay as they are. Without it, the bytes are returned as they are
  // on every platform.
  bool platform_text = false;
};

// Returns the whole content of the regular file at `path`.
// Throws PathError with the system's reason when the file cannot be
// opened or read, "Not a regular file but a FIFO" (a directory, a
// character device, ...) when it is something else, and "Larger than the
// N bytes a file may have here" beyond options.max_bytes.
std::string read_file(const std::filesystem::path& path, ReadOptions options = {});

// Returns the size of the regular file at `path`, asked of the file system
// without opening the file. Throws PathError as read_file does.
std::uintmax_t regular_file_size(const std::filesystem::path& path);

// "Not a regular file but a FIFO": the refusal of a file of `type`
// (anything but a regular file), the one wording of the reads and writes.
std::string not_regular_reason(std::filesystem::file_type type);

}  // namespace orbisk

#endif  // ORBISK_FILE_READ_H_
