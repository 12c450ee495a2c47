// An in-memory TextFiles for tests: files are byte strings under their path
// texts, and reads or writes of chosen paths can be made to fail.
#ifndef DROVIK_INSTALLER_MEMORY_TEXT_FILES_H_
#define DROVIK_INSTALLER_MEMORY_TEXT_FILES_H_

#include <map>
#include <optional>
#include <string>

#include "text_files.h"

namespace drovik::installer {

class MemoryTextFiles : public TextFiles {
 public:
  // Throws orbisk::Error (file) "cannot read 'PATH': No such file or
  // directory" for a path that holds no file, and "cannot read 'PATH': WHY"
  // for a path given to fail_reads.
  std::string read(const std::filesystem::path& path) override;

  // Stores `bytes` under `path`, or throws "cannot write 'PATH': WHY" for a
  // path given to fail_writes and keeps the old content.
  void write(const std::filesystem::path& path, std::string_view bytes) override;

  // Puts a file in place without counting it as a write.
  void put(const std::filesystem::path& path, std::string bytes);

  // Returns the content of the file at `path`, or nothing when there is none.
  std::optional<std::string> get(const std::filesystem::path& path) const;

  // Makes every later read of `path` fail with the reason `why`.
  void fail_reads(const std::filesystem::path& path, std::string why);
  // Makes the writes of `path` fail with the reason `why` once `after` more
  // of them have succeeded (a disk that fills up).
  void fail_writes(const std::filesystem::path& path, std::string why, int after = 0);

  // How many successful writes have gone to `path`.
  int writes(const std::filesystem::path& path) const;

 private:
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> read_failures_;
  struct WriteFailure {
    std::string why;
    int after;
  };
  std::map<std::string, WriteFailure> write_failures_;
  std::map<std::string, int> writes_;
};

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_MEMORY_TEXT_FILES_H_
