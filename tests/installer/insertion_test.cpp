// Anchored insertion: the three placements on the in-memory files, the
// messages, and the disk implementation's atomic replace.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "line_insertion.h"
#include "memory_text_files.h"
#include "support/native_text.h"
#include "support/param_name.h"
#include "support/portable.h"
#include "text_lines.h"

namespace drovik::installer {
namespace {

namespace fs = std::filesystem;

using Operation = void (*)(TextFiles&, const fs::path&, std::string_view, std::string_view,
                           std::ostream&);

constexpr Operation kAfterLine = &add_code_after_line;
constexpr Operation kAfterTwo = &add_code_after_two_lines;
constexpr Operation kAfterThree = &add_code_after_three_lines;

struct InsertionCase {
  const char* name;
  Operation operation;
  std::string before;
  std::string code;
  std::string anchor;
  // With LF, written with the platform's line ends; nothing: the file must
  // stay unchanged.
  std::optional<std::string> after;
};

// Runs one operation on "f.txt" holding `before`; returns what it printed.
std::string run(MemoryTextFiles& files, const InsertionCase& c) {
  files.put("f.txt", c.before);
  std::ostringstream out;
  c.operation(files, "f.txt", c.code, c.anchor, out);
  return out.str();
}

class InsertionTest : public ::testing::TestWithParam<InsertionCase> {};

TEST_P(InsertionTest, RewritesTheFileAsExpected) {
  const InsertionCase& c = GetParam();
  MemoryTextFiles files;
  const std::string printed = run(files, c);
  if (c.after) {
    EXPECT_EQ(printed, "");
    EXPECT_EQ(files.get("f.txt"), drovik::test::native_line_ends(*c.after));
    EXPECT_EQ(files.writes("f.txt"), 1);
  } else {
    EXPECT_EQ(printed, "Target line '" + c.anchor + "' not found in file. Code not added.\n");
    EXPECT_EQ(files.get("f.txt"), c.before);
    EXPECT_EQ(files.writes("f.txt"), 0);
  }
}

const std::string kABCDE = "A\nB\nC\nD\nE\n";

INSTANTIATE_TEST_SUITE_P(
    Placements, InsertionTest,
    ::testing::Values(
        // The lines A (anchor), B, C, D, E and a text X: the copied lines stand twice.
        InsertionCase{"line_abcde", kAfterLine, kABCDE, "X", "A", "AXB\nC\nD\nE\n"},
        InsertionCase{"two_abcde", kAfterTwo, kABCDE, "X", "A", "A\nB\nXB\nC\nD\nE\n"},
        InsertionCase{"three_abcde", kAfterThree, kABCDE, "X", "A", "A\nB\nC\nD\nXB\nC\nD\nE\n"},
        // A text that begins and ends with a line end, as the install texts do.
        InsertionCase{"line_text_on_own_line", kAfterLine, kABCDE, "\nX\n", "A",
                      "A\nX\nB\nC\nD\nE\n"},
        InsertionCase{"two_leaves_empty_line", kAfterTwo, kABCDE, "\nX\n", "A",
                      "A\nB\n\nX\nB\nC\nD\nE\n"},
        InsertionCase{"three_leaves_empty_line", kAfterThree, kABCDE, "\nX\n", "A",
                      "A\nB\nC\nD\n\nX\nB\nC\nD\nE\n"},
        InsertionCase{"anchor_in_the_middle", kAfterThree, kABCDE, "X", "B",
                      "A\nB\nC\nD\nE\nXC\nD\nE\n"},
        // Line ends: CR LF and lone CR are read as LF, and every LF is written as
        // the platform's line end, also one that follows a CR of the text.
        InsertionCase{"crlf_read_as_lf", kAfterLine, "A\r\nB\r\nC\r\n", "X", "A", "AXB\nC\n"},
        InsertionCase{"lone_cr_read_as_lf", kAfterTwo, "A\rB\rC", "X", "A", "A\nB\nXB\nC"},
        InsertionCase{"mixed_line_ends", kAfterTwo, "A\r\nB\rC\n", "X", "B", "A\nB\nC\nXC\n"},
        InsertionCase{"cr_in_text_goes_in_verbatim", kAfterLine, "A\nB\n", "\r\nX", "A",
                      "A\r\nXB\n"},
        // Last lines.
        InsertionCase{"line_last_without_end", kAfterLine, "B\nA", "X", "A", "B\nAX"},
        InsertionCase{"line_last_with_end", kAfterLine, "B\nA\n", "X", "A", "B\nAX"},
        InsertionCase{"two_anchor_last", kAfterTwo, "B\nA\n", "X", "A", "B\nA\nX"},
        InsertionCase{"two_anchor_last_without_end", kAfterTwo, "B\nA", "X", "A", "B\nAX"},
        InsertionCase{"two_one_line_after", kAfterTwo, "A\nB", "X", "A", "A\nBXB"},
        InsertionCase{"three_anchor_last", kAfterThree, "B\nA\n", "X", "A", "B\nA\nX"},
        InsertionCase{"three_one_line_after", kAfterThree, "A\nB\n", "X", "A", "A\nXB\n"},
        InsertionCase{"three_two_lines_after", kAfterThree, "A\nB\nC\n", "X", "A", "A\nXB\nC\n"},
        InsertionCase{"three_exactly_three_after", kAfterThree, "A\nB\nC\nD", "X", "A",
                      "A\nB\nC\nDXB\nC\nD"},
        // Which line is the anchor line.
        InsertionCase{"only_first_anchor_line", kAfterLine, "xA1\nA2\nA3\n", "X", "A",
                      "xA1XA2\nA3\n"},
        InsertionCase{"empty_anchor_is_first_line", kAfterTwo, "P\nQ\nR\n", "X", "", "P\nQ\nXQ\nR\n"},
        InsertionCase{"anchor_includes_line_end", kAfterLine, "AB\nA\n", "X", "A\n", "AB\nAX"},
        InsertionCase{"anchor_with_trailing_space", kAfterLine, "A\nA \n", "X", "A ", "A\nA X"},
        // Not found.
        InsertionCase{"empty_file", kAfterLine, "", "X", "A", std::nullopt},
        InsertionCase{"empty_file_empty_anchor", kAfterThree, "", "X", "", std::nullopt},
        InsertionCase{"case_sensitive", kAfterLine, "abc\n", "X", "B", std::nullopt},
        InsertionCase{"leading_spaces_must_match", kAfterTwo, "  A\n", "X", "   A", std::nullopt},
        InsertionCase{"trailing_space_must_match", kAfterLine, "A\n", "X", "A ", std::nullopt},
        InsertionCase{"anchor_across_lines", kAfterLine, "A\nB\n", "X", "A\nB", std::nullopt}),
    [](const ::testing::TestParamInfo<InsertionCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(InsertionMessages, NotFoundRepeatsTheAnchorVerbatim) {
  MemoryTextFiles files;
  files.put("p.html", "<p>\n");
  std::ostringstream out;
  add_code_after_line(files, "p.html", "X", "    <option value=\"T\">T</option> ", out);
  EXPECT_EQ(out.str(),
            "Target line '    <option value=\"T\">T</option> ' not found in file. Code not added.\n");
}

struct FailureCase {
  const char* name;
  std::function<void(MemoryTextFiles&)> setup;
  std::string code;
  std::string message;
};

class InsertionFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(InsertionFailureTest, PrintsTheErrorAndKeepsTheFile) {
  const FailureCase& c = GetParam();
  MemoryTextFiles files;
  c.setup(files);
  const std::optional<std::string> before = files.get("f.js");
  for (Operation operation : {kAfterLine, kAfterTwo, kAfterThree}) {
    std::ostringstream out;
    operation(files, "f.js", c.code, "A", out);
    EXPECT_EQ(out.str(), "An error occurred: " + c.message + "\n");
  }
  EXPECT_EQ(files.get("f.js"), before);
  EXPECT_EQ(files.writes("f.js"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, InsertionFailureTest,
    ::testing::Values(
        FailureCase{"missing_file", [](MemoryTextFiles&) {}, "X",
                    "cannot read 'f.js': No such file or directory"},
        FailureCase{"unreadable",
                    [](MemoryTextFiles& f) {
                      f.put("f.js", "A\n");
                      f.fail_reads("f.js", "Permission denied");
                    },
                    "X", "cannot read 'f.js': Permission denied"},
        FailureCase{"not_utf8", [](MemoryTextFiles& f) { f.put("f.js", "A\nB\xE9t\n"); }, "X",
                    "cannot decode 'f.js' as UTF-8: invalid byte at offset 3"},
        FailureCase{"text_not_utf8", [](MemoryTextFiles& f) { f.put("f.js", "A\nB\n"); },
                    "ok \xC0\xAF", "cannot encode the text to add as UTF-8: invalid byte at offset 3"},
        FailureCase{"unwritable",
                    [](MemoryTextFiles& f) {
                      f.put("f.js", "A\nB\nC\nD\n");
                      f.fail_writes("f.js", "No space left on device");
                    },
                    "X", "cannot write 'f.js': No space left on device"}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) {
      return std::string(param_info.param.name);
    });

struct Utf8Case {
  std::string bytes;
  std::optional<std::size_t> first_invalid;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, FindsTheFirstInvalidByte) {
  EXPECT_EQ(first_invalid_utf8(GetParam().bytes), GetParam().first_invalid);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Test,
                         ::testing::Values(Utf8Case{"", std::nullopt}, Utf8Case{"plain ascii\n", std::nullopt},
                                           Utf8Case{"1\xE2\x80\x93"
                                                    "36",
                                                    std::nullopt},                              // en dash
                                           Utf8Case{"\xC3\xA9\xF0\x9F\x8E\xB2", std::nullopt},  // é and a die
                                           Utf8Case{"\xF4\x8F\xBF\xBF", std::nullopt},          // U+10FFFF
                                           Utf8Case{"ab\x80", 2},                               // lone continuation
                                           Utf8Case{"\xC0\xAF", 0},                             // overlong '/'
                                           Utf8Case{"x\xE0\x80\xAF", 1},                        // overlong, 3 bytes
                                           Utf8Case{"\xED\xA0\x80", 0},                         // surrogate
                                           Utf8Case{"\xF4\x90\x80\x80", 0},                     // above U+10FFFF
                                           Utf8Case{"ok\xE2\x80", 2},                           // cut short
                                           Utf8Case{"\xE2\x28\xA1", 0},                         // bad continuation
                                           Utf8Case{"\xC1\xBF", 0},                             // overlong, 2 bytes
                                           Utf8Case{"\xF0\x8F\xBF\xBF", 0},                     // overlong, 4 bytes
                                           Utf8Case{"\xF5\x80\x80\x80", 0},                     // no lead byte above F4
                                           Utf8Case{"a\xF0\x9F\x8E", 1},                        // 4 bytes cut short
                                           Utf8Case{"\xFF", 0}),
                         [](const ::testing::TestParamInfo<Utf8Case>& param_info) {
                           const std::optional<std::size_t>& at = param_info.param.first_invalid;
                           return drovik::test::name_of_bytes(param_info.param.bytes) +
                                  (at ? "_invalid_at_" + std::to_string(*at) : "_valid");
                         });

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchDir {
 public:
  ScratchDir() : path_(drovik::test::make_temp_dir("installer-")) {}
  ~ScratchDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

using drovik::test::native_line_ends;
using drovik::test::read_bytes;
using drovik::test::write_bytes;

TEST(DiskInsertion, ReplacesTheFileKeepingItsPermissionsAndNoTemporary) {
  ScratchDir dir;
  const fs::path page = dir.path() / "index.html";
  write_bytes(page, "A\r\nB\r\n");
#ifndef _WIN32  // Windows files have no POSIX mode to keep
  ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
#endif
  std::ostringstream out;
  add_code_after_line(page, "\n\xE2\x80\x93\n", "A", out);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(read_bytes(page), native_line_ends("A\n\xE2\x80\x93\nB\n"));
#ifndef _WIN32
  EXPECT_EQ(fs::status(page).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(DiskInsertion, WritesThroughASymbolicLink) {
  ScratchDir dir;
  const fs::path real = dir.path() / "real.js";
  const fs::path link = dir.path() / "scripts.js";
  write_bytes(real, "A\nB\n");
  std::error_code ec;
  fs::create_symlink(real, link, ec);
#ifdef _WIN32  // mingw-w64's standard library makes none ("Function not implemented")
  if (ec) GTEST_SKIP() << "cannot make a symbolic link here: " << ec.message();
#else
  ASSERT_FALSE(ec) << ec.message();
#endif
  std::ostringstream out;
  add_code_after_two_lines(link, "X\n", "A", out);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_bytes(real), native_line_ends("A\nB\nX\nB\n"));
}

TEST(DiskInsertion, MissingFileGivesTheSystemsDescription) {
  ScratchDir dir;
  const fs::path missing = dir.path() / "index.html";
  std::ostringstream out;
  add_code_after_three_lines(missing, "X", "A", out);
  EXPECT_EQ(out.str(), "An error occurred: cannot read '" + missing.string() +
                           "': No such file or directory\n");
  EXPECT_FALSE(fs::exists(missing));
}

TEST(DiskInsertion, DirectoryInsteadOfFileIsAnError) {
  ScratchDir dir;
  std::ostringstream out;
  add_code_after_line(dir.path(), "X", "A", out);
  EXPECT_EQ(out.str(), "An error occurred: cannot read '" + dir.path().string() +
                           "': Not a regular file but a directory\n");
}

TEST(DiskInsertion, NotFoundLeavesTheBytesAlone) {
  ScratchDir dir;
  const fs::path page = dir.path() / "index.html";
  write_bytes(page, "A\r\nB\r");
  std::ostringstream out;
  add_code_after_line(page, "X", "Z", out);
  EXPECT_EQ(out.str(), "Target line 'Z' not found in file. Code not added.\n");
  EXPECT_EQ(read_bytes(page), "A\r\nB\r");
}

}  // namespace
}  // namespace drovik::installer
