// orbisk-sim call [--plugin P] NAME [ARG ...]
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <random>

#include "commands/cli_values.h"
#include "commands/commands.h"
#include "commands/help_format.h"
#include "orbisk/error.h"
#include "orbisk/loader.h"
#include "plugin_output.h"
#include "session.h"

namespace orbisk_sim {
namespace {

bool is_identifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::optional<orbisk::Value> parse_json(const std::string& text) {
  try {
    return orbisk::from_json_text(text);
  } catch (const orbisk::Error&) {
    return std::nullopt;
  }
}

// Each ARG is a JSON literal (a positional argument) or NAME=JSON (a named
// one; NAME may itself be a JSON literal, to pass a name that is not a text).
void parse_call_args(const std::vector<std::string>& raw, orbisk::Value& positional, orbisk::Value& named) {
  for (const std::string& arg : raw) {
    if (auto v = parse_json(arg)) {
      positional.push_back(*v);
      continue;
    }
    std::size_t eq = arg.find('=');
    std::optional<orbisk::Value> name, value;
    if (eq != std::string::npos) {
      std::string left = arg.substr(0, eq);
      name = is_identifier(left) ? std::optional<orbisk::Value>(left) : parse_json(left);
      value = parse_json(arg.substr(eq + 1));
    }
    if (!name || !value)
      throw CLI::ValidationError("ARG", "'" + arg + "' is neither a JSON literal (1, 2.0, \"text\", [1,3], null, "
                                        "true) nor NAME=JSON");
    named.push_back(orbisk::Value::array({*name, *value}));
  }
}

// Takes call's own options out of its raw arguments, wherever they stand
// (no ARG begins with "--"); "--" and what follows it stay.
std::vector<std::string> take_call_options(const std::vector<std::string>& raw, std::string& plugin, bool& list) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::string& arg = raw[i];
    if (arg == "--") {
      rest.insert(rest.end(), raw.begin() + static_cast<std::ptrdiff_t>(i), raw.end());
      break;
    }
    if (arg == "--list") {
      list = true;
    } else if (arg.rfind("--plugin=", 0) == 0) {
      plugin = arg.substr(9);
    } else if (arg == "--plugin") {
      if (i + 1 == raw.size()) throw CLI::ValidationError("--plugin needs a value (P)");
      plugin = raw[++i];
    } else {
      rest.push_back(arg);
    }
  }
  return rest;
}

// One line per entry point, as it is called: "bet_amount_per_level base_unit level".
void print_entry_points(orbisk::Plugin& plugin) {
  for (const orbisk::Plugin::Signature& e : plugin.signatures()) {
    std::string line = e.name;
    for (const std::string& p : e.params) line += " " + p;
    if (!e.params_known) line += "  (this plug-in does not name its parameters)";
    else if (!e.by_name && !e.params.empty()) line += "  (by position only)";
    std::cout << line << "\n";
  }
  std::cout.flush();
}

// A new, empty folder of its own under the system's temporary folder,
// removed with what it holds when dropped.
class EmptyFolder {
 public:
  EmptyFolder() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do path_ = base / ("orbisk-sim-empty-" + std::to_string(random()));
    while (!std::filesystem::create_directory(path_));
  }
  ~EmptyFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  EmptyFolder(const EmptyFolder&) = delete;
  EmptyFolder& operator=(const EmptyFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Lists the entry points of `plugin` without letting its load change
// anything: loading the installer is its install run, so the host reports
// an empty folder as its bundle folder, where it finds no form files to
// edit, and drops what the plug-in prints about them.
int list_entry_points(const HostOptions& options, const std::string& plugin) {
  HostOptions o = options;
  EmptyFolder nothing_to_edit;
  o.bundle = nothing_to_edit.path();
  route_plugin_output(PluginOutput::kNowhere);
  Session session(o);
  print_entry_points(session.load(plugin));
  return 0;
}

// Calls `name`; a name the plug-in does not have gets the nearest one it
// has, as a mistyped command does.
orbisk::Value call_entry_point(orbisk::Plugin& plugin, const std::string& name, const orbisk::Value& positional,
                               const orbisk::Value& named) {
  try {
    return plugin.call(name, positional, named);
  } catch (const orbisk::Error& e) {
    const std::vector<std::string> names = plugin.entry_points();
    if (e.kind() != orbisk::ErrorKind::kArgument || std::find(names.begin(), names.end(), name) != names.end())
      throw;
    const std::string best = nearest_name(name, names);
    throw orbisk::Error(e.kind(), std::string(e.what()) + (best.empty() ? " (orbisk-sim call --list shows them)"
                                                                        : "; did you mean '" + best + "'?"));
  }
}

}  // namespace

void add_call_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("call", "Call any entry point of a plug-in and print its result as one JSON line");
  auto plugin = std::make_shared<std::string>("Drovik");
  auto list = std::make_shared<bool>(false);
  cmd->add_option("--plugin", *plugin, "The plug-in to load (for the installer, give --bundle)")
      ->type_name("P")
      ->capture_default_str();
  cmd->add_flag("--list", *list,
                "List the plug-in's entry points, each with its parameters, and call none; the plug-in is loaded "
                "with an empty bundle folder, so the installer edits no form files");
  // NAME and the ARGs are taken raw, after the options: CLI11 would split a
  // JSON list such as [1,3] at its commas.
  cmd->prefix_command();
  cmd->fallthrough(false);  // host options are taken from the raw arguments, wherever they stand
  set_usage(*cmd, "call [--plugin P] NAME [ARG ...]\n       orbisk-sim call [--plugin P] --list");
  cmd->footer(
      "NAME is the entry point; each ARG is a JSON literal (1, 2.0, '\"1\"', '[1,3]', null, true) taken by "
      "position, or NAME=JSON taken by name. The result is printed on standard output as one line of JSON; a "
      "failure prints one line KIND: MESSAGE on standard error and exits with 1.\n"
      "Examples:\n"
      "  orbisk-sim call profit_per_level 1 1                     -> 39.0\n"
      "  orbisk-sim call bet_amount_per_level level=2 base_unit=1 -> 28\n"
      "  orbisk-sim call get_numbers 2                            -> [13,14,15,16,17,18,19,20,21,22,23,24]");
  cmd->callback([&options, &runner, plugin, list, cmd] {
    std::vector<std::string> all = take_host_options(take_call_options(cmd->remaining(), *plugin, *list), options);
    if (*list) {
      if (!all.empty()) throw CLI::ValidationError("--list", "takes no NAME or ARG, but '" + all.front() + "' was given");
      runner = [&options, plugin] { return list_entry_points(options, *plugin); };
      return;
    }
    if (all.empty()) throw CLI::RequiredError("NAME (the entry point to call; call --list shows them)");
    std::string name = all.front();
    orbisk::Value positional = orbisk::Value::array(), named = orbisk::Value::array();
    parse_call_args({all.begin() + 1, all.end()}, positional, named);
    runner = [&options, plugin, name, positional, named] {
      Session session(options);
      orbisk::Plugin& p = session.load(*plugin);
      orbisk::Value result = call_entry_point(p, name, positional, named);
      std::cout << orbisk::to_json_text(result) << std::endl;
      return 0;
    };
  });
}

}  // namespace orbisk_sim
