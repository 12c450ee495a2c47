/*
 * Names the files of one run and writes them through the orbisk helpers. A RunFiles object fixes
 * its run id once, in the constructor, so each path it numbers shares that id. Both writers create
 * the parent folder before they hand over to orbisk, and the time helpers read the system clock
 * anew at each call.
 */
#include "reports/run_files.h"

#include <fmt/core.h>

#include <chrono>
#include <ctime>
#include <random>

#include "orbisk/error.h"
#include "orbisk/file_write.h"

namespace orbisk_sim {
namespace fs = std::filesystem;
namespace {

void make_parent(const fs::path& path) {
  // The error_code overload reports a failure through ec instead of throwing, so it can be
  // rethrown as a file error that names the folder. A bare file name has no parent and leaves ec
  // clear.
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) throw orbisk::Error::file("cannot create the folder '" + path.parent_path().string() + "': " + ec.message());
}

}  // namespace

RunFiles::RunFiles(fs::path data_dir) : data_dir_(std::move(data_dir)) {
  std::tm tm = utc_now();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // The mask keeps 24 bits, which is what makes {:06x} exactly six digits wide.
  run_id_ = fmt::format("{}-{:06x}", stamp, std::random_device{}() & 0xffffff);
}

fs::path RunFiles::numbered(const std::string& dir, const std::string& ext, int n) const {
  std::string name = run_id_;
  if (n > 1) name += fmt::format("-{}", n);
  // Nothing adds a dot, so ext must bring its own: ".svg" with n = 2 gives RUN-2.svg.
  name.append(ext);
  return data_dir_ / dir / name;
}

void append_line(const fs::path& path, const std::string& line) {
  make_parent(path);
  orbisk::append_record(path, line);
}

void write_atomically(const fs::path& path, const std::string& text, bool durable) {
  make_parent(path);
  orbisk::write_file_atomically(path, text, {.durable = durable});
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

std::string local_date() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", &tm);
  return text;
}

}  // namespace orbisk_sim
