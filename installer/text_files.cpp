#include "text_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "orbisk/error.h"
#include "orbisk/file_write.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace drovik::installer {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

orbisk::Error read_error(const fs::path& path, const std::string& why) {
  return orbisk::Error::file("cannot read " + quoted(path) + ": " + why);
}

#ifndef _WIN32

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string read_all(int fd, const fs::path& path) {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return bytes;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw read_error(path, std::strerror(errno));
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

#endif  // _WIN32

}  // namespace

#ifndef _WIN32

std::string DiskTextFiles::read(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw read_error(path, std::strerror(errno));
  return read_all(fd.get(), path);
}

#else  // _WIN32: through the standard library.

std::string DiskTextFiles::read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int cause = errno;
    // Windows refuses to open a folder with "Permission denied"; say what it is.
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw read_error(path, "Is a directory");
    throw read_error(path, std::strerror(cause));
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw read_error(path, "read failed");
  return bytes.str();
}

#endif  // _WIN32

void DiskTextFiles::write(const fs::path& path, std::string_view bytes) {
  orbisk::write_file_atomically(path, bytes);
}

}  // namespace drovik::installer
