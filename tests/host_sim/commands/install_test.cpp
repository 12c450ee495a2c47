// orbisk-sim install, end to end: the installer plug-in loaded with a copy
// of the host's form as its bundle folder.
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "orbisk/value.h"
#include "support/portable.h"
#include "support/run_command.h"
#include "support/sanitized.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class OrbiskSimInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir(std::string("drovik-install-") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-");
    fs::copy(fs::path(ORBISK_TEST_SOURCE_DIR) / "host_sim" / "form", dir_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(OrbiskSimInstall, PatchesBothFilesOnceAndASecondRunChangesNothing) {
  const std::string html0 = slurp(dir_ / "index.html"), js0 = slurp(dir_ / "scripts.js");
  CommandResult first = run_sim({"install", dir_.string()});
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
  EXPECT_EQ(slurp(dir_ / "index.html"), html1);
  EXPECT_EQ(slurp(dir_ / "scripts.js"), js1);
  EXPECT_NE(second.out.find("index.html: unchanged"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("scripts.js: unchanged"), std::string::npos) << second.out;
}

// A file that is not installed gives exit status 1; the other is still
// installed, and the installer's messages are printed as they are.
TEST_F(OrbiskSimInstall, AFileNotInstalledIsReportedWithStatusOne) {
  fs::remove(dir_ / "scripts.js");
  CommandResult r = run_sim({"install", dir_.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  // The installer's own line goes to standard error, the host's report to standard output.
  EXPECT_NE(r.err.find("An error occurred: cannot read '" + (dir_ / "scripts.js").string() +
                       "': No such file or directory\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("scripts.js: not readable, not installed"), std::string::npos) << r.out;
  EXPECT_NE(slurp(dir_ / "index.html").find("drovik_style_container"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "scripts.js"));

  std::ofstream(dir_ / "scripts.js", std::ios::binary) << "toggleTesselOptions();\n";  // no second anchor
  r = run_sim({"install", dir_.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("index.html: unchanged (already installed)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scripts.js: not installed, unchanged"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(dir_ / "scripts.js"), "toggleTesselOptions();\n");
}

// A page with only one of its anchors gets that step's insertion; the
// script, whose parts need the controls the page lacks, is left as it was.
TEST_F(OrbiskSimInstall, APartlyInstalledPageIsReportedWithStatusOne) {
  std::string page = slurp(dir_ / "index.html");
  const std::string input_attribute = " placeholder=\"Your lumara number\"";
  page.erase(page.find(input_attribute), input_attribute.size());
  std::ofstream(dir_ / "index.html", std::ios::binary) << page;
  const std::string js0 = slurp(dir_ / "scripts.js");
  CommandResult r = run_sim({"install", dir_.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("index\\.html: partly installed, [0-9]+ -> [0-9]+ lines\n"))) << r.out;
  EXPECT_NE(r.out.find("scripts.js: not installed, unchanged"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("An error occurred: the strategy's script is not added to "), std::string::npos) << r.err;
  EXPECT_EQ(slurp(dir_ / "scripts.js"), js0);
}

// The line counts of the report are the lines as the installer reads them,
// whatever ends them: LF, CR LF or a lone CR.
TEST_F(OrbiskSimInstall, ReportsTheLinesOfAFileWithAnyLineEnds) {
  const std::string page = slurp(dir_ / "index.html"), script = slurp(dir_ / "scripts.js");
  const std::string page_lines = std::to_string(std::count(page.begin(), page.end(), '\n'));
  CommandResult with_lf = run_sim({"install", dir_.string()});
  ASSERT_EQ(with_lf.status, 0) << with_lf.err;
  EXPECT_TRUE(std::regex_search(with_lf.out, std::regex("index\\.html: patched, " + page_lines + " -> [0-9]+ lines\n")))
      << with_lf.out;
  for (const std::string line_end : {"\r", "\r\n"}) {
    SCOPED_TRACE(line_end == "\r" ? "lone CR" : "CR LF");
    std::ofstream(dir_ / "index.html", std::ios::binary) << std::regex_replace(page, std::regex("\n"), line_end);
    std::ofstream(dir_ / "scripts.js", std::ios::binary) << std::regex_replace(script, std::regex("\n"), line_end);
    CommandResult r = run_sim({"install", dir_.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, with_lf.out);
  }
}

TEST_F(OrbiskSimInstall, TheOutcomeOfTheLoadIsReadableThroughCall) {
  CommandResult r = run_sim({"--bundle", dir_.string(), "call", "--plugin", "Add_strategy_Drovik", "install_outcome"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\n{\"index.html\":\"installed\",\"scripts.js\":\"installed\"}\n") ||
              r.out == "{\"index.html\":\"installed\",\"scripts.js\":\"installed\"}\n")
      << r.out;
  r = run_sim({"--bundle", dir_.string(), "call", "--plugin", "Add_strategy_Drovik", "install_outcome"});
  EXPECT_TRUE(r.out.ends_with("{\"index.html\":\"already installed\",\"scripts.js\":\"already installed\"}\n"))
      << r.out;
}

TEST_F(OrbiskSimInstall, NamedValuesAreReadableThroughCall) {
  CommandResult r = run_sim({"--bundle", dir_.string(), "call", "--plugin", "Add_strategy_Drovik", "file_path_js"});
  ASSERT_EQ(r.status, 0) << r.err;
  // As a JSON text: on Windows its backslashes come doubled.
  const std::string path = orbisk::to_json_text(orbisk::Value((dir_ / "scripts.js").string()));
  EXPECT_NE(r.out.find(path), std::string::npos) << r.out;
}

// Starts `orbisk-sim install DIR` with its output thrown away and kills it
// with SIGKILL (on Windows TerminateProcess, which as unconditionally gives
// it no chance to clean up) after `delay`. Returns true when it had exited
// by itself.
#ifdef _WIN32
bool install_killed_after(const fs::path& dir, const fs::path& data_dir, std::chrono::microseconds delay) {
  // run_command_until ends the program once its output holds the text given
  // or the time is up; a NUL never shows in it.
  const StoppedResult r = run_command_until(ORBISK_TEST_SIM, {"--data-dir", data_dir.string(), "install", dir.string()},
                                            {}, std::string(1, '\0'), std::chrono::duration<double>(delay).count());
  return !r.stopped;
}
#else
bool install_killed_after(const fs::path& dir, const fs::path& data_dir, std::chrono::microseconds delay) {
  const std::string sim = ORBISK_TEST_SIM, data = data_dir.string(), folder = dir.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::execl(sim.c_str(), sim.c_str(), "--data-dir", data.c_str(), "install", folder.c_str(), nullptr);
    ::_exit(127);
  }
  std::this_thread::sleep_for(delay);
  const bool exited = ::waitpid(pid, nullptr, WNOHANG) == pid;
  if (exited) return true;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}
#endif  // _WIN32

// kill -9 at random moments of an install: each file comes out either as it
// was or with all of its insertions, the script never without the page, and
// the next install completes the job.
TEST_F(OrbiskSimInstall, KilledAtAnyMomentLeavesEachFileWholeAndTheNextRunCompletes) {
  const fs::path pristine = dir_.string() + "-pristine", data = dir_.string() + "-data";
  fs::copy(dir_, pristine, fs::copy_options::recursive);
  const std::string html0 = slurp(dir_ / "index.html"), js0 = slurp(dir_ / "scripts.js");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run_sim({"--data-dir", data.string(), "install", dir_.string()}).status, 0);
  const auto one_run = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const std::string html1 = slurp(dir_ / "index.html"), js1 = slurp(dir_ / "scripts.js");

  std::mt19937 gen(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, one_run.count() * 3 / 2);
  int killed = 0, page_only = 0, script_only = 0, both = 0, neither = 0, temporaries = 0;
  // Under the sanitizers a run is some ten times slower: fewer rounds, the same kills.
  const int kRounds = kUnderSanitizer ? 30 : 100;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove_all(dir_);
    fs::copy(pristine, dir_, fs::copy_options::recursive);
    if (!install_killed_after(dir_, data, std::chrono::microseconds(delay(gen)))) ++killed;
    const std::string html = slurp(dir_ / "index.html"), js = slurp(dir_ / "scripts.js");
    ASSERT_TRUE(html == html0 || html == html1) << "round " << round << ": index.html is half installed";
    ASSERT_TRUE(js == js0 || js == js1) << "round " << round << ": scripts.js is half installed";
    (html == html1 ? (js == js1 ? both : page_only) : (js == js1 ? script_only : neither))++;
    ASSERT_EQ(script_only, 0) << "round " << round << ": the script is patched but the page is not";
    for (const auto& entry : fs::directory_iterator(dir_)) temporaries += entry.path().filename().string()[0] == '.';
    CommandResult again = run_sim({"--data-dir", data.string(), "install", dir_.string()});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    ASSERT_EQ(slurp(dir_ / "index.html"), html1);
    ASSERT_EQ(slurp(dir_ / "scripts.js"), js1);
    // The killed writer is gone, so the next install removed its temporary.
    for (const auto& entry : fs::directory_iterator(dir_))
      ASSERT_NE(entry.path().filename().string()[0], '.') << "round " << round << ": " << entry.path() << " is left";
  }
  std::cout << "one install " << one_run.count() << " us; " << killed << " of " << kRounds
            << " runs killed; afterwards neither file " << neither << ", the page only " << page_only
            << ", the script only " << script_only << ", both " << both << "; temporaries left " << temporaries
            << "\n";
  fs::remove_all(pristine);
  fs::remove_all(data);
}

#ifndef _WIN32
// Linux paths are bytes and the plug-ins take UTF-8 text: a folder named in
// another encoding is refused before anything is loaded, saying so, and not
// reported missing under a name that is not the user's.
TEST_F(OrbiskSimInstall, AFolderWhoseNameIsNotUtf8IsRefusedSayingWhy) {
  const fs::path latin1 = dir_.parent_path() / (dir_.filename().string() + "-caf\xe9");
  fs::create_directory(latin1);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"install", latin1.string()},
        std::vector<std::string>{"--bundle", latin1.string(), "call", "--plugin", "Add_strategy_Drovik", "install_outcome"}}) {
    CommandResult r = run_sim(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("is not UTF-8 text (byte 0xE9 at offset"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
  }
  fs::remove_all(latin1);
}

// A form page that is a FIFO, or a script that is a link to a device, is
// refused at once by the host's and the installer's reads alike; the other
// file is still installed.
TEST_F(OrbiskSimInstall, AFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
  const fs::path html = dir_ / "index.html", js = dir_ / "scripts.js";
  fs::remove(html);
  ASSERT_EQ(::mkfifo(html.c_str(), 0600), 0);
  StoppedResult r = run_command_until(ORBISK_TEST_SIM, {"install", dir_.string()}, {}, std::string(1, '\0'), 20);
  ASSERT_FALSE(r.stopped) << "install blocked on a FIFO";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("An error occurred: cannot read '" + html.string() + "': Not a regular file but a FIFO\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("index.html: not readable, not installed"), std::string::npos) << r.out;

  fs::remove(html);
  fs::copy_file(fs::path(ORBISK_TEST_SOURCE_DIR) / "host_sim" / "form" / "index.html", html);
  fs::remove(js);
  fs::create_symlink("/dev/zero", js);
  r = run_command_until(ORBISK_TEST_SIM, {"install", dir_.string()}, {}, std::string(1, '\0'), 20);
  ASSERT_FALSE(r.stopped) << "install read a device without end";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("An error occurred: cannot read '" + js.string() + "': Not a regular file but a character "
                       "device\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("scripts.js: not readable, not installed"), std::string::npos) << r.out;
  EXPECT_NE(slurp(html).find("drovik_style_container"), std::string::npos);
}
#endif  // _WIN32

}  // namespace
}  // namespace drovik::test
