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
  kInstalled,         // it was written with all of its insertions
  kAlreadyInstalled,  // an earlier run had put all of them there; not written
  kNotInstalled,      // unreadable, an anchor missing, or not written: left as it was
};

// "installed", "already installed", "not installed".
const char* outcome_name(FileOutcome outcome);

struct InstallOutcome {
  FileOutcome page = FileOutcome::kNotInstalled;
  FileOutcome script = FileOutcome::kNotInstalled;
  // True when both files hold all of their insertions.
  bool complete() const {
    return page != FileOutcome::kNotInstalled && script != FileOutcome::kNotInstalled;
  }
};

// Makes the four insertions in order: the option line and the controls into
// the page, the wiring call and the script block into the script. Each step
// prints its own messages on `out` (see line_insertion.h) and the next step
// runs regardless. A step whose text is already in its file (a run before
// this one put it there) prints "Code already in file (found 'MARKER').
// Code not added." and leaves that file alone, so a second run changes
// nothing.
//
// Each file's insertions are made in memory and the file is written once,
// only when all of them are in place: a file comes out either as it was or
// complete, never with the call to the script's function but without the
// function. When a file cannot be written, or another insertion into it
// could not be made, every step that had inserted its text into that file
// prints "An error occurred: " and why. The messages of one file's steps
// are printed in step order once that file is done.
InstallOutcome run_install(const std::filesystem::path& base_dir, TextFiles& files,
                           std::ostream& out = std::cout);

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_INSTALL_RUN_H_
