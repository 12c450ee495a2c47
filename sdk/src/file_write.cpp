#include "orbisk/file_write.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "file_handle.h"
#include "orbisk/error.h"
#include "orbisk/file_read.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using detail::FileHandle;

constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 16;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string reason(int error_number) { return std::generic_category().message(error_number); }

Error write_error(const fs::path& path, const std::string& why) {
  return Error::file("cannot write " + quoted(path) + ": " + why);
}

Error folder_error(const fs::path& dir, const std::string& why) {
  return Error::file("cannot write into " + quoted(dir) + ": " + why);
}

// The name of the probe of check_folder_writable: its files are
// temporaries of this target, which never exists.
constexpr const char* kProbeName = ".orbisk-write-probe";

Error append_error(const fs::path& path, const std::string& why) {
  return Error::file("cannot append to " + quoted(path) + ": " + why);
}

// A fresh name in `target`'s folder for a temporary. The
// process id and 64 random bits keep writers in other processes and threads
// apart; the file is created exclusively, so a clash only costs a retry.
fs::path temporary_name(const fs::path& target, unsigned long process_id) {
  static thread_local std::mt19937_64 bits{std::random_device{}()};
  char tail[48];
  std::snprintf(tail, sizeof tail, ".tmp-%lu-%016llx", process_id,
                static_cast<unsigned long long>(bits()));
  return target.parent_path() / ("." + target.filename().string() + tail);
}


// Whether the process `pid` of this machine still runs (per platform, below).
bool process_runs(unsigned long pid);

// The process id in the name of a temporary of `target` (".NAME.tmp-PID-" and
// 16 hex digits, as temporary_name makes them), or 0 when `name` is not one.
unsigned long temporary_owner(const std::string& name, const fs::path& target) {
  const std::string head = "." + target.filename().string() + ".tmp-";
  if (name.compare(0, head.size(), head) != 0) return 0;
  const std::size_t dash = name.find('-', head.size());
  if (dash == std::string::npos || dash == head.size() || name.size() - dash - 1 != 16) return 0;
  unsigned long pid = 0;
  for (std::size_t i = head.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 100000000ul) return 0;
    pid = pid * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  for (std::size_t i = dash + 1; i < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return 0;
  return pid;
}

// A writer killed between creating its temporary and renaming it leaves the
// temporary behind. After each write, the temporaries of the same target
// whose writer is gone (its process no longer runs, or the file is over an
// hour old, which no write of a whole file takes) are removed. Nothing here
// can fail the write that has just succeeded.
void remove_stale_temporaries(const fs::path& target) {
  std::error_code ec;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const unsigned long pid = temporary_owner(it->path().filename().string(), target);
    if (pid == 0) continue;
    std::error_code time_error;
    const auto written = fs::last_write_time(it->path(), time_error);
    const bool old = !time_error && now - written > std::chrono::hours(1);
    if (old || !process_runs(pid)) fs::remove(it->path(), time_error);
  }
}

}  // namespace

fs::path write_target(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) throw write_error(path, ec.message());
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw write_error(path, reason(ELOOP));
}

#if !defined(_WIN32)

namespace {

bool process_runs(unsigned long pid) {
  if (pid == static_cast<unsigned long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Writes all of `bytes`; returns 0 or the error number that stopped it.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Removes the temporary unless the write got as far as the rename.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Creates the temporary beside `target`, readable by its owner only until
  // its mode is set. Returns its descriptor or -1 with errno set.
  int create(const fs::path& target, mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const fs::path name = temporary_name(target, static_cast<unsigned long>(::getpid()));
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) path_ = name;
      if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
  }
  const fs::path& path() const { return path_; }
  void renamed() { path_.clear(); }

 private:
  fs::path path_;
};

// Gives the temporary the target's owner and group where the process may
// set them (the group alone when only that is allowed), then its mode:
// changing the owner can clear the set-id bits.
int copy_owner_and_mode(int fd, const struct stat& existing) {
  struct stat mine {};
  if (::fstat(fd, &mine) == 0 && (mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid)) {
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
  }
  return ::fchmod(fd, existing.st_mode & 07777) == 0 ? 0 : errno;
}

// Makes a rename in `folder` durable. Some file systems refuse to sync a
// folder; the file itself is on the disk already, so that is not an error.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

void write_file_atomically(const fs::path& path, std::string_view bytes, WriteOptions options) {
  const fs::path target = write_target(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  // Renaming over a device or a pipe would put a plain file in its place.
  if (exists && S_ISDIR(existing.st_mode)) throw write_error(path, reason(EISDIR));
  if (exists && !S_ISREG(existing.st_mode)) throw write_error(path, "not a regular file");

  Temporary temp;
  FileHandle fd(temp.create(target, exists ? 0600 : 0666));
  if (fd.get() < 0) throw write_error(path, reason(errno));
  int error = exists ? copy_owner_and_mode(fd.get(), existing) : 0;
  if (error == 0) error = write_all(fd.get(), bytes);
  if (error == 0 && options.durable && ::fsync(fd.get()) != 0) error = errno;
  const int close_error = fd.close();
  if (error == 0) error = close_error;
  if (error == 0 && ::rename(temp.path().c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) throw write_error(path, reason(error));
  temp.renamed();
  if (options.durable) sync_folder(target.parent_path());
  remove_stale_temporaries(target);
}

void append_record(const fs::path& path, std::string_view line) {
  FileHandle fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw append_error(path, reason(errno));
  // Appenders in other processes wait here, so that the length read below
  // is still the file's length when a failed write is rolled back to it.
  while (::flock(fd.get(), LOCK_EX) != 0)
    if (errno != EINTR) throw append_error(path, reason(errno));
  const off_t length = ::lseek(fd.get(), 0, SEEK_END);
  if (length < 0) throw append_error(path, reason(errno));
  char last = '\n';
  if (length > 0 && ::pread(fd.get(), &last, 1, length - 1) != 1) throw append_error(path, reason(errno));

  std::string text;
  text.reserve(line.size() + 2);
  if (last != '\n') text += '\n';
  text.append(line).append("\n");
  int error = write_all(fd.get(), text);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error != 0) {
    std::string why = reason(error);
    if (::ftruncate(fd.get(), length) != 0)
      why += "; cutting it back to its previous " + std::to_string(length) + " bytes failed too: " + reason(errno);
    else
      (void)::fsync(fd.get());
    throw append_error(path, why);
  }
  if (const int close_error = fd.close()) throw append_error(path, reason(close_error));
}

void empty_file(const fs::path& path) {
  FileHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    const int error = errno;
    // A folder, or a FIFO without a reader, refuses the open for writing.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      throw PathError(not_regular_reason(detail::file_type_of(info.st_mode)), path);
    throw PathError(reason(error), path);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw PathError(reason(errno), path);
  if (!S_ISREG(info.st_mode)) throw PathError(not_regular_reason(detail::file_type_of(info.st_mode)), path);
  if (::ftruncate(fd.get(), 0) != 0) throw PathError(reason(errno), path);
  if (const int error = fd.close()) throw PathError(reason(error), path);
}

void check_folder_writable(const fs::path& dir) {
  Temporary probe;
  FileHandle fd(probe.create(dir / kProbeName, 0600));
  if (!fd.valid()) throw folder_error(dir, reason(errno));
  int error = write_all(fd.get(), "ok\n");
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  const int close_error = fd.close();
  if (error == 0) error = close_error;
  if (error != 0) throw folder_error(dir, reason(error));
}

#else  // _WIN32

namespace {

bool process_runs(unsigned long pid) {
  if (pid == ::GetCurrentProcessId()) return true;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool runs = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return runs;
}

// Writes all of `bytes`; returns 0 or the error code that stopped it.
DWORD write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

// Removes the temporary unless the write got as far as the rename.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!path_.empty()) ::DeleteFileW(path_.c_str());
  }
  HANDLE create(const fs::path& target) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const fs::path name = temporary_name(target, ::GetCurrentProcessId());
      HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) path_ = name;
      if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
  }
  const fs::path& path() const { return path_; }
  void renamed() { path_.clear(); }

 private:
  fs::path path_;
};

// Moves the temporary over the target. A reader that holds the target open
// (a browser, a virus scanner) makes the move fail for a moment: retry
// briefly before giving up.
DWORD move_over(const fs::path& temp, const fs::path& target) {
  DWORD error = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return error;
    ::Sleep(static_cast<DWORD>(1 + attempt * 5));
  }
  return error;
}

}  // namespace

void write_file_atomically(const fs::path& path, std::string_view bytes, WriteOptions options) {
  const fs::path target = write_target(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw write_error(path, reason(EISDIR));

  Temporary temp;
  FileHandle file(temp.create(target));
  if (!file.valid()) throw write_error(path, detail::windows_reason(::GetLastError()));
  DWORD error = write_all(file.get(), bytes);
  if (error == 0 && options.durable && !::FlushFileBuffers(file.get())) error = ::GetLastError();
  const DWORD close_error = file.close();
  if (error == 0) error = close_error;
  if (error == 0) error = move_over(temp.path(), target);
  if (error != 0) throw write_error(path, detail::windows_reason(error));
  temp.renamed();
  remove_stale_temporaries(target);
}

void append_record(const fs::path& path, std::string_view line) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw append_error(path, detail::windows_reason(::GetLastError()));
  // Appenders in other processes wait here (see the POSIX version).
  OVERLAPPED whole{};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
    throw append_error(path, detail::windows_reason(::GetLastError()));
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file.get(), &length)) throw append_error(path, detail::windows_reason(::GetLastError()));
  char last = '\n';
  if (length.QuadPart > 0) {
    LARGE_INTEGER at;
    at.QuadPart = length.QuadPart - 1;
    DWORD read = 0;
    if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !::ReadFile(file.get(), &last, 1, &read, nullptr) ||
        read != 1)
      throw append_error(path, detail::windows_reason(::GetLastError()));
  }
  std::string text;
  text.reserve(line.size() + 2);
  if (last != '\n') text += '\n';
  text.append(line).append("\n");
  DWORD error = ::SetFilePointerEx(file.get(), length, nullptr, FILE_BEGIN) ? 0 : ::GetLastError();
  if (error == 0) error = write_all(file.get(), text);
  if (error == 0 && !::FlushFileBuffers(file.get())) error = ::GetLastError();
  if (error != 0) {
    std::string why = detail::windows_reason(error);
    if (!::SetFilePointerEx(file.get(), length, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get()))
      why += "; cutting it back to its previous " + std::to_string(length.QuadPart) +
             " bytes failed too: " + detail::windows_reason(::GetLastError());
    throw append_error(path, why);
  }
  ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole);
  if (const DWORD close_error = file.close()) throw append_error(path, detail::windows_reason(close_error));
}

void empty_file(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(fs::status(path, ec))) throw PathError(not_regular_reason(fs::file_type::directory), path);
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw PathError(detail::windows_reason(::GetLastError()), path);
  const DWORD kind = ::GetFileType(file.get());
  if (kind == FILE_TYPE_CHAR) throw PathError(not_regular_reason(fs::file_type::character), path);
  if (kind != FILE_TYPE_DISK) throw PathError(not_regular_reason(fs::file_type::fifo), path);
  if (!::SetEndOfFile(file.get())) throw PathError(detail::windows_reason(::GetLastError()), path);
  if (const DWORD error = file.close()) throw PathError(detail::windows_reason(error), path);
}

void check_folder_writable(const fs::path& dir) {
  Temporary probe;
  FileHandle file(probe.create(dir / kProbeName));
  if (!file.valid()) throw folder_error(dir, detail::windows_reason(::GetLastError()));
  DWORD error = write_all(file.get(), "ok\n");
  if (error == 0 && !::FlushFileBuffers(file.get())) error = ::GetLastError();
  const DWORD close_error = file.close();
  if (error == 0) error = close_error;
  if (error != 0) throw folder_error(dir, detail::windows_reason(error));
}

#endif  // _WIN32

}  // namespace orbisk
