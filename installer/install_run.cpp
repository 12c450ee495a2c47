#include "install_run.h"

#include <string_view>

#include "form_payloads.h"
#include "line_insertion.h"

namespace drovik::installer {
namespace {

// One insertion of the run, with a text that only an earlier run can have
// left in the file.
struct InstallStep {
  bool into_page;
  Placement placement;
  const std::string& (*code)();
  std::string_view anchor;
  std::string_view present_marker;
};

const InstallStep kSteps[] = {
    {true, Placement::kJoinAnchorLine, &code1, kStrategyOptionAnchor, "<option value=\"Drovik\">"},
    {true, Placement::kAfterNextLine, &code2, kLumaraInputAnchor, "id=\"drovik_style_container\""},
    {false, Placement::kJoinAnchorLine, &code3, kToggleCallAnchor, "toggleDrovikOptions();"},
    {false, Placement::kAfterNextThree, &code4, kLumaraResetAnchor, "function toggleDrovikOptions("},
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

void run_install(const std::filesystem::path& base_dir, TextFiles& files, std::ostream& out) {
  const std::filesystem::path page = file_path_html(base_dir);
  const std::filesystem::path script = file_path_js(base_dir);
  for (const InstallStep& step : kSteps)
    add_code(files, step.into_page ? page : script, step.code(), step.anchor, step.placement, out,
             step.present_marker);
}

}  // namespace drovik::installer
