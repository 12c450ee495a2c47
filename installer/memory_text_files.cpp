#include "memory_text_files.h"

#include "orbisk/error.h"

namespace drovik::installer {
namespace {

std::string key(const std::filesystem::path& path) { return path.string(); }

}  // namespace

std::string MemoryTextFiles::read(const std::filesystem::path& path) {
  auto failure = read_failures_.find(key(path));
  if (failure != read_failures_.end())
    throw orbisk::Error::file("cannot read '" + key(path) + "': " + failure->second);
  auto file = files_.find(key(path));
  if (file == files_.end())
    throw orbisk::Error::file("cannot read '" + key(path) + "': No such file or directory");
  return file->second;
}

void MemoryTextFiles::write(const std::filesystem::path& path, std::string_view bytes) {
  auto failure = write_failures_.find(key(path));
  if (failure != write_failures_.end()) {
    if (failure->second.after == 0)
      throw orbisk::Error::file("cannot write '" + key(path) + "': " + failure->second.why);
    --failure->second.after;
  }
  files_[key(path)] = std::string(bytes);
  ++writes_[key(path)];
}

void MemoryTextFiles::put(const std::filesystem::path& path, std::string bytes) {
  files_[key(path)] = std::move(bytes);
}

std::optional<std::string> MemoryTextFiles::get(const std::filesystem::path& path) const {
  auto file = files_.find(key(path));
  if (file == files_.end()) return std::nullopt;
  return file->second;
}

void MemoryTextFiles::fail_reads(const std::filesystem::path& path, std::string why) {
  read_failures_[key(path)] = std::move(why);
}

void MemoryTextFiles::fail_writes(const std::filesystem::path& path, std::string why, int after) {
  write_failures_[key(path)] = {std::move(why), after};
}

int MemoryTextFiles::writes(const std::filesystem::path& path) const {
  auto count = writes_.find(key(path));
  return count == writes_.end() ? 0 : count->second;
}

}  // namespace drovik::installer
