#include "install_run.h"

#include <algorithm>
#include <exception>
#include <span>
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

const InstallStep kPageSteps[] = {
    {Placement::kJoinAnchorLine, &code1, kStrategyOptionAnchor, "<option value=\"Drovik\">"},
    {Placement::kAfterNextLine, &code2, kLumaraInputAnchor, "id=\"drovik_style_container\""},
};

const InstallStep kScriptSteps[] = {
    {Placement::kJoinAnchorLine, &code3, kToggleCallAnchor, "toggleDrovikOptions();"},
    {Placement::kAfterNextThree, &code4, kLumaraResetAnchor, "function toggleDrovikOptions("},
};

std::string description(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Makes the steps of one file in memory and writes it once, when all of
// them are in place. messages[i] gets what step i prints (empty: nothing).
FileOutcome edit_file(TextFiles& files, const std::filesystem::path& path,
                      std::span<const InstallStep> steps, std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  try {
    lines = read_lines(files, path);
  } catch (...) {
    messages.assign(steps.size(), "An error occurred: " + description(std::current_exception()));
    return FileOutcome::kNotInstalled;
  }
  std::vector<bool> inserted(steps.size());
  bool all_in_place = true;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const InstallStep& s = steps[i];
    Insertion done = insert_code(lines, s.code(), s.anchor, s.placement, s.present_marker);
    messages[i] = std::move(done.message);
    inserted[i] = done.result == InsertionResult::kInserted;
    all_in_place = all_in_place && (inserted[i] || done.result == InsertionResult::kAlreadyThere);
  }
  if (std::find(inserted.begin(), inserted.end(), true) == inserted.end())
    return all_in_place ? FileOutcome::kAlreadyInstalled : FileOutcome::kNotInstalled;

  std::string why = "'" + path.string() + "' is left as it was, since not all of its insertions could be made";
  if (all_in_place) {
    try {
      write_parts(files, path, lines);
      return FileOutcome::kInstalled;
    } catch (...) {
      why = description(std::current_exception());
    }
  }
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (inserted[i]) messages[i] = "An error occurred: " + why;
  return FileOutcome::kNotInstalled;
}

FileOutcome install_file(TextFiles& files, const std::filesystem::path& path,
                         std::span<const InstallStep> steps, std::ostream& out) {
  std::vector<std::string> messages(steps.size());
  const FileOutcome outcome = edit_file(files, path, steps, messages);
  for (const std::string& message : messages)
    if (!message.empty()) out << message << '\n';
  out.flush();
  return outcome;
}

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
    case FileOutcome::kNotInstalled: return "not installed";
  }
  return "not installed";
}

InstallOutcome run_install(const std::filesystem::path& base_dir, TextFiles& files, std::ostream& out) {
  InstallOutcome outcome;
  outcome.page = install_file(files, file_path_html(base_dir), kPageSteps, out);
  outcome.script = install_file(files, file_path_js(base_dir), kScriptSteps, out);
  return outcome;
}

}  // namespace drovik::installer
