#include "install_run.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form_payloads.h"
#include "line_insertion.h"
#include "text_lines.h"

namespace drovik::installer {
namespace {

// One insertion of the run, with a text that only an earlier run can have
// left in the file.
struct InstallStep {
  Placement placement;
  const std::string& (*code)();
  std::string_view anchor;
  std::string_view present_marker;
};

// What an earlier run or this one left in the files: the page's controls
// (what the script block works on) and the script's toggleDrovikOptions
// (what the call calls).
constexpr std::string_view kControlsMarker = "id=\"drovik_style_container\"";
constexpr std::string_view kToggleFunctionMarker = "function toggleDrovikOptions(";

const InstallStep kOptionStep = {Placement::kJoinAnchorLine, &code1, kStrategyOptionAnchor,
                                 "<option value=\"Drovik\">"};
const InstallStep kControlsStep = {Placement::kAfterNextLine, &code2, kLumaraInputAnchor, kControlsMarker};
const InstallStep kCallStep = {Placement::kJoinAnchorLine, &code3, kToggleCallAnchor, "toggleDrovikOptions();"};
const InstallStep kScriptStep = {Placement::kAfterNextThree, &code4, kLumaraResetAnchor, kToggleFunctionMarker};

std::string description(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// One file of the run: read once, given its steps' insertions in memory,
// and written once with all that were made.
class FileEdit {
 public:
  FileEdit(TextFiles& files, std::filesystem::path path, std::size_t steps)
      : files_(files), path_(std::move(path)), messages_(steps), state_(steps, StepState::kLeftOut) {
    try {
      lines_ = read_lines(files_, path_);
      as_read_ = lines_;
    } catch (...) {
      read_error_ = "An error occurred: " + description(std::current_exception());
    }
  }

  const std::filesystem::path& path() const { return path_; }

  // Whether the file holds `marker`: as edited so far, and once committed
  // as it stands on disk.
  bool holds(std::string_view marker) const {
    if (!read_error_.empty()) return false;
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(marker) != std::string::npos; });
  }

  // Makes step `i` in memory. When `missing` names a part that the text
  // needs and the file lacks, the step is left out with that reason,
  // unless the text is in the file already.
  void make(std::size_t i, const InstallStep& step, const std::optional<std::string>& missing = std::nullopt) {
    if (!read_error_.empty()) {
      messages_[i] = read_error_;
      return;
    }
    if (missing && !holds(step.present_marker)) {
      messages_[i] = "An error occurred: " + *missing;
      return;
    }
    Insertion done = insert_code(lines_, step.code(), step.anchor, step.placement, step.present_marker);
    messages_[i] = std::move(done.message);
    if (done.result == InsertionResult::kInserted) state_[i] = StepState::kInserted;
    if (done.result == InsertionResult::kAlreadyThere) state_[i] = StepState::kAlreadyThere;
  }

  // Writes the file once when a step inserted its text. When the write
  // fails, each of those steps reports why and the file is as it was.
  FileOutcome commit() {
    const bool changed = std::find(state_.begin(), state_.end(), StepState::kInserted) != state_.end();
    if (changed) {
      try {
        write_parts(files_, path_, lines_);
      } catch (...) {
        const std::string why = "An error occurred: " + description(std::current_exception());
        for (std::size_t i = 0; i < state_.size(); ++i)
          if (state_[i] == StepState::kInserted) {
            messages_[i] = why;
            state_[i] = StepState::kLeftOut;
          }
        lines_ = as_read_;  // a failed write leaves the file as it was
      }
    }
    const auto in_place = static_cast<std::size_t>(
        std::count_if(state_.begin(), state_.end(), [](StepState s) { return s != StepState::kLeftOut; }));
    const bool written = std::find(state_.begin(), state_.end(), StepState::kInserted) != state_.end();
    if (in_place == state_.size()) return written ? FileOutcome::kInstalled : FileOutcome::kAlreadyInstalled;
    return in_place == 0 ? FileOutcome::kNotInstalled : FileOutcome::kPartlyInstalled;
  }

  void print(std::ostream& out) const {
    for (const std::string& message : messages_)
      if (!message.empty()) out << message << '\n';
    out.flush();
  }

 private:
  enum class StepState { kLeftOut, kInserted, kAlreadyThere };

  TextFiles& files_;
  std::filesystem::path path_;
  std::vector<std::string> lines_, as_read_;
  std::string read_error_;  // the message of a file that could not be read
  std::vector<std::string> messages_;
  std::vector<StepState> state_;
};

}  // namespace

std::filesystem::path base_path(const std::optional<std::filesystem::path>& bundle_dir,
                                const std::filesystem::path& installer_file) {
  if (bundle_dir) return *bundle_dir;
  return std::filesystem::absolute(installer_file).parent_path();
}

std::filesystem::path file_path_html(const std::filesystem::path& base_dir) {
  return base_dir / "index.html";
}

std::filesystem::path file_path_js(const std::filesystem::path& base_dir) {
  return base_dir / "scripts.js";
}

const char* outcome_name(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kInstalled: return "installed";
    case FileOutcome::kAlreadyInstalled: return "already installed";
    case FileOutcome::kPartlyInstalled: return "partly installed";
    case FileOutcome::kNotInstalled: return "not installed";
  }
  return "not installed";
}

InstallOutcome run_install(const std::filesystem::path& base_dir, TextFiles& files, std::ostream& out) {
  InstallOutcome outcome;
  FileEdit page(files, file_path_html(base_dir), 2);
  page.make(0, kOptionStep);
  page.make(1, kControlsStep);
  outcome.page = page.commit();
  page.print(out);

  // The script's steps in the order of what they need: its block before the
  // call of the function that the block defines.
  FileEdit script(files, file_path_js(base_dir), 2);
  std::optional<std::string> no_controls;
  if (!page.holds(kControlsMarker))
    no_controls = "the strategy's script is not added to " + quoted(script.path()) + ", since " +
                  quoted(page.path()) + " does not hold the strategy's controls (drovik_style_container) that it "
                  "works on";
  script.make(1, kScriptStep, no_controls);
  std::optional<std::string> no_function;
  if (!script.holds(kToggleFunctionMarker))
    no_function = "the call toggleDrovikOptions(); is not added to " + quoted(script.path()) +
                  ", since that script does not define the function toggleDrovikOptions";
  script.make(0, kCallStep, no_function);
  outcome.script = script.commit();
  script.print(out);
  return outcome;
}

}  // namespace drovik::installer
