// Whole-file writes and appended records (orbisk/file_write.h): replaced
// whole or not at all, on a full disk, under parallel writers in other
// processes, through symbolic links, with the target's mode kept and no
// temporary left behind.
#include "orbisk/file_write.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbisk/error.h"
#include "support/expect_error.h"
#include "support/faults.h"
#include "support/portable.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace orbisk {
namespace {

using drovik::test::RaisesError;
using ::testing::AllOf;
using ::testing::Gt;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names in `dir`, sorted: a temporary left behind shows up here.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The message of the file error that `write` throws, or "" when none: for a
// child process, which reports in text what it met.
template <class F>
std::string file_error_of(F&& write) {
  try {
    write();
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kFile);
    return e.what();
  }
  return "";
}

class FileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = drovik::test::make_temp_dir("file-write-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileWriteTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  const fs::path target = dir_ / "index.html";
  write_file_atomically(target, "first, and longer\n");
  EXPECT_EQ(read_file(target), "first, and longer\n");
  write_file_atomically(target, "2nd\r\n");
  EXPECT_EQ(read_file(target), "2nd\r\n");
  write_file_atomically(target, "", {.durable = false});
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"index.html"});
}

// The real cause, named with the file: a folder in the target's place, a
// missing folder.
TEST_F(FileWriteTest, FailuresNameTheFileAndTheirCauseAndLeaveNothingBehind) {
  fs::create_directory(dir_ / "settings.json");
  put_file(dir_ / "settings.json" / "inside", "kept");
  const std::string folder = (dir_ / "settings.json").string(), missing = (dir_ / "no" / "f.txt").string();
  EXPECT_THAT([&] { write_file_atomically(folder, "x"); },
              RaisesError(ErrorKind::kFile, "cannot write '" + folder + "': Is a directory"));
#ifdef _WIN32  // the system's own words, which differ between versions
  EXPECT_THAT([&] { write_file_atomically(missing, "x"); },
              RaisesError(ErrorKind::kFile,
                          AllOf(StartsWith("cannot write '" + missing + "': "), SizeIs(Gt(missing.size() + 20)))));
#else
  EXPECT_THAT([&] { write_file_atomically(missing, "x"); },
              RaisesError(ErrorKind::kFile, "cannot write '" + missing + "': No such file or directory"));
#endif
  EXPECT_EQ(read_file(dir_ / "settings.json" / "inside"), "kept");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"settings.json"});
}

TEST_F(FileWriteTest, AppendsWholeLinesAndEndsALineCutShortFirst) {
  const fs::path history = dir_ / "history.jsonl";
  append_record(history, R"({"run":1})");
  append_record(history, R"({"run":2})");
  EXPECT_EQ(read_file(history), "{\"run\":1}\n{\"run\":2}\n");
  put_file(history, "{\"run\":1}\n{\"ru");
  append_record(history, R"({"run":3})");
  EXPECT_EQ(read_file(history), "{\"run\":1}\n{\"ru\n{\"run\":3}\n");
}

#ifndef _WIN32  // modes, owners, links, processes and full disks as POSIX has them

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(FileWriteTest, KeepsTheTargetsModeAndANewFileGetsTheUmasksMode) {
  const fs::path target = dir_ / "form_data.txt";
  for (mode_t mode : {0600, 0640, 0755, 0444, 0750}) {
    SCOPED_TRACE(mode);
    put_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    write_file_atomically(target, "new");
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), mode);
  }
  const mode_t old_mask = ::umask(027);
  write_file_atomically(dir_ / "fresh.txt", "x");
  ::umask(old_mask);
  EXPECT_EQ(mode_of(dir_ / "fresh.txt"), 0640u);
}

TEST_F(FileWriteTest, KeepsTheTargetsOwnerAndGroupWhereTheProcessMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const fs::path target = dir_ / "scripts.js";
  put_file(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 4242, 4343), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  write_file_atomically(target, "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link -> what it points to, made in order
  std::string written;                                     // the link that is written
  std::string file;                                        // the file that gets the bytes
};

class FileWriteLinkTest : public FileWriteTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(FileWriteLinkTest, WritesThroughToTheFileAndTheLinkStaysALink) {
  const LinkCase& c = GetParam();
  fs::create_directory(dir_ / "real");
  put_file(dir_ / "real" / "index.html", "old");
  for (const auto& [link, to] : c.links) fs::create_symlink(to, dir_ / link);
  write_file_atomically(dir_ / c.written, "new");
  EXPECT_EQ(read_file(dir_ / c.file), "new");
  for (const auto& [link, to] : c.links) {
    EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
    EXPECT_EQ(fs::read_symlink(dir_ / link), fs::path(to)) << link;
  }
  for (const std::string& name : names_in(dir_ / "real")) EXPECT_NE(name.front(), '.') << "left behind: " << name;
  EXPECT_EQ(write_target(dir_ / c.written), dir_ / c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Links, FileWriteLinkTest,
    ::testing::Values(LinkCase{"relative", {{"page", "real/index.html"}}, "page", "real/index.html"},
                      LinkCase{"chain", {{"a", "real/index.html"}, {"b", "a"}}, "b", "real/index.html"},
                      LinkCase{"into_a_linked_folder", {{"linked", "real"}}, "linked/index.html", "linked/index.html"},
                      LinkCase{"dangling", {{"page", "real/new.html"}}, "page", "real/new.html"}),
    [](const ::testing::TestParamInfo<LinkCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(FileWriteTest, ALoopOfLinksIsReported) {
  fs::create_symlink("b", dir_ / "a");
  fs::create_symlink("a", dir_ / "b");
  const std::string a = (dir_ / "a").string();
  EXPECT_THAT([&] { write_file_atomically(a, "x"); },
              RaisesError(ErrorKind::kFile, "cannot write '" + a + "': Too many levels of symbolic links"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "a"));
}

// A full disk for real: the new content does not fit beside the old one.
TEST(FileWriteFullDisk, LeavesTheTargetAsItWasAndNoTemporary) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  drovik::test::SmallDisk disk(4 * page);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path target = disk.path() / "index.html";
  const std::string old(2 * page, 'o');
  put_file(target, old);
  EXPECT_THAT([&] { write_file_atomically(target, std::string(3 * page, 'n')); },
              RaisesError(ErrorKind::kFile, "cannot write '" + target.string() + "': No space left on device"));
  EXPECT_EQ(read_file(target), old);
  EXPECT_EQ(names_in(disk.path()), std::vector<std::string>{"index.html"});
  write_file_atomically(target, std::string(page, 'n'));  // what fits still goes
  EXPECT_EQ(read_file(target), std::string(page, 'n'));
}

TEST(FileWriteFullDisk, TheFoldersProbeFailsAndLeavesNothingBehind) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  drovik::test::SmallDisk disk(2 * page);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  check_folder_writable(disk.path());
  EXPECT_THAT(names_in(disk.path()), SizeIs(0));
  put_file(disk.path() / "filler", std::string(4 * page, 'x'));
  EXPECT_THAT([&] { check_folder_writable(disk.path()); },
              RaisesError(ErrorKind::kFile, "cannot write into '" + disk.path().string() + "': No space left on device"));
  EXPECT_EQ(names_in(disk.path()), std::vector<std::string>{"filler"});
}

TEST(FileWriteFullDisk, AnAppendThatDoesNotFitIsRolledBack) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  drovik::test::SmallDisk disk(2 * page);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path history = disk.path() / "history.jsonl";
  append_record(history, "{\"run\":1}");
  const std::string before = read_file(history);
  EXPECT_THAT([&] { append_record(history, std::string(3 * page, 'x')); },
              RaisesError(ErrorKind::kFile, "cannot append to '" + history.string() + "': No space left on device"));
  EXPECT_EQ(read_file(history), before);
  append_record(history, "{\"run\":2}");
  EXPECT_EQ(read_file(history), "{\"run\":1}\n{\"run\":2}\n");
}

// The same faults without root: files in a child process may not grow
// beyond 1000 bytes.
TEST_F(FileWriteTest, AFileSizeLimitFailsTheWriteAndTheAppendCleanly) {
  const fs::path target = dir_ / "scripts.js", history = dir_ / "balances.jsonl";
  put_file(target, "old");
  put_file(history, "[1]\n[2]\n");
  const auto child = drovik::test::run_with_file_size_limit(1000, [&](std::string& report) {
    report += file_error_of([&] { write_file_atomically(target, std::string(5000, 'n')); }) + "\n";
    report += file_error_of([&] { append_record(history, std::string(5000, '3')); }) + "\n";
    append_record(history, "[4]");
    return 0;
  });
  EXPECT_EQ(child.status, 0) << child.report;
  EXPECT_EQ(child.report, "cannot write '" + target.string() + "': File too large\ncannot append to '" +
                              history.string() + "': File too large\n");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(read_file(history), "[1]\n[2]\n[4]\n");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"balances.jsonl", "scripts.js"}));
}

// What writer `w` puts down in its round `r`: a header that says how long
// the rest is, so that a reader can tell a whole content from a mix.
std::string content_of(int w, int r) {
  const std::size_t length = 1 + static_cast<std::size_t>((w * 7919 + r * 104729) % 40000);
  return std::to_string(w) + " " + std::to_string(r) + " " + std::to_string(length) + "\n" +
         std::string(length, static_cast<char>('a' + w));
}

bool is_whole_content(const std::string& text) {
  std::istringstream header(text.substr(0, text.find('\n')));
  int w = -1, r = -1;
  header >> w >> r;
  return w >= 0 && r >= 0 && text == content_of(w, r);
}

// A writer killed before its rename leaves its temporary; the next write of
// the same target removes it once its writer is gone, and keeps a live
// writer's, another target's and any other file.
TEST_F(FileWriteTest, TheNextWriteRemovesTheTemporariesOfWritersThatAreGone) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // its pid no longer runs
  const std::string gone = std::to_string(child), live = std::to_string(::getppid());
  const std::vector<std::string> kept = {".other.html.tmp-" + gone + "-0123456789abcdef",
                                         ".page.html.tmp-" + live + "-0123456789abcdef", ".page.html.tmp-notes"};
  for (const std::string& name : kept) put_file(dir_ / name, "x");
  put_file(dir_ / (".page.html.tmp-" + gone + "-0123456789abcdef"), "half a page");
  const fs::path old_one = dir_ / (".page.html.tmp-" + live + "-fedcba9876543210");
  put_file(old_one, "a page of two hours ago");
  fs::last_write_time(old_one, fs::file_time_type::clock::now() - std::chrono::hours(2));

  write_file_atomically(dir_ / "page.html", "<html>");
  std::vector<std::string> expected = kept;
  expected.push_back("page.html");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir_), expected);
}

// Four processes replace one file 60 times each while a fifth reads it: no
// write fails, every read finds one whole content, nothing is left behind.
TEST_F(FileWriteTest, WritersInParallelProcessesNeverCollide) {
  const fs::path target = dir_ / "chart.svg";
  write_file_atomically(target, content_of(0, 0));
  constexpr int kWriters = 4, kRounds = 60;
  const int failed = drovik::test::run_in_processes(kWriters + 1, [&](int i) {
    if (i == kWriters) {  // the reader
      for (int n = 0; n < 2000; ++n)
        if (!is_whole_content(read_file(target))) return 1;
      return 0;
    }
    for (int r = 1; r <= kRounds; ++r) write_file_atomically(target, content_of(i, r), {.durable = r % 10 == 0});
    return 0;
  });
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(is_whole_content(read_file(target)));
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"chart.svg"});
}

// Four processes append 60 records each, up to 20 kB long, to one file.
TEST_F(FileWriteTest, AppendersInParallelProcessesAddWholeLines) {
  const fs::path history = dir_ / "history.jsonl";
  constexpr int kAppenders = 4, kRecords = 60;
  const int failed = drovik::test::run_in_processes(kAppenders, [&](int i) {
    for (int r = 0; r < kRecords; ++r) {
      std::string line = content_of(i, r);
      std::replace(line.begin(), line.end(), '\n', ' ');
      append_record(history, line.substr(0, 20000));
    }
    return 0;
  });
  EXPECT_EQ(failed, 0);
  std::istringstream lines(read_file(history));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::istringstream header(line);
    int w = -1, r = -1;
    header >> w >> r;
    std::string expected = content_of(w, r);
    std::replace(expected.begin(), expected.end(), '\n', ' ');
    ASSERT_EQ(line, expected.substr(0, 20000)) << "line " << count;
  }
  EXPECT_EQ(count, kAppenders * kRecords);
}

#else
TEST(PosixOnly, FileWrite) {
  GTEST_SKIP() << "this file's tests of file modes and owners, symbolic links, parallel processes (fork), "
                  "full disks (tmpfs) and file size limits need POSIX";
}
#endif  // _WIN32

}  // namespace
}  // namespace orbisk
