#include "block_deletion.h"

#include "text_lines.h"

namespace drovik::installer {
namespace {

// Non-overlapping occurrences of `needle` (not empty) in `line`.
long count_of(std::string_view line, std::string_view needle) {
  long count = 0;
  for (std::size_t at = line.find(needle); at != std::string_view::npos;
       at = line.find(needle, at + needle.size()))
    ++count;
  return count;
}

bool has_marker(std::string_view line, const std::vector<std::string>& start_markers) {
  for (const std::string& marker : start_markers)
    if (line.find(marker) != std::string_view::npos) return true;
  return false;
}

void delete_blocks(TextFiles& files, const std::filesystem::path& file_path,
                   const std::vector<std::string>& start_markers, std::string_view opening,
                   std::string_view closing) {
  const std::vector<std::string> lines = read_lines(files, file_path);
  write_parts(files, file_path, without_blocks(lines, start_markers, opening, closing));
}

}  // namespace

std::vector<std::string> without_blocks(const std::vector<std::string>& lines,
                                        const std::vector<std::string>& start_markers,
                                        std::string_view opening, std::string_view closing) {
  std::vector<std::string> kept;
  bool in_block = false;
  long open_count = 0;
  for (const std::string& line : lines) {
    if (has_marker(line, start_markers)) {
      in_block = true;
      open_count = 0;
    }
    if (!in_block) {
      kept.push_back(line);
      continue;
    }
    open_count += count_of(line, opening) - count_of(line, closing);
    if (open_count <= 0) in_block = false;
  }
  return kept;
}

void delete_blocks_from_html_file(TextFiles& files, const std::filesystem::path& file_path,
                                  const std::vector<std::string>& start_markers) {
  delete_blocks(files, file_path, start_markers, "<div", "</div>");
}

void delete_blocks_from_js_file(TextFiles& files, const std::filesystem::path& file_path,
                                const std::vector<std::string>& start_markers) {
  delete_blocks(files, file_path, start_markers, "{", "}");
}

void delete_blocks_from_html_file(const std::filesystem::path& file_path,
                                  const std::vector<std::string>& start_markers) {
  DiskTextFiles disk;
  delete_blocks_from_html_file(disk, file_path, start_markers);
}

void delete_blocks_from_js_file(const std::filesystem::path& file_path,
                                const std::vector<std::string>& start_markers) {
  DiskTextFiles disk;
  delete_blocks_from_js_file(disk, file_path, start_markers);
}

}  // namespace drovik::installer
