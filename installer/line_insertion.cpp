#include "line_insertion.h"

#include <exception>

#include "text_lines.h"

namespace drovik::installer {
namespace {

// The variant step: the anchor line `i` is already the last part.
void place_text(const std::vector<std::string>& lines, std::size_t i, std::string_view code_to_add,
                Placement placement, std::vector<std::string>& parts) {
  switch (placement) {
    case Placement::kJoinAnchorLine:
      if (!parts.back().empty() && parts.back().back() == '\n') parts.back().pop_back();
      break;
    case Placement::kAfterNextLine:
      if (i + 1 < lines.size()) parts.push_back(lines[i + 1]);
      break;
    case Placement::kAfterNextThree:
      if (i + 3 < lines.size()) parts.insert(parts.end(), lines.begin() + i + 1, lines.begin() + i + 4);
      break;
  }
  parts.emplace_back(code_to_add);
}

void report(std::ostream& out, const std::string& line) { out << line << '\n' << std::flush; }

}  // namespace

std::optional<std::vector<std::string>> insert_after_anchor(const std::vector<std::string>& lines,
                                                           std::string_view code_to_add,
                                                           std::string_view target_line,
                                                           Placement placement) {
  std::vector<std::string> parts;
  parts.reserve(lines.size() + 5);
  bool found = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    parts.push_back(lines[i]);
    if (!found && lines[i].find(target_line) != std::string::npos) {
      place_text(lines, i, code_to_add, placement, parts);
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return parts;
}

Insertion insert_code(std::vector<std::string>& lines, std::string_view code_to_add,
                      std::string_view target_line, Placement placement,
                      std::string_view present_marker) {
  if (auto bad = first_invalid_utf8(code_to_add))
    return {InsertionResult::kFailed,
            "An error occurred: cannot encode the text to add as UTF-8: invalid byte at offset " +
                std::to_string(*bad)};
  if (!present_marker.empty()) {
    for (const std::string& line : lines)
      if (line.find(present_marker) != std::string::npos)
        return {InsertionResult::kAlreadyThere,
                "Code already in file (found '" + std::string(present_marker) + "'). Code not added."};
  }
  auto parts = insert_after_anchor(lines, code_to_add, target_line, placement);
  if (!parts)
    return {InsertionResult::kAnchorMissing,
            "Target line '" + std::string(target_line) + "' not found in file. Code not added."};
  std::string text;
  for (const std::string& part : *parts) text += part;
  lines = split_lines(text);
  return {InsertionResult::kInserted, ""};
}

void add_code(TextFiles& files, const std::filesystem::path& file_path, std::string_view code_to_add,
              std::string_view target_line, Placement placement, std::ostream& out,
              std::string_view present_marker) {
  try {
    std::vector<std::string> lines = read_lines(files, file_path);
    const Insertion done = insert_code(lines, code_to_add, target_line, placement, present_marker);
    if (done.result != InsertionResult::kInserted) return report(out, done.message);
    write_parts(files, file_path, lines);
  } catch (const std::exception& e) {
    report(out, std::string("An error occurred: ") + e.what());
  } catch (...) {
    report(out, "An error occurred: unknown error");
  }
}

void add_code_after_line(TextFiles& files, const std::filesystem::path& file_path,
                         std::string_view code_to_add, std::string_view target_line,
                         std::ostream& out) {
  add_code(files, file_path, code_to_add, target_line, Placement::kJoinAnchorLine, out);
}

void add_code_after_two_lines(TextFiles& files, const std::filesystem::path& file_path,
                              std::string_view code_to_add, std::string_view target_line,
                              std::ostream& out) {
  add_code(files, file_path, code_to_add, target_line, Placement::kAfterNextLine, out);
}

void add_code_after_three_lines(TextFiles& files, const std::filesystem::path& file_path,
                                std::string_view code_to_add, std::string_view target_line,
                                std::ostream& out) {
  add_code(files, file_path, code_to_add, target_line, Placement::kAfterNextThree, out);
}

void add_code_after_line(const std::filesystem::path& file_path, std::string_view code_to_add,
                         std::string_view target_line, std::ostream& out) {
  DiskTextFiles disk;
  add_code_after_line(disk, file_path, code_to_add, target_line, out);
}

void add_code_after_two_lines(const std::filesystem::path& file_path, std::string_view code_to_add,
                              std::string_view target_line, std::ostream& out) {
  DiskTextFiles disk;
  add_code_after_two_lines(disk, file_path, code_to_add, target_line, out);
}

void add_code_after_three_lines(const std::filesystem::path& file_path, std::string_view code_to_add,
                                std::string_view target_line, std::ostream& out) {
  DiskTextFiles disk;
  add_code_after_three_lines(disk, file_path, code_to_add, target_line, out);
}

}  // namespace drovik::installer
