#include "reports/run_files.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "orbisk/error.h"

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace orbisk_sim {
namespace fs = std::filesystem;
namespace {

// The few system calls below, on Linux and on Windows alike.
#if defined(_WIN32)
int sys_open(const fs::path& path, int flags) { return _wopen(path.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE); }
long long sys_write(int fd, const char* p, std::size_t n) { return _write(fd, p, static_cast<unsigned>(n)); }
long long sys_seek(int fd, long long offset, int whence) { return _lseeki64(fd, offset, whence); }
long long sys_read(int fd, char* p, std::size_t n) { return _read(fd, p, static_cast<unsigned>(n)); }
int sys_sync(int fd) { return _commit(fd); }
int sys_close(int fd) { return _close(fd); }
#else
int sys_open(const fs::path& path, int flags) { return ::open(path.c_str(), flags, 0644); }
long long sys_write(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
long long sys_seek(int fd, long long offset, int whence) { return ::lseek(fd, offset, whence); }
long long sys_read(int fd, char* p, std::size_t n) { return ::read(fd, p, n); }
int sys_sync(int fd) { return ::fsync(fd); }
int sys_close(int fd) { return ::close(fd); }
#endif

orbisk::Error file_error(const std::string& what, const fs::path& path) {
  return orbisk::Error::file("cannot " + what + " " + path.string() + ": " + std::strerror(errno));
}

void make_parent(const fs::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) throw orbisk::Error::file("cannot create the folder " + path.parent_path().string() + ": " + ec.message());
}

// Whether the file ends without a line end (a record cut short).
bool ends_mid_line(int fd) {
  if (sys_seek(fd, 0, SEEK_END) <= 0) return false;
  char last = '\n';
  if (sys_seek(fd, -1, SEEK_END) < 0 || sys_read(fd, &last, 1) != 1) return false;
  return last != '\n';
}

void write_all(int fd, const std::string& text, const fs::path& path) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    long long n = sys_write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      sys_close(fd);
      errno = saved;
      throw file_error("write", path);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void sync_and_close(int fd, const fs::path& path, bool durable = true) {
  if (durable && sys_sync(fd) != 0) {
    int saved = errno;
    sys_close(fd);
    errno = saved;
    throw file_error("flush", path);
  }
  if (sys_close(fd) != 0) throw file_error("close", path);
}

}  // namespace

RunFiles::RunFiles(fs::path data_dir) : data_dir_(std::move(data_dir)) {
  std::tm tm = utc_now();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  char tail[8];
  std::snprintf(tail, sizeof tail, "%06x", static_cast<unsigned>(std::random_device{}() & 0xffffff));
  run_id_ = std::string(stamp) + "-" + tail;
}

fs::path RunFiles::numbered(const std::string& dir, const std::string& ext, int n) const {
  std::string name = run_id_;
  if (n > 1) name.append("-").append(std::to_string(n));
  name.append(ext);
  return data_dir_ / dir / name;
}

void append_line(const fs::path& path, const std::string& line) {
  make_parent(path);
  int fd = sys_open(path, O_RDWR | O_APPEND | O_CREAT);
  if (fd < 0) throw file_error("open", path);
  std::string text = (ends_mid_line(fd) ? "\n" : "") + line + "\n";
  write_all(fd, text, path);
  sync_and_close(fd, path);
}

void write_atomically(const fs::path& path, const std::string& text, bool durable) {
  make_parent(path);
  fs::path temp = path;
  temp += ".tmp";
  int fd = sys_open(temp, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) throw file_error("create", temp);
  write_all(fd, text, temp);
  sync_and_close(fd, temp, durable);
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw orbisk::Error::file("cannot replace " + path.string() + ": " + ec.message());
  }
}

std::tm utc_now() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#if defined(_WIN32)
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  return tm;
}

std::string utc_timestamp() {
  std::tm tm = utc_now();
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace orbisk_sim
