// Removal of marked blocks from a page or a script.
//
// A block starts at a line that contains any of the start markers (plain,
// case-sensitive substrings) and ends at the first line where the nesting
// counted from the marker line is back to zero or below: division elements
// ("<div" against "</div>") for a page, braces for a script. Both lines go
// too. Occurrences are counted anywhere in a line, quoting and comments
// notwithstanding. A marker line always restarts the count, also inside a
// block, and a block still open at the end runs to the end of the file.
//
// The file is rewritten even when nothing was removed. Failures (a file that
// cannot be read, is not UTF-8 or cannot be written) are thrown as
// orbisk::Error (file) and leave the file as it was; nothing is printed.
#ifndef DROVIK_INSTALLER_BLOCK_DELETION_H_
#define DROVIK_INSTALLER_BLOCK_DELETION_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "text_files.h"

namespace drovik::installer {

// Returns the lines of `lines` outside the blocks that `opening` and
// `closing` delimit.
std::vector<std::string> without_blocks(const std::vector<std::string>& lines,
                                        const std::vector<std::string>& start_markers,
                                        std::string_view opening, std::string_view closing);

void delete_blocks_from_html_file(TextFiles& files, const std::filesystem::path& file_path,
                                  const std::vector<std::string>& start_markers);
void delete_blocks_from_js_file(TextFiles& files, const std::filesystem::path& file_path,
                                const std::vector<std::string>& start_markers);

// The same on the real file system.
void delete_blocks_from_html_file(const std::filesystem::path& file_path,
                                  const std::vector<std::string>& start_markers);
void delete_blocks_from_js_file(const std::filesystem::path& file_path,
                                const std::vector<std::string>& start_markers);

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_BLOCK_DELETION_H_
