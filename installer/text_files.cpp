#include "text_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "orbisk/error.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace drovik::installer {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

orbisk::Error read_error(const fs::path& path, const std::string& why) {
  return orbisk::Error::file("cannot read " + quoted(path) + ": " + why);
}

orbisk::Error write_error(const fs::path& path, const std::string& why) {
  return orbisk::Error::file("cannot write " + quoted(path) + ": " + why);
}

// A name beside `target` that no other writer picks: the random part keeps
// two installers (or a retry after a crash) from sharing a temporary.
fs::path temporary_beside(const fs::path& target) {
  std::random_device device;
  std::ostringstream name;
  name << "." << target.filename().string() << ".tmp-" << std::hex << device() << device();
  return target.parent_path() / name.str();
}

// The file that a write really replaces: the target of a symbolic link, so
// that the rename does not turn the link into a plain file.
fs::path write_target(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) return resolved;
  }
  return path;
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
  // Closes now and reports the result, so that a failed close is seen.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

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

void write_all(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw write_error(path, std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Writes `bytes` into a new file at `temp`, with the permissions of the
// existing target when there is one (else 0666 less the umask), and syncs it.
void write_temporary(const fs::path& temp, std::string_view bytes, const fs::path& target,
                     const struct stat* existing) {
  Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw write_error(target, std::strerror(errno));
  if (existing != nullptr && ::fchmod(fd.get(), existing->st_mode & 07777) != 0)
    throw write_error(target, std::strerror(errno));
  write_all(fd.get(), bytes, target);
  if (::fsync(fd.get()) != 0) throw write_error(target, std::strerror(errno));
  if (fd.close() != 0) throw write_error(target, std::strerror(errno));
}

#endif  // _WIN32

}  // namespace

#ifndef _WIN32

std::string DiskTextFiles::read(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw read_error(path, std::strerror(errno));
  return read_all(fd.get(), path);
}

void DiskTextFiles::write(const fs::path& path, std::string_view bytes) {
  const fs::path target = write_target(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  const fs::path temp = temporary_beside(target);
  try {
    write_temporary(temp, bytes, target, exists ? &existing : nullptr);
    if (::rename(temp.c_str(), target.c_str()) != 0)
      throw write_error(target, std::strerror(errno));
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

#else  // _WIN32: the same steps through the standard library.

std::string DiskTextFiles::read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw read_error(path, std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw read_error(path, "read failed");
  return bytes.str();
}

void DiskTextFiles::write(const fs::path& path, std::string_view bytes) {
  const fs::path target = write_target(path);
  const fs::path temp = temporary_beside(target);
  std::error_code ec;
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) throw write_error(target, "write failed");
    }
    if (fs::exists(target, ec)) fs::permissions(temp, fs::status(target).permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) throw write_error(target, ec.message());
  } catch (...) {
    fs::remove(temp, ec);
    throw;
  }
}

#endif  // _WIN32

}  // namespace drovik::installer
