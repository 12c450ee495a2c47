// Writing files so that a crash, a full disk or a second writer never
// leaves a part of one behind. Every file the project writes whole, and
// every record it appends, goes through here, on Linux and on Windows.
//
//   orbisk::write_file_atomically(dir / "index.html", page);
//   orbisk::append_record(data_dir / "history.jsonl", R"({"run":"..."})");
//
// Failures are thrown as orbisk::Error of kind file, with a message that
// names the file as the caller gave it and the system's reason:
//   "cannot write 'out/index.html': No space left on device"
//   "cannot append to 'data/history.jsonl': File too large"
#ifndef ORBISK_FILE_WRITE_H_
#define ORBISK_FILE_WRITE_H_

#include <filesystem>
#include <string_view>

namespace orbisk {

struct WriteOptions {
  // Flushes the new content to the disk before it takes the target's
  // place, so that not even a crash of the machine can leave an empty
  // file. A file redrawn many times a second (a live graph) may skip it:
  // it is still replaced whole.
  bool durable = true;
};

// Replaces the whole content of the file at `path` by `bytes`.
//
// The bytes go to a new temporary file with a unique name in the target's
// folder (".NAME.tmp-..."), which is flushed and then renamed over the
// target, so that a reader, a crash or a second writer of the same target
// sees the old content or the new one, never a mix. On every failure the
// temporary is removed and the target is left exactly as it was.
//
// An existing target keeps its mode and, where the process may set them,
// its owner and group; a new one gets the mode that the umask leaves of
// 0666. When `path` is a symbolic link (or a chain of them), the file it
// leads to is replaced and the link stays a link.
//
// REQUIRES: the target's folder exists. The bytes are written as they are:
// no line-end translation.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                           WriteOptions options = {});

// Appends `line` and a line end ("\n") to the file at `path`, creating the
// file when there is none, and flushes it to the disk.
//
// The file gains the whole line or nothing: a write that falls short (a
// full disk) is rolled back to the file's previous length before the error
// is thrown, so that a reader still finds only whole lines. Appenders in
// other processes wait for each other. A last line left without its line
// end (by a crash of an older writer) is ended first, so that the new
// record stays a line of its own.
//
// REQUIRES: `line` holds no line end; the file's folder exists.
void append_record(const std::filesystem::path& path, std::string_view line);

// Empties the regular file at `path` (creating it, empty, when there is
// none), as a reader that takes over what the file held does.
//
// The open never blocks, so that a FIFO put in the file's place cannot
// hold the caller, and only a regular file (or a link to one) is emptied.
// Throws orbisk::PathError (file_read.h), "Not a regular file but a FIFO:
// 'PATH'" or the system's reason and the path, and then leaves the file as
// it was.
void empty_file(const std::filesystem::path& path);

// Checks that files can be written into the folder `dir`, by writing one:
// a few bytes go into a new file of a unique name there (".NAME.tmp-...",
// as a temporary of write_file_atomically), created exclusively so that no
// link or FIFO planted in the folder is followed or opened; the file is
// flushed and removed again on every path, a full disk included.
// Throws orbisk::Error (file) "cannot write into 'DIR': REASON".
void check_folder_writable(const std::filesystem::path& dir);

// Returns the file that a write of `path` replaces: `path` itself, or for
// a symbolic link the file at the end of its chain of links (which need not
// exist yet). Throws orbisk::Error (file) for a chain of more than 40 links.
std::filesystem::path write_target(const std::filesystem::path& path);

}  // namespace orbisk

#endif  // ORBISK_FILE_WRITE_H_
