// Anchored insertion: puts a text into a file after the first line that
// contains an anchor, optionally after some of the lines that follow it.
//
// The operations never throw. Each failure is printed on `out` as one line,
// "An error occurred: " and its description, and the file then stays as it
// was. When no line contains the anchor they print "Target line 'ANCHOR' not
// found in file. Code not added." and leave the file alone. On success they
// print nothing and the file is rewritten whole, with the platform's line
// ends throughout.
#ifndef DROVIK_INSTALLER_LINE_INSERTION_H_
#define DROVIK_INSTALLER_LINE_INSERTION_H_

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_files.h"

namespace drovik::installer {

// Where the inserted text goes, relative to the anchor line.
enum class Placement {
  kJoinAnchorLine,   // right after the anchor line, whose own line end is dropped
  kAfterNextLine,    // after the anchor line and the one line after it
  kAfterNextThree,   // after the anchor line and the three after it (if all three exist)
};

// Returns the output parts for `lines` (each ending with LF, the last one
// perhaps not), or nothing when no line contains `target_line`. Lines copied
// before the text are not skipped by the walk, so they stand twice: once
// before the text and once after it.
std::optional<std::vector<std::string>> insert_after_anchor(const std::vector<std::string>& lines,
                                                           std::string_view code_to_add,
                                                           std::string_view target_line,
                                                           Placement placement);

// What one insertion made in memory did.
enum class InsertionResult {
  kInserted,       // the text is in the lines now
  kAlreadyThere,   // the lines hold the present marker: an earlier run put the text there
  kAnchorMissing,  // no line contains the anchor
  kFailed,         // the text cannot be written (not UTF-8)
};

struct Insertion {
  InsertionResult result;
  std::string message;  // the line to print, without its line end; empty for kInserted
};

// Makes one insertion into `lines` (as read_lines gives them) and leaves
// them as lines again, so that a second insertion can follow before the
// file is written once. Unless the result is kInserted, `lines` are left
// as they were and `message` holds what the operation prints: "Code
// already in file (found 'MARKER'). Code not added.", "Target line
// 'ANCHOR' not found in file. Code not added." or "An error occurred: ...".
// An empty `present_marker` is never found.
Insertion insert_code(std::vector<std::string>& lines, std::string_view code_to_add,
                      std::string_view target_line, Placement placement,
                      std::string_view present_marker = {});

// The common frame of the three operations below. When `present_marker` is
// not empty and the file already contains it, the text is taken to be in
// place already: the operation prints "Code already in file (found
// 'MARKER'). Code not added." and leaves the file alone.
void add_code(TextFiles& files, const std::filesystem::path& file_path, std::string_view code_to_add,
              std::string_view target_line, Placement placement, std::ostream& out,
              std::string_view present_marker = {});

// Inserts `code_to_add` in place of the anchor line's line end.
void add_code_after_line(TextFiles& files, const std::filesystem::path& file_path,
                         std::string_view code_to_add, std::string_view target_line,
                         std::ostream& out = std::cout);
// Inserts `code_to_add` after the anchor line and the line after it.
void add_code_after_two_lines(TextFiles& files, const std::filesystem::path& file_path,
                              std::string_view code_to_add, std::string_view target_line,
                              std::ostream& out = std::cout);
// Inserts `code_to_add` after the anchor line and the three lines after it,
// or right after the anchor line when fewer than three lines follow.
void add_code_after_three_lines(TextFiles& files, const std::filesystem::path& file_path,
                                std::string_view code_to_add, std::string_view target_line,
                                std::ostream& out = std::cout);

// The same on the real file system.
void add_code_after_line(const std::filesystem::path& file_path, std::string_view code_to_add,
                         std::string_view target_line, std::ostream& out = std::cout);
void add_code_after_two_lines(const std::filesystem::path& file_path, std::string_view code_to_add,
                              std::string_view target_line, std::ostream& out = std::cout);
void add_code_after_three_lines(const std::filesystem::path& file_path, std::string_view code_to_add,
                                std::string_view target_line, std::ostream& out = std::cout);

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_LINE_INSERTION_H_
