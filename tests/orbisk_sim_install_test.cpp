// orbisk-sim install, end to end: the installer plug-in loaded with a copy
// of the host's form as its bundle folder.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/run_command.h"

namespace drovik::testing {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that line ends compare as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test patches its own copy of the form, so the source tree stays as it is and no test sees
// another's changes.
class OrbiskSimInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep test processes running at the same time out
    // of each other's folders.
    dir_ = fs::temp_directory_path() / ("drovik-install-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run that had the same process id must go first, because fs::copy
    // throws when a file it would create already exists.
    fs::remove_all(dir_);
    fs::copy(fs::path(ORBISK_TEST_SOURCE_DIR) / "host_sim" / "form", dir_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(OrbiskSimInstall, PatchesBothFilesOnceAndASecondRunChangesNothing) {
  const std::string html0 = slurp(dir_ / "index.html"), js0 = slurp(dir_ / "scripts.js");
  CommandResult first = run_sim({"install", dir_.string()});
  // An ASSERT, since the comparisons below mean nothing if the install itself failed.
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string html1 = slurp(dir_ / "index.html"), js1 = slurp(dir_ / "scripts.js");
  EXPECT_NE(html1, html0);
  EXPECT_NE(js1, js0);
  EXPECT_NE(html1.find("<option value=\"Drovik\">KEX Drovik</option>"), std::string::npos);
  EXPECT_NE(js1.find("toggleDrovikOptions();"), std::string::npos);
  EXPECT_NE(first.out.find("index.html: patched"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("not found"), std::string::npos) << first.out;

  CommandResult second = run_sim({"install", dir_.string()});
  ASSERT_EQ(second.status, 0) << second.err;
  // The second run is measured against the once-patched text, not the original: inserting the same
  // option or call again would make the files differ from html1 and js1.
  EXPECT_EQ(slurp(dir_ / "index.html"), html1);
  EXPECT_EQ(slurp(dir_ / "scripts.js"), js1);
  EXPECT_NE(second.out.find("index.html: unchanged"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("scripts.js: unchanged"), std::string::npos) << second.out;
}

// The missing script is reported on stdout and the status stays 0. The page must still get its
// patch, and the installer must not create a scripts.js of its own.
TEST_F(OrbiskSimInstall, MissingFormScriptIsReportedAndThePageStillPatched) {
  fs::remove(dir_ / "scripts.js");
  CommandResult r = run_sim({"install", dir_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("An error occurred: "), std::string::npos) << r.out;
  EXPECT_NE(slurp(dir_ / "index.html").find("drovik_style_container"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "scripts.js"));
}

TEST_F(OrbiskSimInstall, NamedValuesAreReadableThroughCall) {
  CommandResult r = run_sim({"--bundle", dir_.string(), "call", "--plugin", "Add_strategy_Drovik", "file_path_js"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The answer is printed as JSON, so the path is looked for with its quotes, which also proves
  // that nothing precedes or follows it inside the text.
  EXPECT_NE(r.out.find("\"" + (dir_ / "scripts.js").string() + "\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace drovik::testing
