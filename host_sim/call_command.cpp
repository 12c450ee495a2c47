// orbisk-sim call [--plugin P] NAME [ARG ...]
#include <iostream>

#include "commands.h"
#include "orbisk/error.h"
#include "orbisk/loader.h"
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

}  // namespace

void add_call_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("call", "Call any entry point of a plug-in and print its result as one JSON line");
  auto plugin = std::make_shared<std::string>("Drovik");
  cmd->add_option("--plugin", *plugin, "The plug-in to load (for the installer, give --bundle)")->capture_default_str();
  // NAME and the ARGs are taken raw, after the options: CLI11 would split a
  // JSON list such as [1,3] at its commas.
  cmd->prefix_command();
  cmd->footer(
      "Usage: orbisk-sim [HOST OPTIONS] call [--plugin P] NAME [ARG ...]\n"
      "NAME is the entry point; each ARG is a JSON literal (1, 2.0, '\"1\"', '[1,3]', null, true) taken by\n"
      "position, or NAME=JSON taken by name. The result is printed as one line of JSON.");
  cmd->callback([&options, &runner, plugin, cmd] {
    std::vector<std::string> all = cmd->remaining();
    if (all.empty()) throw CLI::RequiredError("NAME");
    std::string name = all.front();
    orbisk::Value positional = orbisk::Value::array(), named = orbisk::Value::array();
    parse_call_args({all.begin() + 1, all.end()}, positional, named);
    runner = [&options, plugin, name, positional, named] {
      Session session(options);
      orbisk::Plugin& p = session.load(*plugin);
      orbisk::Value result = p.call(name, positional, named);
      std::cout << orbisk::to_json_text(result) << std::endl;
      return 0;
    };
  });
}

}  // namespace orbisk_sim
