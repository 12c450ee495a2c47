// The install run: the four insertions that add the strategy to the host's
// settings form (its page index.html and its script scripts.js).
#ifndef DROVIK_INSTALLER_INSTALL_RUN_H_
#define DROVIK_INSTALLER_INSTALL_RUN_H_

#include <filesystem>
#include <iostream>
#include <optional>

#include "text_files.h"

namespace drovik::installer {

// Returns the folder that holds the host's form files: the bundle folder
// when the host runs from a packaged bundle that reports one, else the
// absolute folder of the installer's own file.
std::filesystem::path base_path(const std::optional<std::filesystem::path>& bundle_dir,
                                const std::filesystem::path& installer_file);

// `base_dir` joined with "index.html" and with "scripts.js".
std::filesystem::path file_path_html(const std::filesystem::path& base_dir);
std::filesystem::path file_path_js(const std::filesystem::path& base_dir);

// How one of the two files came out of an install run.
enum class FileOutcome {
  kInstalled,         // it was written and now holds all of its insertions
  kAlreadyInstalled,  // an earlier run had put all of them there; not written
  kPartlyInstalled,   // it holds some of its insertions, not all (an anchor missing, a step left out)
  kNotInstalled,      // it holds none of them: unreadable, no anchor found, or not written
};

// "installed", "already installed", "partly installed", "not installed".
const char* outcome_name(FileOutcome outcome);

// True when the file holds all of its insertions.
inline bool holds_all(FileOutcome outcome) {
  return outcome == FileOutcome::kInstalled || outcome == FileOutcome::kAlreadyInstalled;
}

struct InstallOutcome {
  FileOutcome page = FileOutcome::kNotInstalled;
  FileOutcome script = FileOutcome::kNotInstalled;
  // True when both files hold all of their insertions.
  bool complete() const { return holds_all(page) && holds_all(script); }
};

// Makes the four insertions in order: the option line and the controls into
// the page, the wiring call and the script block into the script. Each step
// prints its own messages on `out` (see line_insertion.h) and the next step
// runs regardless. A step whose text is already in its file (a run before
// this one put it there) prints "Code already in file (found 'MARKER').
// Code not added." and leaves its text alone, so a second run changes
// nothing.
//
// The script's parts go in only where the page can carry them, since a
// script that reaches for controls the page lacks throws in the host's form
// on load and on every change of strategy: the script block only when the
// page holds the strategy's controls once its own steps are done (now or
// from an earlier run), and the call of toggleDrovikOptions only when the
// script holds that function. A step left out for this reason prints one
// line, "An error occurred: " and the part that is missing.
//
// Each file's insertions are made in memory and the file is written once,
// whole, with those that could be made. When a file cannot be written,
// every step that had inserted its text into it prints "An error occurred:
// " and why. The messages of one file's steps are printed in step order
// once that file is done; the page is done before the script.
InstallOutcome run_install(const std::filesystem::path& base_dir, TextFiles& files,
                           std::ostream& out = std::cout);

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_INSTALL_RUN_H_
