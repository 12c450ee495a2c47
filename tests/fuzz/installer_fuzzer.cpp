// Fuzz target: arbitrary file bytes, anchors, texts and marker lists
// through the installer's five operations on the in-memory TextFiles, with
// a read or a write that fails now and then. Checked on every input:
//   - an insertion never throws; it leaves every original line in place and
//     adds the text once, right where its variant puts it;
//   - an anchor that no line contains leaves the file byte for byte as it
//     was, with the not-found message;
//   - a file (or text) that is not UTF-8, or a failing read or write, leaves
//     the file unchanged with "An error occurred: " (insertions) or an
//     orbisk::Error (deletions);
//   - a deletion's output is a subsequence of the input's lines, keeps no
//     marker line, and is the result of the block rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "block_deletion.h"
#include "fuzz_support.h"
#include "line_insertion.h"
#include "memory_text_files.h"
#include "orbisk/error.h"
#include "text_lines.h"

namespace drovik::fuzz {
namespace {

using installer::MemoryTextFiles;

const char* const kPath = "/form/index.html";

enum Op { kAfterLine, kAfterTwoLines, kAfterThreeLines, kDeleteHtml, kDeleteJs };

// ---- lines, read from the rules: LF, CR LF and lone CR end a line ----

std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line + "\n");
      line.clear();
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  std::string out;
  for (std::size_t i = from; i < parts.size() && i < to; ++i) out += parts[i];
  return out;
}

bool is_utf8(const std::string& s) { return !installer::first_invalid_utf8(s).has_value(); }

// A text taken from `source` (often) or fresh from the input.
std::string pick_text(FuzzedDataProvider& in, const std::string& source) {
  if (!source.empty() && in.ConsumeBool()) {
    std::size_t start = in.ConsumeIntegralInRange<std::size_t>(0, source.size() - 1);
    std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, std::min<std::size_t>(40, source.size() - start));
    return source.substr(start, length);
  }
  return in.ConsumeRandomLengthString(64);
}

// ---- insertions ----

std::string expected_insertion(const std::vector<std::string>& lines, std::size_t i, const std::string& code,
                               Op op) {
  std::string anchor_line = lines[i];
  std::string copied;
  if (op == kAfterLine && !anchor_line.empty() && anchor_line.back() == '\n') anchor_line.pop_back();
  if (op == kAfterTwoLines && i + 1 < lines.size()) copied = lines[i + 1];
  if (op == kAfterThreeLines && i + 3 < lines.size()) copied = joined(lines, i + 1, i + 4);
  return joined(lines, 0, i) + anchor_line + copied + code + joined(lines, i + 1);
}

void check_insertion(Op op, const std::string& original, const std::string& code, const std::string& anchor,
                     bool fail_read, bool fail_write) {
  MemoryTextFiles files;
  files.put(kPath, original);
  if (fail_read) files.fail_reads(kPath, "disk gone");
  if (fail_write) files.fail_writes(kPath, "disk full");
  std::ostringstream out;
  try {
    if (op == kAfterLine) installer::add_code_after_line(files, kPath, code, anchor, out);
    if (op == kAfterTwoLines) installer::add_code_after_two_lines(files, kPath, code, anchor, out);
    if (op == kAfterThreeLines) installer::add_code_after_three_lines(files, kPath, code, anchor, out);
  } catch (...) {
    fail("an insertion let an exception escape");
  }
  const std::string printed = out.str();
  const std::string after = files.get(kPath).value_or("<no file>");
  const bool one_line = !printed.empty() && printed.find('\n') == printed.size() - 1;
  auto unchanged = [&](const char* why) {
    require(after == original && files.writes(kPath) == 0, std::string("file changed although ") + why);
  };
  auto error_printed = [&](const char* why) {
    require(one_line && printed.rfind("An error occurred: ", 0) == 0,
            std::string("no error line for ") + why + ", printed: " + printed);
  };

  if (fail_read) {
    require(printed == std::string("An error occurred: cannot read '") + kPath + "': disk gone\n",
            "a failed read printed: " + printed);
    return unchanged("the read failed");
  }
  if (!is_utf8(original)) {
    error_printed("a file that is not UTF-8");
    return unchanged("it is not UTF-8");
  }
  const std::vector<std::string> lines = lines_of(original);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find(anchor) == std::string::npos) ++i;
  if (!is_utf8(code)) {
    // The text cannot be written in the file's encoding: reported as an
    // error, or, when the anchor is missing, as not found.
    require(one_line, "a text that is not UTF-8 printed: " + printed);
    return unchanged("the text is not UTF-8");
  }
  if (i == lines.size()) {
    require(printed == "Target line '" + anchor + "' not found in file. Code not added.\n",
            "a missing anchor printed: " + printed);
    return unchanged("the anchor is missing");
  }
  if (fail_write) {
    require(printed == std::string("An error occurred: cannot write '") + kPath + "': disk full\n",
            "a failed write printed: " + printed);
    return unchanged("the write failed");
  }
  require(printed.empty(), "a successful insertion printed: " + printed);
  require(files.writes(kPath) == 1, "a successful insertion must write the file once");
  // Every original line in place (the prefix up to the anchor line and the
  // rest after it), the text once between them.
  require(after == expected_insertion(lines, i, code, op), "the insertion did not give the expected file");
}

// ---- deletions ----

long occurrences(const std::string& line, const std::string& needle) {
  long n = 0;
  for (std::size_t at = line.find(needle); at != std::string::npos; at = line.find(needle, at + needle.size())) ++n;
  return n;
}

std::vector<std::string> expected_kept(const std::vector<std::string>& lines, const std::vector<std::string>& markers,
                                       const std::string& opening, const std::string& closing) {
  std::vector<std::string> kept;
  bool in_block = false;
  long count = 0;
  for (const std::string& line : lines) {
    for (const std::string& m : markers) {
      if (line.find(m) != std::string::npos) {
        in_block = true;
        count = 0;
        break;
      }
    }
    if (!in_block) {
      kept.push_back(line);
      continue;
    }
    count += occurrences(line, opening) - occurrences(line, closing);
    if (count <= 0) in_block = false;
  }
  return kept;
}

bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t j = 0;
  for (const std::string& line : whole)
    if (j < part.size() && part[j] == line) ++j;
  return j == part.size();
}

void check_deletion(Op op, const std::string& original, const std::vector<std::string>& markers, bool fail_read,
                    bool fail_write) {
  MemoryTextFiles files;
  files.put(kPath, original);
  if (fail_read) files.fail_reads(kPath, "disk gone");
  if (fail_write) files.fail_writes(kPath, "disk full");
  const bool html = op == kDeleteHtml;
  const bool should_fail = fail_read || fail_write || !is_utf8(original);
  try {
    if (html) installer::delete_blocks_from_html_file(files, kPath, markers);
    if (!html) installer::delete_blocks_from_js_file(files, kPath, markers);
  } catch (const orbisk::Error& e) {
    require(should_fail, std::string("a deletion failed: ") + e.what());
    require(e.kind() == orbisk::ErrorKind::kFile, "a deletion failed with " + e.to_string());
    require(files.get(kPath) == original && files.writes(kPath) == 0, "a failed deletion changed the file");
    return;
  }
  require(!should_fail, "a deletion succeeded on a failing or non-UTF-8 file");
  require(files.writes(kPath) == 1, "a deletion must write the file once");
  const std::vector<std::string> before = lines_of(original);
  const std::vector<std::string> after = lines_of(*files.get(kPath));
  require(joined(after) == *files.get(kPath), "a deletion wrote line ends other than LF");
  require(is_subsequence(after, before), "a deletion's output is not a subsequence of its input's lines");
  for (const std::string& line : after)
    for (const std::string& m : markers)
      require(line.find(m) == std::string::npos, "a deletion kept a line with a marker");
  require(after == expected_kept(before, markers, html ? "<div" : "{", html ? "</div>" : "}"),
          "a deletion removed other lines than its blocks");
}

void run_one(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Op op = static_cast<Op>(in.ConsumeIntegralInRange<int>(0, 4));
  const std::uint8_t faults = in.ConsumeIntegral<std::uint8_t>();
  const bool fail_read = (faults & 0x0f) == 0x0f, fail_write = (faults & 0xf0) == 0xf0;
  const std::string original = in.ConsumeRandomLengthString(2048);
  if (op <= kAfterThreeLines) {
    const std::string anchor = pick_text(in, original);
    const std::string code = in.ConsumeBool() ? pick_text(in, original) : in.ConsumeRemainingBytesAsString();
    check_insertion(op, original, code, anchor, fail_read, fail_write);
    return;
  }
  std::vector<std::string> markers(in.ConsumeIntegralInRange<std::size_t>(0, 4));
  for (std::string& m : markers) m = pick_text(in, original);
  check_deletion(op, original, markers, fail_read, fail_write);
}

}  // namespace
}  // namespace drovik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drovik::fuzz::run_one(data, size);
  return 0;
}
