// Whole-file reads and the emptying of a file (orbisk/file_read.h,
// orbisk/file_write.h's empty_file): only a regular file, never blocking on
// a FIFO or reading a device without end, within a size bound.
#include "orbisk/file_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "orbisk/error.h"
#include "orbisk/file_write.h"
#include "support/expect_error.h"
#include "support/portable.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orbisk {
namespace {

using drovik::test::RaisesError;
namespace fs = std::filesystem;

void put_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` on another thread and fails, instead of hanging, when it has
// not ended within a few seconds; `unblock` then lets it go.
template <class Body, class Unblock>
void ends_without_blocking(Body body, Unblock unblock) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    unblock();
    done.get();
    FAIL() << "the call blocked";
  }
  done.get();
}

class FileReadTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = drovik::test::make_temp_dir("file-read-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileReadTest, ReadsTheBytesAsTheyAre) {
  const fs::path file = dir_ / "index.html";
  const std::string bytes = std::string("a\r\nb\rc\n\x1A" "d\0e", 10) + "\xE9";
  put_file(file, bytes);
  EXPECT_EQ(read_file(file), bytes);
  put_file(file, "");
  EXPECT_EQ(read_file(file), "");
}

// The platform's text: CR LF as LF and the ANSI code page as UTF-8 on
// Windows (where a Ctrl-Z does not end the text); the bytes elsewhere.
TEST_F(FileReadTest, PlatformTextReadsCrLfAsLfOnWindowsOnly) {
  const fs::path file = dir_ / "form_data.txt";
  put_file(file, "{\r\n\"a\": 1}\r\n\x1A.\r");
#ifdef _WIN32
  EXPECT_EQ(read_file(file, {.platform_text = true}), "{\n\"a\": 1}\n\x1A.\r");
#else
  EXPECT_EQ(read_file(file, {.platform_text = true}), "{\r\n\"a\": 1}\r\n\x1A.\r");
#endif
}

TEST_F(FileReadTest, AMissingFileGivesTheSystemsReasonAndThePath) {
  const fs::path missing = dir_ / "nothing.txt";
  EXPECT_THAT([&] { read_file(missing); },
              RaisesError(ErrorKind::kFile, "No such file or directory: '" + missing.string() + "'"));
  try {
    read_file(missing);
  } catch (const PathError& e) {
    EXPECT_EQ(e.reason(), "No such file or directory");
    EXPECT_EQ(e.path(), missing);
  }
}

TEST_F(FileReadTest, AFileBeyondTheBoundIsRefusedBeforeItIsRead) {
  const fs::path file = dir_ / "big.html";
  put_file(file, std::string(1001, 'x'));
  EXPECT_THAT([&] { read_file(file, {.max_bytes = 1000}); },
              RaisesError(ErrorKind::kFile,
                          "Larger than the 1000 bytes a file may have here: '" + file.string() + "'"));
  EXPECT_EQ(read_file(file, {.max_bytes = 1001}).size(), 1001u);
  EXPECT_EQ(kDefaultReadLimit, 64u << 20);
}

TEST_F(FileReadTest, ADirectoryIsRefused) {
  EXPECT_THAT([&] { read_file(dir_); },
              RaisesError(ErrorKind::kFile, "Not a regular file but a directory: '" + dir_.string() + "'"));
  EXPECT_THAT([&] { regular_file_size(dir_); },
              RaisesError(ErrorKind::kFile, "Not a regular file but a directory: '" + dir_.string() + "'"));
  EXPECT_THAT([&] { empty_file(dir_); },
              RaisesError(ErrorKind::kFile, "Not a regular file but a directory: '" + dir_.string() + "'"));
}

TEST_F(FileReadTest, EmptyingLeavesAnEmptyFileAndCreatesAMissingOne) {
  const fs::path file = dir_ / "form_data.txt";
  put_file(file, R"({"option_menu_drovik_style": "Drovik KEX Style"})");
  empty_file(file);
  EXPECT_EQ(bytes_of(file), "");
  const fs::path missing = dir_ / "new.txt";
  empty_file(missing);
  EXPECT_TRUE(fs::is_regular_file(missing));
  EXPECT_EQ(fs::file_size(missing), 0u);
}

#ifndef _WIN32

TEST_F(FileReadTest, ALinkToARegularFileIsRead) {
  const fs::path file = dir_ / "real.txt", link = dir_ / "link.txt";
  put_file(file, "through the link");
  fs::create_symlink(file, link);
  EXPECT_EQ(read_file(link), "through the link");
  EXPECT_EQ(regular_file_size(link), 16u);
  empty_file(link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(bytes_of(file), "");
}

// A FIFO would hold the open until a writer came and a device would never
// end: each is refused at once, by every read and by the emptying.
TEST_F(FileReadTest, AFifoOrADeviceIsRefusedWithoutBlocking) {
  const fs::path fifo = dir_ / "form_data.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero_link = dir_ / "zero.txt";
  fs::create_symlink("/dev/zero", zero_link);
  const std::string fifo_error = "Not a regular file but a FIFO: '" + fifo.string() + "'";
  ends_without_blocking(
      [&] {
        EXPECT_THAT([&] { read_file(fifo); }, RaisesError(ErrorKind::kFile, fifo_error));
        EXPECT_THAT([&] { regular_file_size(fifo); }, RaisesError(ErrorKind::kFile, fifo_error));
        EXPECT_THAT([&] { empty_file(fifo); }, RaisesError(ErrorKind::kFile, fifo_error));
        EXPECT_THAT([&] { read_file("/dev/zero"); },
                    RaisesError(ErrorKind::kFile, "Not a regular file but a character device: '/dev/zero'"));
        EXPECT_THAT([&] { read_file(zero_link); },
                    RaisesError(ErrorKind::kFile,
                                "Not a regular file but a character device: '" + zero_link.string() + "'"));
        EXPECT_THAT([&] { empty_file("/dev/null"); },
                    RaisesError(ErrorKind::kFile, "Not a regular file but a character device: '/dev/null'"));
      },
      [&] {
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      });
}

// With a reader holding the FIFO open, a non-blocking open for writing
// succeeds: the emptying still refuses it, and writes nothing into it.
TEST_F(FileReadTest, EmptyingRefusesAFifoThatHasAReader) {
  const fs::path fifo = dir_ / "form_data.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ends_without_blocking(
      [&] {
        EXPECT_THAT([&] { empty_file(fifo); },
                    RaisesError(ErrorKind::kFile, "Not a regular file but a FIFO: '" + fifo.string() + "'"));
      },
      [] {});
  ::close(reader);
}

// A file whose size the system does not know beforehand (it says 0) is
// held to the bound as it is read.
TEST_F(FileReadTest, AFileThatGrowsPastItsSizeIsHeldToTheBound) {
  const fs::path proc = "/proc/self/maps";
  if (!fs::exists(proc) || fs::file_size(proc) != 0) GTEST_SKIP() << "no /proc file of unknown size here";
  EXPECT_THAT([&] { read_file(proc, {.max_bytes = 16}); },
              RaisesError(ErrorKind::kFile, "Larger than the 16 bytes a file may have here: '/proc/self/maps'"));
}

#else

// Windows: a device name reaches the console or the bit bucket, not a file.
TEST_F(FileReadTest, ADeviceIsRefused) {
  EXPECT_THAT([] { read_file("NUL"); }, RaisesError(ErrorKind::kFile, "Not a regular file but a character device: 'NUL'"));
}

#endif  // _WIN32

}  // namespace
}  // namespace orbisk
