// Whole-file access for the form installer.
//
// The installer reads a file whole, builds its new content in memory and
// replaces the file in one step. TextFiles is abstract so that tests can use
// the in-memory double (memory_text_files.h) instead of the disk.
#ifndef DROVIK_INSTALLER_TEXT_FILES_H_
#define DROVIK_INSTALLER_TEXT_FILES_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace drovik::installer {

class TextFiles {
 public:
  virtual ~TextFiles() = default;

  // Returns the whole content of the file at `path`, byte for byte.
  // Throws orbisk::Error (file) when the file cannot be opened or read.
  virtual std::string read(const std::filesystem::path& path) = 0;

  // Replaces the whole content of the file at `path` by `bytes`. The change
  // is atomic: a reader sees the old content or the new one, never a mix.
  // Throws orbisk::Error (file) on failure and then leaves the file as it
  // was.
  virtual void write(const std::filesystem::path& path, std::string_view bytes) = 0;
};

// The real file system. A write is orbisk::write_file_atomically: a
// temporary beside the target, flushed and renamed over it; the target
// keeps its mode, owner and group, and a symbolic link stays a link.
class DiskTextFiles : public TextFiles {
 public:
  std::string read(const std::filesystem::path& path) override;
  void write(const std::filesystem::path& path, std::string_view bytes) override;
};

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_TEXT_FILES_H_
