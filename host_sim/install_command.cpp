// orbisk-sim install DIR: loads the form installer with DIR as its bundle
// folder (so it patches DIR/index.html and DIR/scripts.js) and reports what
// changed.
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "session.h"

namespace orbisk_sim {
namespace {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> snapshot(const std::filesystem::path& path) {
  // Binary mode keeps line endings as they are, so that the comparison in report() is exact to the
  // byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts newlines, so a last line without one is left out: "a\nb" counts as 1.
long line_count(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

void report(const std::filesystem::path& path, const std::optional<std::string>& before,
            const std::optional<std::string>& after) {
  std::cout << "orbisk-sim: " << path.string() << ": ";
  if (!before || !after)
    std::cout << "not readable, unchanged";
  else if (*before == *after)
    std::cout << "unchanged";
  else
    std::cout << "patched, " << line_count(*before) << " -> " << line_count(*after) << " lines";
  std::cout << std::endl;
}

}  // namespace

void add_install_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("install", "Load the form installer with DIR as its bundle folder: it adds the "
                                            "strategy to DIR/index.html and DIR/scripts.js");
  // Shared with both lambdas, because the parser fills it and the runner reads it after this
  // function has returned.
  auto dir = std::make_shared<std::string>();
  cmd->add_option("DIR", *dir, "The folder holding the host's form page and script")
      ->required()
      ->check(CLI::ExistingDirectory);
  // Parsing only stores the work in `runner`. `options` is held by reference, so it must outlive
  // the runner, which sees its values at the time it runs.
  cmd->callback([&options, &runner, dir] {
    runner = [&options, dir] {
      // The bundle folder is set in a copy, leaving the shared options as they were.
      HostOptions o = options;
      o.bundle = std::filesystem::absolute(*dir);
      std::filesystem::path html = *o.bundle / "index.html", js = *o.bundle / "scripts.js";
      // Both files must be read before the load, which may patch them; report() compares these
      // copies with the files afterwards.
      auto html_before = snapshot(html), js_before = snapshot(js);
      Session session(o);
      session.load("Add_strategy_Drovik");
      report(html, html_before, snapshot(html));
      report(js, js_before, snapshot(js));
      return 0;
    };
  });
}

}  // namespace orbisk_sim
