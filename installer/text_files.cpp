#include "text_files.h"

#include "orbisk/error.h"
#include "orbisk/file_read.h"
#include "orbisk/file_write.h"

namespace drovik::installer {

std::string DiskTextFiles::read(const std::filesystem::path& path) {
  try {
    return orbisk::read_file(path);  // bytes as they are: the lines' own rules read them
  } catch (const orbisk::PathError& e) {
    throw orbisk::Error::file("cannot read '" + path.string() + "': " + e.reason());
  }
}

void DiskTextFiles::write(const std::filesystem::path& path, std::string_view bytes) {
  orbisk::write_file_atomically(path, bytes);
}

}  // namespace drovik::installer
