/*
 * Reads the command line in two phases and turns the outcome into an exit status. During the
 * parse, command callbacks check their arguments and store a closure in one shared Runner;
 * real_main calls that closure only once the whole line has been accepted. One HostOptions object
 * is filled by the main parser, and for call also by a second parser over the raw arguments, and
 * the closures read it by reference. Commands must be registered after the parser's general
 * settings, which they inherit, and the default folders must be set before the parse, which may
 * replace them.
 */
#include "commands/cli.h"

#include <charconv>
#include <iostream>
#include <limits>
#include <regex>
#include <sstream>

#include "commands/cli_values.h"
#include "commands/commands.h"
#include "commands/help_format.h"
#include "orbisk/error.h"
#include "plugin_output.h"

namespace orbisk_sim {
namespace {

constexpr const char* kProgram = "orbisk-sim";
constexpr const char* kHostGroup = "Host options";

constexpr const char* kDescription =
    "orbisk-sim: the reference host for Orbisk plug-ins. It loads the Drovik strategy (and the form "
    "installer) by name and stands in for the host application with a simulated casino table.";

// Every line here is run by the tests: the command, and after "->" what it prints.
constexpr const char* kExamples =
    "Examples:\n"
    "  orbisk-sim call bet_amount_per_level 1 2                 -> 28\n"
    "  orbisk-sim call nearest_level base_unit=1 diff=120       -> 3\n"
    "  orbisk-sim call --list\n"
    "  orbisk-sim live --base-unit 1 --balance 100 --goal 50 --seed 7\n"
    "  orbisk-sim percentage 1 100 50 100\n"
    "  orbisk-sim help live";

// A whole number 0 or more, as written in decimal digits.
std::uint64_t whole_number(const std::string& text, const std::string& what) {
  std::uint64_t n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars takes no plus sign, no space and, for an unsigned type, no minus sign. The test on
  // end refuses what is left over, as in 12x, and error refuses a number above the 64-bit range
  // rather than wrapping it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw CLI::ValidationError(what, "'" + text + "' is not a whole number 0 or more");
  return n;
}

// Called by real_main alone, before the parse. take_host_options does not call it, or folders
// given ahead of the command would be put back to their defaults.
void set_host_defaults(HostOptions& o) {
  o.plugins = default_plugin_dir();
  o.data_dir = default_data_dir();
}

void parse_screen(const std::string& text, HostOptions& o) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  std::istringstream in(text);
  // The order matters: each test uses what the earlier reads gave. The last read looks for one
  // more character, so 800x600px is refused, while spaces are skipped and 800 x 600 passes. A
  // number too large for an int makes the stream fail. Nothing is stored until all tests pass.
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> rest) || w <= 0 || h <= 0)
    throw CLI::ValidationError("--screen", "'" + text + "' is not WIDTHxHEIGHT in pixels");
  o.screen_width = w;
  o.screen_height = h;
}

// The host options, the same on the command line as after a command. The
// help shows the defaults of a HostOptions as it is made (the folders' are
// worked out when the program starts).
void add_host_options(CLI::App& app, HostOptions& o) {
  static const HostOptions kDefaults;
  auto group = [](CLI::Option* opt) { return opt->group(kHostGroup); };
  group(app.add_option("--plugins", o.plugins, "Folder where the plug-ins are looked up"))
      ->type_name("DIR")
      ->check(named_folder())
      ->default_str(default_plugin_dir().string());
  group(app.add_option_function<std::string>(
            "--bundle", [&o](const std::string& dir) { o.bundle = dir; },
            "The folder the host says it runs from; the installer edits the settings form in it "
            "(default: none)"))
      ->type_name("DIR")
      ->check(named_folder())
      ->check(utf8_folder());
  group(app.add_option_function<std::string>(
            "--seed", [&o](const std::string& text) { o.seed = whole_number(text, "--seed"); },
            "Make a run repeatable: the same N gives the same spins and the same random picks (default: "
            "different each time)"))
      ->type_name("N");
  group(add_number_list(
            app, "--wheel",
            [&o](const std::vector<orbisk::Value>& results) {
              std::vector<std::int64_t> outcomes;
              for (const orbisk::Value& r : results) outcomes.push_back(r.get<std::int64_t>());
              o.wheel = outcomes;
            },
            "The results of the next spins, in order (0 to 36); once they are used up, the next spin fails "
            "with \"wheel script exhausted\"",
            {number_item(), whole_item(0, 36, "a result")}))
      ->type_name("N,N,...");
  group(add_number_list(
            app, "--limits",
            [&o](const std::vector<orbisk::Value>& limits) {
              // Checked before the old limits are cleared, so a wrong count leaves them as they
              // were. The list 5,10 gives "6 limits are needed (A,B,C,D,E,F), 2 were given".
              if (limits.size() != kTableLimits)
                throw CLI::ValidationError("--limits", std::to_string(kTableLimits) + " limits are needed (A,B,C,D,E,F), " +
                                                           std::to_string(limits.size()) +
                                                           (limits.size() == 1 ? " was" : " were") + " given");
              o.limits.clear();
              for (const orbisk::Value& limit : limits) o.limits.push_back(limit.get<double>());
            },
            "The table's six stake limits, from the largest straight-up bet (A) to the largest dozen bet (F)",
            number_item()))
      ->type_name("A,B,C,D,E,F")
      ->default_str(list_text(kDefaults.limits));
  group(add_number_list(
            app, "--base-units", [&o](const std::vector<orbisk::Value>& units) { o.base_units = orbisk::Value(units); },
            "The base units the table offers, which optimal and sweep compare; an empty list means none",
            number_item()))
      ->type_name("LIST")
      ->default_str(list_text(kDefaults.base_units));
  group(app.add_option_function<std::string>(
            "--light",
            [&o](const std::string& text) {
              std::uint64_t n = whole_number(text, "--light");
              // The count is read as 64 bits but kept as an int; without this test the cast below
              // could turn a large N into another, even negative, number.
              if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                throw CLI::ValidationError("--light", "'" + text + "' is too large");
              o.light = static_cast<int>(n);
            },
            "The table starts in its light state and stays in it for N checks; a live run then mutes the "
            "table and gives its spoken prompt before it bets"))
      ->type_name("N")
      ->default_str(std::to_string(kDefaults.light));
  group(app.add_option_function<std::string>(
            "--screen", [&o](const std::string& text) { parse_screen(text, o); }, "The screen size in pixels"))
      ->type_name("WxH")
      ->default_str(std::to_string(kDefaults.screen_width) + "x" + std::to_string(kDefaults.screen_height));
  group(app.add_flag("--real-time", o.real_time,
                     "Wait as a real table does (15 s betting windows, pauses that really pause); without it "
                     "the time passes at once on a simulated clock"));
  group(app.add_option("--trace", o.trace,
                       "Write every step the plug-in asks of the host (each click, spin and pause) to FILE, one "
                       "JSON line each; - is standard error"))
      ->type_name("FILE");
  group(app.add_option("--data-dir", o.data_dir,
                       "Where run history, saved balances, e-mails and graphs are kept; the host's settings "
                       "file is under DIR/appdata unless APPDATA is set"))
      ->type_name("DIR")
      ->check(named_folder())
      ->default_str(default_data_dir().string());
  group(app.add_flag("--quiet", o.quiet,
                     "Drop the plug-ins' own messages (\"Please wait ...\", the installer's lines); without it "
                     "they go to standard error, as standard output carries the results alone"));
}

std::vector<std::string> command_names(const CLI::App& app) {
  std::vector<std::string> names;
  // With a filter, CLI11 goes through all registered subcommands; called without one it gives just
  // those the parse has met, which is what usage_error relies on. The filter drops nameless
  // entries, the form in which CLI11 keeps option groups.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); }))
    names.push_back(sub->get_name());
  return names;
}

bool has_command(const CLI::App& app, const std::string& word) {
  for (const std::string& name : command_names(app))
    if (name == word) return true;
  return false;
}

std::string unknown_command_message(const CLI::App& app, const std::string& word) {
  std::string best = nearest_name(word, command_names(app));
  std::string names;
  for (const std::string& n : command_names(app)) names += (names.empty() ? "" : ", ") + n;
  std::string message = "'" + word + "' is not a command";
  if (!best.empty()) return message + "; did you mean '" + best + "'?";
  return message + " (the commands: " + names + ")";
}

// The command word of argv: the first argument that is neither a host
// option nor its value; empty when there is none, or when an unknown
// option comes first (the parser then names that).
std::string command_word(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") return i + 1 < argc ? argv[i + 1] : "";
    if (arg.size() < 2 || arg[0] != '-') return arg;
    const CLI::Option* opt = app.get_option_no_throw(arg.substr(0, arg.find('=')));
    if (!opt) return "";
    // The value must be stepped over or it would be taken for the command: in --seed 7 live, i
    // moves from --seed past 7 to live, while --seed=7 live has nothing to skip.
    if (takes_value(*opt) && arg.find('=') == std::string::npos) ++i;
  }
  return "";
}

void add_help_command(CLI::App& app, HostOptions&, Runner& runner) {
  auto* cmd = app.add_subcommand("help", "Show this help, or the help of one command");
  auto name = std::make_shared<std::string>();
  cmd->add_option("COMMAND", *name, "The command whose help to show");
  cmd->callback([&app, &runner, name] {
    const CLI::App* target = &app;
    std::string shown = kProgram;
    if (!name->empty()) {
      // CLI11's get_subcommand throws for a name it does not have; testing first gives the message
      // with the nearest name instead.
      if (!has_command(app, *name)) throw CLI::ValidationError(unknown_command_message(app, *name));
      target = app.get_subcommand(*name);
      shown += " " + *name;
    }
    runner = [target, shown] {
      std::cout << target->get_formatter()->make_help(target, shown, CLI::AppFormatMode::Normal);
      return 0;
    };
  });
}

// Whether -h or --help stands among the arguments (before any "--"): the
// help is shown then, whatever else the line holds.
bool asks_for_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

// The help of the program, or of `command`, as --help shows it.
std::string help_text(const CLI::App& app, const std::string& command) {
  if (command.empty()) return app.get_formatter()->make_help(&app, kProgram, CLI::AppFormatMode::Normal);
  const CLI::App* target = app.get_subcommand(command);
  return target->get_formatter()->make_help(target, std::string(kProgram) + " " + command, CLI::AppFormatMode::Normal);
}

// Prints a wrong use of the command line, with the usage of the command
// it was meant for, and returns its exit status.
int usage_error(const CLI::App& app, const std::string& message) {
  const CLI::App* cmd = &app;
  std::string name = kProgram;
  // Before the parse has met a command this list is empty and the program's own usage is shown, as
  // for an unknown command word, which is refused before the parse.
  if (auto chosen = app.get_subcommands(); !chosen.empty()) {
    cmd = chosen.front();
    name += " " + cmd->get_name();
  }
  std::cout.flush();
  std::cerr << name << ": " << message << "\nUsage: " << usage_line(*cmd, name) << "\nSee '" << name
            << " --help'." << std::endl;
  return 2;
}

// CLI11's text for a parse error, in the words of this program.
std::string parse_error_message(const CLI::App& app, const CLI::ParseError& e) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty()) {
      const std::string& first = extras.front();
      return (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unexpected argument '") + first + "'";
    }
  }
  // The counts of values, in words. Their texts name options only, so a
  // long text (one quoting what the user gave) is left as it is:
  // libstdc++'s std::regex recurses once a character and overflows the
  // stack on some tens of kilobytes.
  static const std::regex kCount(R"(^(.*): At (least|Most) (\d+) required but received (\d+)$)");
  static const std::regex kMissing(R"(^(.*): \d+ required (\S+) missing$)");
  std::string text = e.what();
  if (text.size() > 1000) return text;
  std::smatch m;
  // "X: At least 4 required but received 1" becomes "X: 4 values are needed, 1 was given"; whether
  // it was least or most is dropped.
  if (std::regex_match(text, m, kCount))
    return m[1].str() + ": " + m[3].str() + " values are needed, " + m[4].str() + (m[4] == "1" ? " was" : " were") +
           " given";
  // "--seed: 1 required N missing" becomes "--seed needs a value (N)".
  if (std::regex_match(text, m, kMissing)) return m[1].str() + " needs a value (" + m[2].str() + ")";
  return text;
}

}  // namespace

// Splits raw arguments into words, returned in their order, and host options, which a parser of
// its own writes to the shared options. It runs inside call's callback, so what it throws reaches
// the handlers around app.parse in real_main.
std::vector<std::string> take_host_options(const std::vector<std::string>& args, HostOptions& options) {
  CLI::App tail{"", kProgram};
  add_host_options(tail, options);
  std::vector<std::string> rest, host_args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // The -- itself is dropped and the rest is passed on untouched. take_call_options leaves it
      // in, so what follows it counts as plain words in both functions.
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // Only a leading -- or the exact text -h marks an option, so a negative number such as -5
    // stays an argument of the entry point.
    if (arg.rfind("--", 0) != 0 && arg != "-h") {
      rest.push_back(arg);
      continue;
    }
    const CLI::Option* opt = tail.get_option_no_throw(arg.substr(0, arg.find('=')));
    if (opt == tail.get_help_ptr()) throw CLI::CallForHelp();
    if (!opt) throw CLI::ValidationError("unknown option '" + arg + "'");
    host_args.push_back(arg);
    // The value goes along with its option, so the 7 in --seed 7 does not end up among the words.
    // If nothing follows, the option goes alone and tail.parse reports the missing value.
    if (takes_value(*opt) && arg.find('=') == std::string::npos && i + 1 < args.size())
      host_args.push_back(args[++i]);
  }
  // CLI11 takes a vector from its back, so --seed 7 must be handed over as 7, --seed.
  std::reverse(host_args.begin(), host_args.end());
  tail.parse(host_args);
  return rest;
}

int real_main(int argc, char** argv) {
  CLI::App app{kDescription, kProgram};
  app.formatter(make_help_formatter());
  // A "/folder" argument is a path, on Windows too (set before the commands,
  // which take it over).
  app.allow_windows_style_options(false);
  app.set_help_flag("-h,--help", "Show this help")->group(kHostGroup);
  app.set_version_flag("--version", std::string(kProgram) + " " + ORBISK_SIM_VERSION,
                       "Show the program's version")
      ->group(kHostGroup);
  // Zero commands are allowed here so that the case reaches the test of runner below, which has a
  // message of its own.
  app.require_subcommand(0, 1);
  // Must stand before the commands are added, as each copies this setting when it is made. call
  // switches it off again for itself.
  app.fallthrough();  // host options may also follow the command
  HostOptions options;
  set_host_defaults(options);
  Runner runner;
  add_host_options(app, options);
  for (AddCommand add :
       {&add_call_command, &add_live_command, &add_analysis_commands, &add_history_command, &add_install_command})
    add(app, options, runner);
#if defined(ORBISK_SIM_FORM_SERVER)  // the form server needs Debian's cpp-httplib library
  add_form_command(app, options, runner);
#endif
  add_help_command(app, options, runner);
  app.footer(kExamples);  // after the commands, which would inherit it
  // Covers the commands registered so far, so it must follow the last add.
  for (CLI::App* sub : app.get_subcommands({})) sub->set_help_flag("-h,--help", "Show this help");

  std::string word = command_word(app, argc, argv);
  // Refused before the parse, so that a mistyped command is named with its nearest match rather
  // than reported as an unexpected argument.
  if (!word.empty() && !has_command(app, word)) return usage_error(app, unknown_command_message(app, word));
  // Before the arguments are checked: `percentage --help extra` is a call
  // for help, not a wrong count of numbers.
  if (asks_for_help(argc, argv) && word != "help") {
    std::cout << help_text(app, word);
    return 0;
  }
  try {
    // Runs the callbacks, which fill runner. The calls for help and version are parse errors by
    // type in CLI11, so their handlers must stand before the general one, or --version would be
    // reported as a wrong use.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return usage_error(app, parse_error_message(app, e));
  }
  if (!runner) return usage_error(app, "give a command (orbisk-sim help lists them)");

  // Comes after the parse, as --quiet may stand behind the command, and before the runner, which
  // loads the plug-ins. A runner may route the output again, as call --list does.
  route_plugin_output(options.quiet ? PluginOutput::kNowhere : PluginOutput::kStandardError);
  try {
    return runner();
  } catch (const orbisk::Error& e) {
    // An orbisk::Error is printed in its own text form; other exceptions get the prefix "host
    // error". Both end with status 1, apart from the 2 of a wrong command line.
    std::cout.flush();
    std::cerr << e.to_string() << std::endl;
    return 1;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "host error: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace orbisk_sim
