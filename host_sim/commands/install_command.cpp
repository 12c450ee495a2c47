// orbisk-sim install DIR: loads the form installer with DIR as its bundle
// folder (so it patches DIR/index.html and DIR/scripts.js), reports what
// became of each file, and exits with status 1 when one of them is not
// installed with all of its insertions.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands/cli_values.h"
#include "commands/commands.h"
#include "orbisk/file_read.h"
#include "session.h"

namespace orbisk_sim {
namespace {

// The file's bytes, or nothing when it cannot be read (also when it is no
// regular file: the installer then says why).
std::optional<std::string> snapshot(const std::filesystem::path& path) {
  try {
    return orbisk::read_file(path);
  } catch (const orbisk::PathError&) {
    return std::nullopt;
  }
}

// The lines of `text` as the installer reads them: LF, CR LF and a lone CR
// each end one, and a last line without a line end counts too.
long line_count(const std::string& text) {
  long lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') ++lines;
  }
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++lines;
  return lines;
}

// One line per file: "patched, 120 -> 168 lines", "partly installed, 120
// -> 121 lines", "unchanged (already installed)" or "not installed,
// unchanged".
void report(const std::filesystem::path& path, const std::string& outcome, const std::optional<std::string>& before,
            const std::optional<std::string>& after) {
  std::cout << "orbisk-sim: " << path.string() << ": ";
  if (!before || !after)
    std::cout << "not readable, " << outcome;
  else if (*before == *after)
    std::cout << (outcome == "not installed" ? "not installed, unchanged" : "unchanged (" + outcome + ")");
  else
    std::cout << (outcome == "installed" ? "patched" : outcome) << ", " << line_count(*before) << " -> " << line_count(*after) << " lines";
  std::cout << std::endl;
}

}  // namespace

void add_install_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("install", "Load the form installer with DIR as its bundle folder: it adds the "
                                            "strategy to DIR/index.html and DIR/scripts.js (exit status 1 when "
                                            "a file could not be installed whole)");
  auto dir = std::make_shared<std::string>();
  cmd->add_option("DIR", *dir, "The folder holding the host's form page and script")
      ->required()
      ->check(CLI::ExistingDirectory)
      ->check(utf8_folder());
  cmd->callback([&options, &runner, dir] {
    runner = [&options, dir] {
      HostOptions o = options;
      o.bundle = std::filesystem::absolute(*dir);
      std::filesystem::path html = *o.bundle / "index.html", js = *o.bundle / "scripts.js";
      auto html_before = snapshot(html), js_before = snapshot(js);
      Session session(o);
      // The install run happens during the load; the installer keeps how
      // each file came out of it.
      const orbisk::Value outcome =
          session.load("Add_strategy_Drovik").call("install_outcome", orbisk::Value::array());
      const std::string html_outcome = outcome.value("index.html", "not installed");
      const std::string js_outcome = outcome.value("scripts.js", "not installed");
      report(html, html_outcome, html_before, snapshot(html));
      report(js, js_outcome, js_before, snapshot(js));
      const auto whole = [](const std::string& file) { return file == "installed" || file == "already installed"; };
      return whole(html_outcome) && whole(js_outcome) ? 0 : 1;
    };
  });
}

}  // namespace orbisk_sim
