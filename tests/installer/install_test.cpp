// The install run and its texts: the four insertions on a copy of the
// stand-in host form, the shape of the inserted controls and script, and the
// guard against a second run.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect_error.h"
#include "support/faults.h"
#include "support/native_text.h"
#include "support/portable.h"
#include "support/test_host.h"
#include "form_payloads.h"
#include "install_run.h"
#include "memory_text_files.h"

namespace drovik::installer {
namespace {

namespace fs = std::filesystem;

using drovik::test::native_line_ends;
using drovik::test::read_bytes;
using drovik::test::read_text;
using drovik::test::write_bytes;

const std::string kFormDir = std::string(ORBISK_TEST_SOURCE_DIR) + "/host_sim/form";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int count_of(const std::string& text, const std::string& needle) {
  int count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

std::size_t indent_of(const std::string& line) { return line.find_first_not_of(' '); }

// Replaces the one occurrence of `from`; fails the test if there is not exactly one.
void replace_once(std::string& text, const std::string& from, const std::string& to) {
  ASSERT_EQ(count_of(text, from), 1) << from;
  text.replace(text.find(from), from.size(), to);
}

// Braces, parentheses and brackets left open in a script, counted outside
// comments, strings and template texts.
struct Balance {
  int braces = 0, parens = 0, brackets = 0;
};

Balance open_in_script(const std::string& js) {
  Balance b;
  for (std::size_t i = 0; i < js.size(); ++i) {
    const char c = js[i];
    if (c == '/' && i + 1 < js.size() && js[i + 1] == '/') {
      i = js.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < js.size() && js[i + 1] == '*') {
      i = js.find("*/", i + 2) + 1;
    } else if (c == '"' || c == '\'' || c == '`') {
      for (++i; i < js.size() && js[i] != c; ++i)
        if (js[i] == '\\') ++i;
    } else {
      b.braces += (c == '{') - (c == '}');
      b.parens += (c == '(') - (c == ')');
      b.brackets += (c == '[') - (c == ']');
    }
  }
  return b;
}

#ifdef _WIN32
const char* const kQuiet = " > NUL 2>&1";
#else
const char* const kQuiet = " > /dev/null 2>&1";
#endif

// True when `node --check` accepts the script in `path`.
bool node_accepts(const fs::path& path) {
  const std::string command = "node --check \"" + path.string() + "\"" + kQuiet;
  return std::system(command.c_str()) == 0;
}

// Whether node can be started here. On Linux it is a build dependency, so a
// missing node fails the checks that use it; a Windows machine may have none,
// and under wine the build machine's node is a Linux program that wine
// cannot start, so those checks are skipped there.
bool node_runs() {
#ifdef _WIN32
  return std::system((std::string("node --version") + kQuiet).c_str()) == 0;
#else
  return true;
#endif
}
const char* const kNoNode = "node cannot be started here (under wine the build machine's node is a Linux program)";

// True when the page's division tags nest: never more closed than opened, and
// all closed at the end.
bool divisions_nest(const std::string& html) {
  int depth = 0;
  for (std::size_t at = 0;;) {
    const std::size_t open = html.find("<div", at), close = html.find("</div>", at);
    if (open == std::string::npos && close == std::string::npos) break;
    depth += open < close ? 1 : -1;
    if (depth < 0) return false;
    at = std::min(open, close) + 1;
  }
  return depth == 0;
}

// The value of the attribute `name` in `line`, or "" when it has none.
std::string attribute(const std::string& line, const std::string& name) {
  const std::string start = " " + name + "=\"";
  const std::size_t at = line.find(start);
  if (at == std::string::npos) return "";
  const std::size_t from = at + start.size();
  return line.substr(from, line.find('"', from) - from);
}

// ---- The texts ----

TEST(FormTexts, OptionLineAndWiringCall) {
  EXPECT_EQ(code1(), "\n" + std::string(48, ' ') + "<option value=\"Drovik\">KEX Drovik</option>\n");
  EXPECT_EQ(code3(), "\ntoggleDrovikOptions();\n");
}

TEST(FormTexts, AnchorsAsTheHostWritesThem) {
  EXPECT_EQ(kStrategyOptionAnchor, "<option value=\"Tremmel\">Tremmel</option> ");
  EXPECT_EQ(kLumaraInputAnchor,
            std::string(40, ' ') +
                "<input type=\"number\" id=\"lumaraNumber_center_input\" name=\"lumaraNumber_center\" "
                "placeholder=\"Your lumara number\" min=\"1\" max=\"36\">");
  EXPECT_EQ(kToggleCallAnchor, "toggleTesselOptions();");
  EXPECT_EQ(kLumaraResetAnchor, "lumaraNumberInput.value = \"\";");
}

TEST(FormTexts, ControlsBlockLayout) {
  const std::string& block = code2();
  ASSERT_EQ(block.substr(0, 1), "\n");
  const std::string tail = "\n" + std::string(38, ' ') + "\n" + std::string(8, ' ');
  ASSERT_GE(block.size(), tail.size());
  EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
  EXPECT_EQ(count_of(block, "<div"), 40);
  EXPECT_EQ(count_of(block, "</div>"), 39);
  EXPECT_EQ(count_of(block, "required"), 0);
  EXPECT_EQ(count_of(block, "<input"), 26);
  EXPECT_EQ(count_of(block, "<input type=\"number\" "), 26);

  std::vector<std::string> lines = lines_of(block.substr(1, block.size() - 1 - 8));
  int spacer_lines = 0;
  for (const std::string& line : lines) {
    if (line.find_first_not_of(' ') == std::string::npos) {
      EXPECT_EQ(line, std::string(38, ' '));
      ++spacer_lines;
      continue;
    }
    EXPECT_GE(indent_of(line), 36u) << line;
    EXPECT_LE(indent_of(line), 44u) << line;
  }
  EXPECT_EQ(spacer_lines, 12);  // after row groups 1 to 11, and the closing one
  EXPECT_EQ(lines.front(), std::string(36, ' ') + "<div id=\"drovik_style_container\" class=\"hidden\">");
}

TEST(FormTexts, StyleOptionsInOrder) {
  std::vector<std::string> options;
  for (const std::string& line : lines_of(code2()))
    if (line.find("<option") != std::string::npos) options.push_back(line.substr(indent_of(line)));
  EXPECT_EQ(options, (std::vector<std::string>{
                         "<option value=\"\" disabled selected>Select an KEX Drovik option:</option>",
                         "<option value=\"Drovik KEX Style\">KEX style</option>",
                         "<option value=\"Drovik Random\">Random style</option>",
                         "<option value=\"Drovik Custom\">Custom style</option>"}));
}

TEST(FormTexts, NumberInputsAndLinks) {
  std::vector<std::string> ids, names, placeholders, links;
  for (const std::string& raw : lines_of(code2())) {
    const std::string line = raw.substr(std::min(raw.size(), indent_of(raw)));
    if (line.rfind("<input type=\"number\" id=\"drovik_number_input_", 0) == 0) {
      ids.push_back(attribute(line, "id").substr(std::string("drovik_number_input_").size()));
      names.push_back(attribute(line, "name").substr(std::string("drovik_number_").size()));
      placeholders.push_back(attribute(line, "placeholder"));
      EXPECT_EQ(line, "<input type=\"number\" id=\"" + attribute(line, "id") + "\" name=\"" +
                          attribute(line, "name") + "\" placeholder=\"" + placeholders.back() +
                          "\" min=\"1\" max=\"36\">");
    }
    if (line.rfind("<a ", 0) == 0) {
      const std::string onclick = attribute(line, "onclick");
      links.push_back(onclick.substr(19, onclick.size() - 20));  // addDrovikContainer(N)
      EXPECT_EQ(line, "<a class=\"btn\" onclick=\"addDrovikContainer(" + links.back() + ")\">+</a>");
    }
  }
  std::vector<std::string> numbers, groups;
  for (int k = 1; k <= 24; ++k) numbers.push_back(std::to_string(k));
  for (int n = 1; n <= 12; ++n) groups.push_back(std::to_string(n));
  EXPECT_EQ(ids, numbers);
  EXPECT_EQ(names, numbers);
  EXPECT_EQ(links, groups);
  EXPECT_EQ(placeholders,
            (std::vector<std::string>{
                "1st number",  "2nd number",  "3rd number",  "4th number",  "5th number",
                "6th number",  "7th number",  "8th number",  "9th number",  "10th number",
                "11th number", "12th number", "13th number", "14th number", "15th number",
                "16th number", "17th number", "18th number", "19th number", "20th number",
                "21st number", "22nd number", "23rd number", "24th number"}));
}

// Where each element of the block sits: the chain of divisions around it,
// each named by its id or else by its class.
std::map<std::string, std::string> containers_of_controls(const std::string& block,
                                                          std::vector<std::string>& still_open) {
  std::map<std::string, std::string> where;
  std::vector<std::string> stack;
  const auto chain = [&] {
    std::string out;
    for (const std::string& name : stack) out += (out.empty() ? "" : " > ") + name;
    return out;
  };
  for (const std::string& raw : lines_of(block)) {
    const std::string line = raw.substr(std::min(raw.size(), indent_of(raw)));
    const std::string id = attribute(line, "id");
    if (line.rfind("</div>", 0) == 0) {
      stack.pop_back();
    } else if (line.rfind("<div", 0) == 0) {
      stack.push_back(id.empty() ? attribute(line, "class") : id);
    } else if (!id.empty() || !attribute(line, "onclick").empty()) {
      where[id.empty() ? attribute(line, "onclick") : id] = chain();
    }
  }
  still_open = stack;
  return where;
}

TEST(FormTexts, ControlsSitInTheirDivisions) {
  std::vector<std::string> still_open;
  auto where = containers_of_controls(code2(), still_open);
  EXPECT_EQ(where["option_menu_drovik_style"], "drovik_style_container");
  EXPECT_EQ(where["drovik_first_dozen_bet"], "drovik_dozens_options > drovik_first_dozen_bet_container");
  EXPECT_EQ(where["drovik_second_dozen_bet"], "drovik_dozens_options > drovik_second_dozen_bet_container");
  for (int n = 1; n <= 12; ++n) {
    const std::string g = std::to_string(n);
    const std::string chain =
        "drovik-number-container-group-" + g + " > input-row > drovik_number_container_" + g;
    EXPECT_EQ(where["drovik_number_input_" + std::to_string(2 * n - 1)], chain);
    EXPECT_EQ(where["drovik_number_input_" + std::to_string(2 * n)], chain);
    EXPECT_EQ(where["addDrovikContainer(" + g + ")"], chain);
  }
  EXPECT_EQ(where.size(), 3u + 36u);
  EXPECT_EQ(still_open, std::vector<std::string>{"drovik-number-container-group-12"});
  EXPECT_NE(code2().find("<div id=\"drovik_dozens_options\" class=\"input-row hidden\">"), std::string::npos);
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(count_of(code2(), "<div id=\"drovik-number-container-group-" + std::to_string(n) +
                                    "\" class=\"hidden\">"),
              1);
}

TEST(FormTexts, ScriptBlockSectionsAndFunctions) {
  const std::string& block = code4();
  ASSERT_EQ(block.front(), '\n');
  ASSERT_EQ(block.back(), '\n');
  const std::vector<std::string> lines = lines_of(block);
  EXPECT_EQ(lines.back(), "            control.removeAttribute(\"required\");");

  const std::string dashes = "// " + std::string(21, '-');
  std::vector<std::size_t> banners;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == dashes) banners.push_back(i);
  ASSERT_EQ(banners.size(), 6u);
  const std::vector<std::string> titles = {"PLUS BUTTON FUNCTION", "TOGGLE DROVIK OPTIONS",
                                           "HELPER MENU FUNCTIONS"};
  for (std::size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(banners[2 * s + 1], banners[2 * s] + 2);
    EXPECT_EQ(lines[banners[2 * s] + 1], "// " + titles[s]);
  }
  // Each function stands in its own section.
  const auto section_of = [&](const std::string& declaration) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(declaration, 0) == 0) return (i > banners[4]) + (i > banners[2]) + 0;
    return -1;
  };
  EXPECT_EQ(section_of("function addDrovikContainer(currentGroup) {"), 0);
  EXPECT_EQ(section_of("function toggleDrovikOptions() {"), 1);
  EXPECT_EQ(section_of("function updateMenuOptions(menu, options) {"), 2);
  EXPECT_EQ(section_of("function resetMenuOptions(menu) {"), 2);
  EXPECT_EQ(section_of("function setRequired(element, isRequired) {"), 2);
}

TEST(FormTexts, ScriptBlockEndsOpenByThreeBracesAndOneParenthesis) {
  const Balance open = open_in_script(code4());
  EXPECT_EQ(open.braces, 3);
  EXPECT_EQ(open.parens, 1);
  EXPECT_EQ(open.brackets, 0);
}

TEST(FormTexts, ScriptBlockHasOneNonAsciiCharacterTheEnDash) {
  std::string non_ascii;
  for (char c : code4())
    if (static_cast<unsigned char>(c) >= 0x80) non_ascii += c;
  EXPECT_EQ(non_ascii, "\xE2\x80\x93");
  EXPECT_NE(code4().find("interval[0] + \"\xE2\x80\x93\" + interval[1]"), std::string::npos);
}

TEST(FormTexts, ScriptBlockParsesWhenClosed) {
  if (!node_runs()) GTEST_SKIP() << kNoNode;
  const fs::path dir = drovik::test::make_temp_dir("drovik-code4-");
  const fs::path file = dir / "code4.js";
  write_bytes(file, code4() + "        }\n    });\n}\n");
  EXPECT_TRUE(node_accepts(file));
  write_bytes(file, code4());
  EXPECT_FALSE(node_accepts(file));  // the check itself can fail
  fs::remove_all(dir);
}

// ---- Paths ----

// Absolute paths start at the current drive's root on Windows, at "/" on
// Linux.
TEST(InstallPaths, BundleFolderFirstElseTheInstallersFolder) {
  const fs::path root = fs::current_path().root_path();
  const fs::path bundle = root / "opt" / "orbisk" / "bundle", plugins = root / "usr" / "lib" / "orbisk";
  EXPECT_EQ(base_path(bundle, plugins / "libAdd_strategy_Drovik.so"), bundle);
  EXPECT_EQ(base_path(std::nullopt, plugins / "libAdd_strategy_Drovik.so"), plugins);
  EXPECT_EQ(base_path(std::nullopt, fs::path("plugins") / "libAdd_strategy_Drovik.so"),
            fs::current_path() / "plugins");
  EXPECT_EQ(file_path_html(root / "b"), root / "b" / "index.html");
  EXPECT_EQ(file_path_js(root / "b"), root / "b" / "scripts.js");
  // Joined with the platform's separator, which == on paths does not tell from "/".
  const char separator = static_cast<char>(fs::path::preferred_separator);
  EXPECT_EQ(file_path_js(root / "b").string(), (root / "b").string() + separator + "scripts.js");
}

// ---- The install run on a copy of the stand-in form ----

// What the call's step prints when the script in `dir` (a folder with its
// separator at the end) does not define the function it calls.
std::string call_left_out(const std::string& dir) {
  return "An error occurred: the call toggleDrovikOptions(); is not added to '" + dir +
         "scripts.js', since that script does not define the function toggleDrovikOptions\n";
}

// What the script's two steps print when the page in `dir` (a folder with
// its separator at the end) does not hold the strategy's controls: the call
// first, then the script block.
std::string script_steps_left_out(const std::string& dir) {
  return call_left_out(dir) + "An error occurred: the strategy's script is not added to '" + dir +
         "scripts.js', since '" + dir +
         "index.html' does not hold the strategy's controls (drovik_style_container) that it works on\n";
}

class InstallRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = drovik::test::make_temp_dir("install-run-");
    for (const char* name : {"index.html", "scripts.js", "style.css"})
      fs::copy_file(fs::path(kFormDir) / name, dir_ / name);
    page_ = read_bytes(page_path());
    script_ = read_bytes(script_path());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path page_path() const { return dir_ / "index.html"; }
  fs::path script_path() const { return dir_ / "scripts.js"; }

  std::string install() {
    DiskTextFiles disk;
    std::ostringstream out;
    outcome_ = run_install(dir_, disk, out);
    return out.str();
  }

  // The page and script as the four steps describe them, with LF; the files
  // hold them with the platform's line ends.
  std::string expected_page() const { return patched_page(page_, true, true); }
  std::string expected_script() const { return patched_script(script_, true, true); }

  // `page` with the option line and the controls, or some of them.
  static std::string patched_page(std::string page, bool option, bool controls) {
    const std::string closing = std::string(36, ' ') + "</div>\n";
    if (option)
      replace_once(page, std::string(kStrategyOptionAnchor) + "\n", std::string(kStrategyOptionAnchor) + code1());
    if (controls)
      replace_once(page, std::string(kLumaraInputAnchor) + "\n" + closing,
                   std::string(kLumaraInputAnchor) + "\n" + closing + code2() + closing);
    return page;
  }
  // `script` with the call and the script block, or some of them.
  static std::string patched_script(std::string script, bool call, bool block) {
    if (call) replace_once(script, std::string(kToggleCallAnchor) + "\n", std::string(kToggleCallAnchor) + code3());
    if (block) {
      const std::size_t anchor = script.find(kLumaraResetAnchor);
      const std::size_t start = script.rfind('\n', anchor) + 1;
      std::size_t end = start;
      for (int i = 0; i < 4; ++i) end = script.find('\n', end) + 1;
      const std::string lines = script.substr(start, end - start);
      const std::size_t first_end = lines.find('\n') + 1;
      script.replace(start, end - start, lines + code4() + lines.substr(first_end));
    }
    return script;
  }

  // After a run that may have failed anywhere in `folder`: each file is as
  // it was or complete, as the outcome says, and the script is never patched
  // without the page; nothing but the form's files is left there; every
  // message is a write failure for want of room, or a script step left out
  // since the page could not be written.
  void expect_whole_files(const fs::path& folder, const InstallOutcome& outcome, const std::string& output) {
    const std::string page = read_bytes(folder / "index.html"), script = read_bytes(folder / "scripts.js");
    const std::string installed_page = native_line_ends(expected_page());
    const std::string installed_script = native_line_ends(expected_script());
    EXPECT_TRUE(page == page_ || page == installed_page) << "index.html is half installed";
    EXPECT_TRUE(script == script_ || script == installed_script) << "scripts.js is half installed";
    EXPECT_EQ(outcome.page == FileOutcome::kInstalled, page == installed_page);
    EXPECT_EQ(outcome.script == FileOutcome::kInstalled, script == installed_script);
    if (page != installed_page) {
      EXPECT_EQ(script, script_) << "the script is patched for a page without the controls";
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "index.html" || name == "scripts.js" || name == "style.css") << "left behind: " << name;
    }
    std::string failures = output;
    if (page != installed_page) {
      const std::string left_out = script_steps_left_out((folder / "").string());
      ASSERT_TRUE(output.ends_with(left_out)) << output;
      failures.resize(output.size() - left_out.size());
    }
    for (const std::string& line : lines_of(failures)) {
      EXPECT_EQ(line.rfind("An error occurred: cannot write '" + (folder / "").string(), 0), 0u) << line;
      EXPECT_TRUE(line.ends_with("': No space left on device") || line.ends_with("': File too large")) << line;
    }
  }

  fs::path dir_;
  std::string page_, script_;
  InstallOutcome outcome_;
};

TEST_F(InstallRunTest, TheHostFormHoldsTheFourAnchors) {
  EXPECT_EQ(count_of(page_, std::string(kStrategyOptionAnchor) + "\n"), 1);
  EXPECT_EQ(count_of(page_, std::string(kLumaraInputAnchor) + "\n" + std::string(36, ' ') + "</div>\n"), 1);
  EXPECT_EQ(count_of(script_, std::string(kToggleCallAnchor)), 1);
  EXPECT_EQ(count_of(script_, std::string(kLumaraResetAnchor)), 1);
  EXPECT_TRUE(divisions_nest(page_));
  const std::string css = read_bytes(dir_ / "style.css");
  for (const char* rule : {".hidden {", ".input-row {", ".btn {"}) EXPECT_NE(css.find(rule), std::string::npos);
  EXPECT_NE(page_.find("<form id=\"settings_form\" method=\"post\" action=\"/submit\">"), std::string::npos);
}

TEST_F(InstallRunTest, PatchesPageAndScriptAsDescribed) {
  EXPECT_EQ(install(), "");
  EXPECT_EQ(outcome_.page, FileOutcome::kInstalled);
  EXPECT_EQ(outcome_.script, FileOutcome::kInstalled);
  EXPECT_EQ(read_bytes(page_path()), native_line_ends(expected_page()));
  EXPECT_EQ(read_bytes(script_path()), native_line_ends(expected_script()));

  // The lines as a program of this platform reads them back.
  const std::string page = read_text(page_path());
  const std::string script = read_text(script_path());
  const std::vector<std::string> lines = lines_of(page);
  const std::vector<std::string> host_lines = lines_of(page_);
  std::size_t option = 0, input = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(kStrategyOptionAnchor) != std::string::npos) option = i;
    if (lines[i] == kLumaraInputAnchor) input = i;
  }
  EXPECT_EQ(lines[option + 1], std::string(48, ' ') + "<option value=\"Drovik\">KEX Drovik</option>");
  EXPECT_EQ(lines[option + 2], std::string(48, ' ') + "<option value=\"Lumara\">Lumara</option>");
  const std::string closing = std::string(36, ' ') + "</div>";
  EXPECT_EQ(lines[input + 1], closing);
  EXPECT_EQ(lines[input + 2], "");
  const std::size_t block_lines = lines_of(code2()).size();
  EXPECT_EQ(lines[input + block_lines], std::string(38, ' '));
  EXPECT_EQ(lines[input + block_lines + 1], std::string(8, ' ') + closing);
  EXPECT_EQ(lines.size(), host_lines.size() + block_lines + 1);
  EXPECT_TRUE(divisions_nest(page));

  EXPECT_NE(script.find("    toggleTesselOptions();\ntoggleDrovikOptions();\n    toggleLumaraOptions();\n"),
            std::string::npos);
  EXPECT_EQ(open_in_script(script).braces, 0);
  EXPECT_EQ(open_in_script(script).parens, 0);
  if (!node_runs()) GTEST_SKIP() << kNoNode;
  EXPECT_TRUE(node_accepts(script_path()));
}

TEST_F(InstallRunTest, SecondRunChangesNothing) {
  ASSERT_EQ(install(), "");
  const std::string page = read_bytes(page_path());
  const std::string script = read_bytes(script_path());
  EXPECT_EQ(install(),
            "Code already in file (found '<option value=\"Drovik\">'). Code not added.\n"
            "Code already in file (found 'id=\"drovik_style_container\"'). Code not added.\n"
            "Code already in file (found 'toggleDrovikOptions();'). Code not added.\n"
            "Code already in file (found 'function toggleDrovikOptions('). Code not added.\n");
  EXPECT_EQ(outcome_.page, FileOutcome::kAlreadyInstalled);
  EXPECT_EQ(outcome_.script, FileOutcome::kAlreadyInstalled);
  EXPECT_EQ(read_bytes(page_path()), page);
  EXPECT_EQ(read_bytes(script_path()), script);
}

TEST_F(InstallRunTest, HostPageWithCrLfComesBackWithThePlatformsLineEnds) {
  std::string crlf;
  for (char c : page_) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_bytes(page_path(), crlf);
  EXPECT_EQ(install(), "");
  EXPECT_EQ(read_bytes(page_path()), native_line_ends(expected_page()));
}

// What an install run with anchors or files missing must give.
struct PartialCase {
  const char* name;
  // The texts taken out of a file before the run ("" takes out the file).
  std::vector<std::pair<const char*, std::string>> removed;
  std::string output;  // what the run prints; "DIR/" stands for the folder and a separator
  bool option, controls, call, block;  // which texts the files hold afterwards
  FileOutcome page, script;
};

const std::string kOptionMissing =
    "Target line '<option value=\"Tremmel\">Tremmel</option> ' not found in file. Code not added.\n";
const std::string kInputMissing = "Target line '" + std::string(kLumaraInputAnchor) + "' not found in file. Code not added.\n";
const std::string kCallMissing = "Target line 'toggleTesselOptions();' not found in file. Code not added.\n";
const std::string kResetMissing = "Target line 'lumaraNumberInput.value = \"\";' not found in file. Code not added.\n";
// Taking out these texts takes out the anchors, one each.
const std::pair<const char*, std::string> kNoOptionAnchor = {"index.html", "</option> \n"};
const std::pair<const char*, std::string> kNoInputAnchor = {"index.html", " placeholder=\"Your lumara number\""};
const std::pair<const char*, std::string> kNoCallAnchor = {"scripts.js", "    toggleTesselOptions();\n"};
const std::pair<const char*, std::string> kNoResetAnchor = {"scripts.js",
                                                            "            lumaraNumberInput.value = \"\";\n"};

class InstallPartialTest : public InstallRunTest, public ::testing::WithParamInterface<PartialCase> {
 protected:
  // The case's output with DIR/ in the platform's words.
  std::string expected_output(const PartialCase& c) const {
    std::string output = c.output;
    const std::string dir = (dir_ / "").string();  // with the platform's separator at the end
    for (std::size_t at; (at = output.find("DIR/")) != std::string::npos;) output.replace(at, 4, dir);
    return output;
  }
};

// The page's steps run as they are, each where its anchor is; the script's
// block goes in only where the page holds the controls it works on, and
// the call only where the script defines the function it calls. Each file
// is written once with what could be made.
TEST_P(InstallPartialTest, MakesEachStepThatTheFilesCanCarry) {
  const PartialCase& c = GetParam();
  for (const auto& [file, text] : c.removed) {
    if (text.empty()) {
      fs::remove(dir_ / file);
      continue;
    }
    std::string edited = read_bytes(dir_ / file);
    replace_once(edited, text, "");
    write_bytes(dir_ / file, edited);
  }
  const bool had_page = fs::exists(page_path()), had_script = fs::exists(script_path());
  const std::string page_before = had_page ? read_bytes(page_path()) : "";
  const std::string script_before = had_script ? read_bytes(script_path()) : "";
  EXPECT_EQ(install(), expected_output(c));
  EXPECT_EQ(outcome_.page, c.page);
  EXPECT_EQ(outcome_.script, c.script);
  EXPECT_EQ(fs::exists(page_path()), had_page);
  EXPECT_EQ(fs::exists(script_path()), had_script);
  if (had_page) {
    EXPECT_EQ(read_bytes(page_path()), c.option || c.controls
                                           ? native_line_ends(patched_page(page_before, c.option, c.controls))
                                           : page_before);
  }
  if (had_script) {
    EXPECT_EQ(read_bytes(script_path()), c.call || c.block
                                             ? native_line_ends(patched_script(script_before, c.call, c.block))
                                             : script_before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, InstallPartialTest,
    ::testing::Values(
        PartialCase{"option_anchor", {kNoOptionAnchor}, kOptionMissing, false, true, true, true,
                    FileOutcome::kPartlyInstalled, FileOutcome::kInstalled},
        PartialCase{"input_anchor", {kNoInputAnchor}, kInputMissing + script_steps_left_out("DIR/"), true, false, false,
                    false, FileOutcome::kPartlyInstalled, FileOutcome::kNotInstalled},
        PartialCase{"call_anchor", {kNoCallAnchor}, kCallMissing, true, true, false, true, FileOutcome::kInstalled,
                    FileOutcome::kPartlyInstalled},
        PartialCase{"reset_anchor", {kNoResetAnchor}, call_left_out("DIR/") + kResetMissing, true, true,
                    false, false, FileOutcome::kInstalled, FileOutcome::kNotInstalled},
        PartialCase{"both_page_anchors", {kNoOptionAnchor, kNoInputAnchor},
                    kOptionMissing + kInputMissing + script_steps_left_out("DIR/"), false, false, false, false,
                    FileOutcome::kNotInstalled, FileOutcome::kNotInstalled},
        PartialCase{"both_script_anchors", {kNoCallAnchor, kNoResetAnchor},
                    call_left_out("DIR/") + kResetMissing, true, true, false, false, FileOutcome::kInstalled,
                    FileOutcome::kNotInstalled},
        PartialCase{"page_file", {{"index.html", ""}},
                    "An error occurred: cannot read 'DIR/index.html': No such file or directory\n"
                    "An error occurred: cannot read 'DIR/index.html': No such file or directory\n" +
                        script_steps_left_out("DIR/"),
                    false, false, false, false, FileOutcome::kNotInstalled, FileOutcome::kNotInstalled},
        PartialCase{"script_file", {{"scripts.js", ""}},
                    "An error occurred: cannot read 'DIR/scripts.js': No such file or directory\n"
                    "An error occurred: cannot read 'DIR/scripts.js': No such file or directory\n",
                    true, true, false, false, FileOutcome::kInstalled, FileOutcome::kNotInstalled}),
    [](const ::testing::TestParamInfo<PartialCase>& param_info) { return std::string(param_info.param.name); });

// A script that an earlier run patched keeps its parts when the page has
// lost its controls since: the block is there already, and so the call
// may go in.
TEST_F(InstallRunTest, AScriptThatHoldsTheBlockAlreadyGetsTheCall) {
  const std::string block_only = patched_script(script_, false, true);
  write_bytes(script_path(), block_only);
  std::string page = page_;
  replace_once(page, " placeholder=\"Your lumara number\"", "");
  write_bytes(page_path(), page);
  EXPECT_EQ(install(), kInputMissing + "Code already in file (found 'function toggleDrovikOptions('). Code not added.\n");
  EXPECT_EQ(outcome_.page, FileOutcome::kPartlyInstalled);
  EXPECT_EQ(outcome_.script, FileOutcome::kInstalled);
  EXPECT_EQ(read_bytes(script_path()), native_line_ends(patched_script(script_, true, true)));
}

#ifndef _WIN32
// The disk fills up at every point of an install run in turn: a tmpfs of
// 2 pages (the two files as they are, nothing free) up to one that holds
// everything.
TEST_F(InstallRunTest, DiskFullAtAnyPointLeavesEachFileWholeOrAsItWas) {
  const std::size_t page_size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  int complete = 0, one_file = 0, neither = 0;
  for (std::size_t pages = 2; pages <= 8; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    drovik::test::SmallDisk disk(pages * page_size);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    write_bytes(disk.path() / "index.html", page_);
    write_bytes(disk.path() / "scripts.js", script_);
    DiskTextFiles files;
    std::ostringstream out;
    const InstallOutcome outcome = run_install(disk.path(), files, out);
    expect_whole_files(disk.path(), outcome, out.str());
    (outcome.complete() ? complete : outcome.page == outcome.script ? neither : one_file)++;
  }
  EXPECT_GT(neither, 0);
  EXPECT_GT(complete, 0);
  std::cout << "tmpfs of 2 to 8 pages: both files installed " << complete << ", one " << one_file
            << ", neither " << neither << "\n";
}

// The same with a limit on file sizes, every 256 bytes from none at all to
// more than the patched page needs.
TEST_F(InstallRunTest, FileSizeLimitAtAnyPointLeavesEachFileWholeOrAsItWas) {
  for (std::size_t limit = 0; limit <= expected_page().size() + 128; limit += 256) {
    SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
    write_bytes(page_path(), page_);
    write_bytes(script_path(), script_);
    const auto child = drovik::test::run_with_file_size_limit(limit, [&](std::string& report) {
      DiskTextFiles files;
      std::ostringstream out;
      const InstallOutcome o = run_install(dir_, files, out);
      report = out.str();
      return (o.page == FileOutcome::kInstalled ? 1 : 0) | (o.script == FileOutcome::kInstalled ? 2 : 0);
    });
    ASSERT_GE(child.status, 0);
    ASSERT_LT(child.status, 4) << child.report;
    InstallOutcome outcome;
    if (child.status & 1) outcome.page = FileOutcome::kInstalled;
    if (child.status & 2) outcome.script = FileOutcome::kInstalled;
    expect_whole_files(dir_, outcome, child.report);
  }
}
#else
TEST(PosixOnly, InstallRun) {
  GTEST_SKIP() << "this file's tests of an install run on a disk that fills up (tmpfs) and under a file size "
                  "limit need POSIX";
}
#endif  // _WIN32

// The form's folder and files in the in-memory file system, joined as the
// install run joins them.
const fs::path kMemoryBase = fs::path("/b");
const fs::path kMemoryPage = kMemoryBase / "index.html";
const fs::path kMemoryScript = kMemoryBase / "scripts.js";

// The disk fills up right after the first write of each file: each file is
// written once, so both come out complete.
const std::string kMemoryHostPage =
    "<option value=\"Tremmel\">Tremmel</option> \n" + std::string(kLumaraInputAnchor) + "\n</div>\n";
const std::string kMemoryHostScript = "toggleTesselOptions();\nlumaraNumberInput.value = \"\";\n}\n});\n}\n";
const std::string kMemoryPatchedScript =
    "toggleTesselOptions();" + code3() + "lumaraNumberInput.value = \"\";\n}\n});\n}\n" + code4() + "}\n});\n}\n";

TEST(InstallRunMemory, DiskFullAfterOneWriteOfEachFileLeavesNoFileHalfInstalled) {
  MemoryTextFiles files;
  files.put(kMemoryPage, kMemoryHostPage);
  files.put(kMemoryScript, kMemoryHostScript);
  files.fail_writes(kMemoryPage, "No space left on device", 1);
  files.fail_writes(kMemoryScript, "No space left on device", 1);
  std::ostringstream out;
  const InstallOutcome outcome = run_install(kMemoryBase, files, out);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(files.get(kMemoryPage),
            native_line_ends("<option value=\"Tremmel\">Tremmel</option> " + code1() + std::string(kLumaraInputAnchor) +
                             "\n</div>\n" + code2() + "</div>\n"));
  EXPECT_EQ(files.get(kMemoryScript), native_line_ends(kMemoryPatchedScript));
}

// A page that cannot be written keeps the script as it was too: a script
// patched for controls that the page lacks would throw in the host's form.
TEST(InstallRunMemory, UnwritablePageIsReportedTwiceAndTheScriptIsLeftAsItWas) {
  MemoryTextFiles files;
  files.put(kMemoryPage, kMemoryHostPage);
  files.put(kMemoryScript, kMemoryHostScript);
  files.fail_writes(kMemoryPage, "Permission denied");
  std::ostringstream out;
  const InstallOutcome outcome = run_install(kMemoryBase, files, out);
  EXPECT_EQ(out.str(), "An error occurred: cannot write '" + kMemoryPage.string() + "': Permission denied\n"
                       "An error occurred: cannot write '" + kMemoryPage.string() + "': Permission denied\n" +
                           script_steps_left_out((kMemoryBase / "").string()));
  EXPECT_EQ(outcome.page, FileOutcome::kNotInstalled);
  EXPECT_EQ(outcome.script, FileOutcome::kNotInstalled);
  EXPECT_EQ(files.get(kMemoryPage), kMemoryHostPage);
  EXPECT_EQ(files.get(kMemoryScript), kMemoryHostScript);
  EXPECT_EQ(files.writes(kMemoryScript), 0);
}

TEST(InstallRunMemory, UnwritableScriptIsReportedTwiceAndThePageIsPatched) {
  MemoryTextFiles files;
  files.put(kMemoryPage, kMemoryHostPage);
  files.put(kMemoryScript, kMemoryHostScript);
  files.fail_writes(kMemoryScript, "Permission denied");
  std::ostringstream out;
  const InstallOutcome outcome = run_install(kMemoryBase, files, out);
  EXPECT_EQ(out.str(), "An error occurred: cannot write '" + kMemoryScript.string() + "': Permission denied\n"
                       "An error occurred: cannot write '" + kMemoryScript.string() + "': Permission denied\n");
  EXPECT_EQ(outcome.page, FileOutcome::kInstalled);
  EXPECT_EQ(outcome.script, FileOutcome::kNotInstalled);
  EXPECT_EQ(files.get(kMemoryPage),
            native_line_ends("<option value=\"Tremmel\">Tremmel</option> " + code1() + std::string(kLumaraInputAnchor) +
                             "\n</div>\n" + code2() + "</div>\n"));
  EXPECT_EQ(files.get(kMemoryScript), kMemoryHostScript);
}

// A page that already holds the controls carries the script even when it
// cannot be written now.
TEST(InstallRunMemory, AnUnwritablePageThatHoldsTheControlsStillCarriesTheScript) {
  MemoryTextFiles files;
  const std::string page = "<option value=\"Tremmel\">Tremmel</option> \n" + std::string(kLumaraInputAnchor) +
                           "\n</div>\n" + code2() + "</div>\n";
  files.put(kMemoryPage, page);
  files.put(kMemoryScript, kMemoryHostScript);
  files.fail_writes(kMemoryPage, "Permission denied");
  std::ostringstream out;
  const InstallOutcome outcome = run_install(kMemoryBase, files, out);
  EXPECT_EQ(out.str(), "An error occurred: cannot write '" + kMemoryPage.string() + "': Permission denied\n"
                       "Code already in file (found 'id=\"drovik_style_container\"'). Code not added.\n");
  EXPECT_EQ(outcome.page, FileOutcome::kPartlyInstalled);
  EXPECT_EQ(outcome.script, FileOutcome::kInstalled);
  EXPECT_EQ(files.get(kMemoryPage), page);
  EXPECT_EQ(files.get(kMemoryScript), native_line_ends(kMemoryPatchedScript));
}

TEST(InstallRunMemory, PageThatIsNotUtf8IsLeftAsItWas) {
  MemoryTextFiles files;
  const std::string page = "<option value=\"Tremmel\">Tremmel</option> \n\x93\n";
  files.put(kMemoryPage, page);
  files.put(kMemoryScript, kMemoryHostScript);
  std::ostringstream out;
  run_install(kMemoryBase, files, out);
  EXPECT_EQ(out.str(),
            "An error occurred: cannot decode '" + kMemoryPage.string() + "' as UTF-8: invalid byte at offset 42\n"
            "An error occurred: cannot decode '" + kMemoryPage.string() + "' as UTF-8: invalid byte at offset 42\n" +
                script_steps_left_out((kMemoryBase / "").string()));
  EXPECT_EQ(files.get(kMemoryPage), page);
  EXPECT_EQ(files.writes(kMemoryPage), 0);
  EXPECT_EQ(files.writes(kMemoryScript), 0);
}

// A host whose bundle folder is `bundle`, whatever value that is.
class BundleHost : public test::TestHost {
 public:
  explicit BundleHost(orbisk::Value bundle) : bundle_(std::move(bundle)) {}
  orbisk::Value bundle_dir() override { return bundle_; }

 private:
  orbisk::Value bundle_;
};

// The entry points read their arguments with the SDK's accessors. An
// insertion, which catches every error of its own, prints a wrong one as
// "An error occurred: ..." and returns normally; a deletion, which catches
// none, raises it as a type error. Either names the argument and touches
// nothing.
TEST(InstallerEntryPoints, WrongArgumentsAreReportedOrRaisedNamingTheArgument) {
  const fs::path dir = test::make_temp_dir("drovik-installer-args-");
  BundleHost host(dir.string());
  auto plugin = test::load_test_plugin("Add_strategy_Drovik", host);
  using orbisk::Value;
  struct Printed {
    const char* entry;
    Value args;
    const char* output;
  };
  const Printed printed[] = {
      {"add_code_after_line", {5, "x", "y"}, "An error occurred: file_path must be a text, not number 5\n"},
      {"add_code_after_two_lines", {"index.html", Value(), "y"},
       "An error occurred: code_to_add must be a text, not null\n"},
      {"add_code_after_three_lines", {"index.html", "x", Value::array()},
       "An error occurred: target_line must be a text, not array []\n"},
  };
  for (const Printed& c : printed) {
    SCOPED_TRACE(c.entry);
    ::testing::internal::CaptureStdout();
    Value result;
    EXPECT_NO_THROW(result = plugin->call(c.entry, c.args, Value::array()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output);
    EXPECT_TRUE(result.is_null());
  }
  struct Raised {
    const char* entry;
    Value args;
    const char* message;
  };
  const Raised raised[] = {
      {"delete_blocks_from_html_file", {"index.html", "marker"},
       "start_markers must be a list, not string \"marker\""},
      {"delete_blocks_from_js_file", {"scripts.js", Value::array({"a", 2})},
       "entry 1 of start_markers must be a text, not number 2"},
  };
  for (const Raised& c : raised) {
    SCOPED_TRACE(c.entry);
    EXPECT_THAT([&] { plugin->call(c.entry, c.args, Value::array()); },
                test::RaisesError(orbisk::ErrorKind::kType, c.message));
  }
  plugin.reset();
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);

  // A bundle folder that is not a text is no bundle folder: the installer
  // loads and works in its own folder, as with none.
  BundleHost odd(5);
  EXPECT_NO_THROW(test::load_test_plugin("Add_strategy_Drovik", odd));
}

}  // namespace
}  // namespace drovik::installer
