// Where the reports of the reference host go, and how they are written so
// that a crash cannot leave half a record behind.
//
// DATA_DIR/history.jsonl    one run record per line (save_data)
// DATA_DIR/balances.jsonl   one saved list per line (save_balance)
// DATA_DIR/outbox/RUN.eml   the summary e-mail of a run (send_email)
// DATA_DIR/graphs/RUN.svg   the balance curve of a run (the live graph)
// RUN is the run's id, "20250307-101500-3fa2c1": the UTC start time and six
// random hex digits.
#ifndef ORBISK_SIM_REPORTS_RUN_FILES_H_
#define ORBISK_SIM_REPORTS_RUN_FILES_H_

#include <ctime>
#include <filesystem>
#include <string>

namespace orbisk_sim {

class RunFiles {
 public:
  explicit RunFiles(std::filesystem::path data_dir);

  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::string& run_id() const { return run_id_; }
  std::filesystem::path history() const { return data_dir_ / "history.jsonl"; }
  std::filesystem::path balances() const { return data_dir_ / "balances.jsonl"; }
  // The n-th file of this run in DATA_DIR/DIR: RUN.EXT for n = 1, then
  // RUN-2.EXT, RUN-3.EXT, ...
  std::filesystem::path numbered(const std::string& dir, const std::string& ext, int n) const;

 private:
  std::filesystem::path data_dir_;
  std::string run_id_;
};

// Appends `line` and a line end to `path` (orbisk::append_record): the file
// gains the whole line or nothing, a full disk included. Creates missing
// folders. Throws a file error naming the file and the reason.
void append_line(const std::filesystem::path& path, const std::string& line);

// Replaces `path` by `text` (orbisk::write_file_atomically): a reader sees
// the old file or the new one, never a part, and the file keeps its mode.
// `durable` flushes the new file to the disk first. Creates missing
// folders. Throws a file error naming the file and the reason.
void write_atomically(const std::filesystem::path& path, const std::string& text, bool durable = true);

// The current time in UTC, broken down.
std::tm utc_now();

// The current time in UTC, "2025-03-07T10:15:00Z".
std::string utc_timestamp();

// Today's local date as a run record gives it, "07/03/2025".
std::string local_date();

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_RUN_FILES_H_
