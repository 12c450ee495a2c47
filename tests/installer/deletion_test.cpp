// Block removal from a page (division elements) and a script (braces).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "block_deletion.h"
#include "memory_text_files.h"
#include "orbisk/error.h"
#include "support/expect_error.h"
#include "support/native_text.h"

namespace drovik::installer {
namespace {

using test::RaisesError;

using Deletion = void (*)(TextFiles&, const std::filesystem::path&, const std::vector<std::string>&);

constexpr Deletion kPage = &delete_blocks_from_html_file;
constexpr Deletion kScript = &delete_blocks_from_js_file;

struct DeletionCase {
  const char* name;
  Deletion operation;
  std::vector<std::string> markers;
  std::string before;
  std::string after;  // with LF; written with the platform's line ends
};

class DeletionTest : public ::testing::TestWithParam<DeletionCase> {};

TEST_P(DeletionTest, KeepsTheLinesOutsideTheBlocks) {
  const DeletionCase& c = GetParam();
  MemoryTextFiles files;
  files.put("f", c.before);
  c.operation(files, "f", c.markers);
  EXPECT_EQ(files.get("f"), drovik::test::native_line_ends(c.after));
  EXPECT_EQ(files.writes("f"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DeletionTest,
    ::testing::Values(
        DeletionCase{"option_line_alone", kPage, {"value=\"Drovik\""},
                     "<select>\n<option value=\"Tremmel\">T</option>\n"
                     "<option value=\"Drovik\">KEX Drovik</option>\n</select>\n",
                     "<select>\n<option value=\"Tremmel\">T</option>\n</select>\n"},
        DeletionCase{"balanced_marker_line_alone", kPage, {"id=\"m\""},
                     "a\n<div id=\"m\"><div></div></div>\nb\n", "a\nb\n"},
        DeletionCase{"count_of_two_ends_at_zero", kPage, {"id=\"m\""},
                     "a\n<div id=\"m\"><div><div></div>\nx\n</div>\ny\n</div>\nz\n", "a\nz\n"},
        DeletionCase{"closing_below_zero_ends", kPage, {"M"},
                     "<div>\n<div>M\n</div></div>\nkeep\n", "<div>\nkeep\n"},
        DeletionCase{"open_at_end_runs_to_end", kPage, {"M"}, "a\n<div>M\n<div>\n</div>\nb", "a\n"},
        DeletionCase{"div_prefix_of_longer_tag", kPage, {"M"},
                     "<divider>M\n</div>\ngone too? no\n", "gone too? no\n"},
        DeletionCase{"marker_restarts_count", kPage, {"M"},
                     "<div>M\n<div>\n<div>M\n</div>\nafter\n", "after\n"},
        DeletionCase{"any_marker", kPage, {"one", "two"},
                     "a\n<div>one</div>\nb\n<div>two\n</div>\nc\n", "a\nb\nc\n"},
        DeletionCase{"no_markers_keeps_all", kPage, {}, "a\r\nb\rc", "a\nb\nc"},
        DeletionCase{"no_marker_found_keeps_all", kScript, {"nowhere"}, "a {\n}\n", "a {\n}\n"},
        DeletionCase{"empty_file", kScript, {"x"}, "", ""},
        DeletionCase{"function_block", kScript, {"function drop("},
                     "function keep() {\n  a();\n}\nfunction drop() {\n  if (x) {\n    y();\n  }\n}\n"
                     "function last() {}\n",
                     "function keep() {\n  a();\n}\nfunction last() {}\n"},
        DeletionCase{"brace_in_string_counts", kScript, {"M"},
                     "M {\n  s = \"{\";\n}\nx\n}\nend\n", "end\n"},
        DeletionCase{"brace_in_comment_counts", kScript, {"M"},
                     "M {\n  // }\n  a();\n}\nend\n", "  a();\n}\nend\n"},
        DeletionCase{"template_placeholder_counts", kScript, {"M"},
                     "M {\n  t = `${u`;\n}\nx\n}\nend\n", "end\n"},
        DeletionCase{"marker_line_without_braces", kScript, {"toggleDrovikOptions();"},
                     "start();\ntoggleDrovikOptions();\nnext();\n", "start();\nnext();\n"},
        DeletionCase{"crlf_script", kScript, {"M"}, "a\r\nM {\r\n}\r\nb\r\n", "a\nb\n"}),
    [](const ::testing::TestParamInfo<DeletionCase>& param_info) {
      return std::string(param_info.param.name);
    });

struct DeletionFailureCase {
  const char* name;
  std::function<void(MemoryTextFiles&)> setup;
  std::string message;
};

class DeletionFailureTest : public ::testing::TestWithParam<DeletionFailureCase> {};

TEST_P(DeletionFailureTest, ThrowsAFileErrorAndKeepsTheFile) {
  const DeletionFailureCase& c = GetParam();
  for (Deletion operation : {kPage, kScript}) {
    MemoryTextFiles files;
    c.setup(files);
    const std::optional<std::string> before = files.get("f");
    EXPECT_THAT([&] { operation(files, "f", {"M"}); }, RaisesError(orbisk::ErrorKind::kFile, c.message));
    EXPECT_EQ(files.get("f"), before);
    EXPECT_EQ(files.writes("f"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DeletionFailureTest,
    ::testing::Values(
        DeletionFailureCase{"missing", [](MemoryTextFiles&) {},
                            "cannot read 'f': No such file or directory"},
        DeletionFailureCase{"not_utf8", [](MemoryTextFiles& f) { f.put("f", "M {\n\xFE}\n"); },
                            "cannot decode 'f' as UTF-8: invalid byte at offset 4"},
        DeletionFailureCase{"unwritable",
                            [](MemoryTextFiles& f) {
                              f.put("f", "M\n");
                              f.fail_writes("f", "Read-only file system");
                            },
                            "cannot write 'f': Read-only file system"}),
    [](const ::testing::TestParamInfo<DeletionFailureCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace drovik::installer
