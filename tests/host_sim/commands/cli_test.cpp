// orbisk-sim's command line as a whole, end to end: host options before or
// after the command, help and version, mistyped commands, exit statuses,
// and every example that the help texts and the README and the user's guide show.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "options.h"
#include "orbisk/loader.h"
#include "orbisk/value.h"
#include "support/portable.h"
#include "support/run_command.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets a data folder of its own, through the default the
// program derives from XDG_DATA_HOME.
class OrbiskSimCli : public ::testing::Test {
 protected:
  void SetUp() override { home_ = make_temp_dir("drovik-cli-"); }
  void TearDown() override { fs::remove_all(home_); }

  std::vector<std::string> env() const { return {"XDG_DATA_HOME=" + home_.string(), "APPDATA="}; }
  CommandResult sim(const std::vector<std::string>& args) const { return run_sim(args, env()); }

  // The output without what differs from one run to the next: the data
  // folder's run files and the times taken.
  std::string stable(const std::string& out) const {
    std::string kept;
    for (const std::string& line : lines_of(out))
      if (!contains(line, home_.string()) && line.rfind("time:", 0) != 0 && line.rfind("played in", 0) != 0)
        kept += line + "\n";
    return kept;
  }

  // The command names listed under "Commands:" in the top-level help.
  std::vector<std::string> commands() const {
    std::vector<std::string> names;
    bool in_list = false;
    for (const std::string& line : lines_of(sim({"--help"}).out)) {
      if (line == "Commands:") in_list = true;
      else if (line.empty()) in_list = false;
      else if (in_list && line.rfind("  ", 0) == 0 && line[2] != ' ') names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
  }

  fs::path home_;
};

TEST_F(OrbiskSimCli, HostOptionsMayStandBeforeOrAfterTheCommand) {
  struct Case {
    std::vector<std::string> before, after;
    const char* shows;  // in the output of both, so that the option took effect
  };
  const Case cases[] = {
      {{"--wheel", "5,14,30", "--seed", "3", "live", "--style", "random"},
       {"live", "--style", "random", "--wheel", "5,14,30", "--seed", "3"},
       "spin 1: result 5,"},
      {{"--seed", "3", "percentage", "1", "100", "50", "100"},
       {"percentage", "1", "100", "50", "100", "--seed", "3"},
       "success percentage: "},
      {{"--seed", "3", "--base-units", "1,2", "sweep", "100", "50", "100"},
       {"sweep", "--base-units", "1,2", "100", "50", "100", "--seed=3"},
       "\n2           "},
      {{"--seed", "3", "call", "randomize_numbers", "1", "3"}, {"call", "randomize_numbers", "1", "3", "--seed", "3"}, "["},
      {{"--seed", "3", "call", "randomize_numbers", "1", "3"}, {"call", "--seed=3", "randomize_numbers", "1", "3"}, "["},
  };
  for (const Case& c : cases) {
    CommandResult before = sim(c.before), after = sim(c.after);
    ASSERT_EQ(before.status, 0) << c.before[0] << ": " << before.err;
    ASSERT_EQ(after.status, 0) << c.after[0] << ": " << after.err;
    EXPECT_TRUE(contains(before.out, c.shows)) << before.out;
    EXPECT_EQ(stable(before.out), stable(after.out)) << c.after[0];
  }
  // The sweep took only the two candidates given after the command.
  CommandResult sweep = sim({"sweep", "--base-units", "1,2", "100", "50", "100", "--seed", "3"});
  EXPECT_FALSE(contains(sweep.out, "\n0.1 ")) << sweep.out;
}

TEST_F(OrbiskSimCli, VersionOfTheProgramAndVersionValueOfALiveRunStayApart) {
  CommandResult program = sim({"--version"});
  EXPECT_EQ(program.status, 0);
  EXPECT_TRUE(std::regex_match(program.out, std::regex("orbisk-sim [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << program.out;

  // The host's version value is --host-version; --version, its old name,
  // still works after live.
  for (const char* name : {"--host-version", "--version"}) {
    CommandResult live = sim({"live", name, "7", "--wheel", "5,14,20", "--trace", "-"});
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_TRUE(contains(live.err, R"({"op":"find_best_combination","args":["Demo","Table 1","USD",1,7])")) << live.err;
    EXPECT_TRUE(contains(live.out, "live run: ")) << live.out;
  }
  EXPECT_TRUE(contains(sim({"live", "--help"}).out, "  --host-version, --version HOST_VERSION\n"));
}

TEST_F(OrbiskSimCli, AMistypedCommandSuggestsTheNearestOne) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{"lvie"}, "orbisk-sim: 'lvie' is not a command; did you mean 'live'?"},
      {{"--seed", "3", "precentage", "1"}, "orbisk-sim: 'precentage' is not a command; did you mean 'percentage'?"},
      {{"cal", "get_numbers", "1"}, "orbisk-sim: 'cal' is not a command; did you mean 'call'?"},
      {{"instal", "x"}, "orbisk-sim: 'instal' is not a command; did you mean 'install'?"},
      {{"help", "swep"}, "orbisk-sim help: 'swep' is not a command; did you mean 'sweep'?"},
      {{"perc", "1", "100", "50", "100"}, "orbisk-sim: 'perc' is not a command; did you mean 'percentage'?"},
  };
  std::string names;
  for (const std::string& name : commands()) names += (names.empty() ? "" : ", ") + name;
  EXPECT_EQ(names.rfind("call, live, percentage, optimal, exact, sweep, plan, history, install", 0), 0u) << names;
  CommandResult far = sim({"roulette"});
  EXPECT_EQ(far.status, 2);
  EXPECT_EQ(first_line(far.err), "orbisk-sim: 'roulette' is not a command (the commands: " + names + ")");
  for (const Case& c : cases) {
    CommandResult r = sim(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(first_line(r.err), c.err);
  }
}

TEST_F(OrbiskSimCli, HelpCommandShowsWhatHelpOptionShows) {
  std::vector<std::string> names = commands();
  ASSERT_GE(names.size(), 8u);
  EXPECT_EQ(sim({"help"}).out, sim({"--help"}).out);
  for (const std::string& name : names) {
    CommandResult by_command = sim({"help", name}), by_option = sim({name, "--help"});
    EXPECT_EQ(by_command.status, 0) << name;
    EXPECT_EQ(by_option.status, 0) << name;
    EXPECT_EQ(by_command.out, by_option.out) << name;
    EXPECT_TRUE(contains(by_command.out, "Usage: orbisk-sim " + name)) << by_command.out;
    // Whatever else the line holds, --help shows the help.
    CommandResult with_more = sim({name, "--help", "extra"});
    EXPECT_EQ(with_more.status, 0) << name << ": " << with_more.err;
    EXPECT_EQ(with_more.out, by_option.out) << name;
  }
}

TEST_F(OrbiskSimCli, HelpTextsSpeakToPlayersWithoutParserNotation) {
  // CLI11's own notation, and the host's inner operation names.
  const std::regex leftovers(
      R"(\((\d+)x\)| x \d\b|\bREQUIRED\b|\{false\}|\{true\}|\b(TEXT|UINT|INT|FLOAT)\b|Excludes:|is_light|)"
      R"(result_check|spin_wheel|max_bets|get_base_units|SUBCOMMAND)");
  std::vector<std::string> pages = {sim({"--help"}).out};
  for (const std::string& name : commands()) pages.push_back(sim({name, "--help"}).out);
  for (const std::string& page : pages) {
    std::smatch m;
    EXPECT_FALSE(std::regex_search(page, m, leftovers)) << "'" << m.str() << "' in:\n" << page;
    for (const std::string& line : lines_of(page)) EXPECT_LE(line.size(), 100u) << line;
  }
  const std::string& top = pages.front();
  for (const char* shown : {"--seed N", "--wheel N,N,...", "--limits A,B,C,D,E,F", "--screen WxH", "--quiet", "--version"})
    EXPECT_TRUE(contains(top, shown)) << shown;
  EXPECT_TRUE(contains(sim({"percentage", "--help"}).out, "Usage: orbisk-sim percentage [OPTIONS] BASE BALANCE GOAL MAX_LOSS\n"));
}

// The help shows the defaults the program starts from, as one would write
// them on the command line.
TEST_F(OrbiskSimCli, HelpShowsTheDefaultsOfTheHostOptions) {
  const orbisk_sim::HostOptions defaults;
  const auto joined = [](const auto& numbers) {
    std::ostringstream out;
    for (const auto& x : numbers) out << (out.tellp() > 0 ? "," : "") << x;
    return out.str();
  };
  std::vector<double> base_units;
  for (const orbisk::Value& unit : defaults.base_units) base_units.push_back(unit.get<double>());
  // The help wraps long lines: read it as one text.
  std::string help = std::regex_replace(sim({"--help"}).out, std::regex("\n +"), " ");
  for (const std::string& shown :
       {"(default: " + joined(defaults.limits) + ")", "(default: " + joined(base_units) + ")",
        "(default: " + std::to_string(defaults.screen_width) + "x" + std::to_string(defaults.screen_height) + ")",
        "(default: " + std::to_string(defaults.light) + ")", "(default: " + (home_ / "orbisk-sim").string() + ")"})
    EXPECT_TRUE(contains(help, shown)) << shown << " in:\n" << help;
}

// Counts are written as the help writes them, "10,000", and percentages
// with two decimals but the exact one, whose digits are the point.
TEST_F(OrbiskSimCli, NumbersAreWrittenInOneStyle) {
  CommandResult sampled = sim({"--seed", "1", "--quiet", "percentage", "1", "100", "50", "100"});
  ASSERT_EQ(sampled.status, 0) << sampled.err;
  EXPECT_TRUE(std::regex_search(
      sampled.out, std::regex(R"(^success percentage: \d+\.\d\d % \(95 % interval \d+\.\d\d % to \d+\.\d\d % over 10,000 runs\)\n)")))
      << sampled.out;
  EXPECT_TRUE(contains(sim({"percentage", "--help"}).out, "10,000"));
  CommandResult exact = sim({"exact", "0.1", "1000", "100", "1000"});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_TRUE(std::regex_search(exact.out, std::regex(R"(^exact success percentage: \d+\.\d{12} % )"))) << exact.out;
  EXPECT_TRUE(std::regex_search(exact.out, std::regex(R"(\n  reach the goal +\d+\.\d\d %\n)"))) << exact.out;
  EXPECT_TRUE(std::regex_search(exact.out, std::regex(R"(, over \d{1,3}(,\d{3})+ situations a run can be in\n$)")))
      << exact.out;
}

TEST_F(OrbiskSimCli, WrongUseExitsWithTwoAndNamesTheBadInput) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{}, "orbisk-sim: give a command (orbisk-sim help lists them)"},
      {{"percentage", "1", "100", "50"},
       "orbisk-sim percentage: BASE BALANCE GOAL MAX_LOSS: 4 values are needed, 3 were given"},
      {{"percentage", "1", "x", "50", "100"}, "orbisk-sim percentage: BALANCE: 'x' is not a number"},
      {{"live", "--bogus"}, "orbisk-sim live: unknown option '--bogus'"},
      {{"--bogus", "live"}, "orbisk-sim live: unknown option '--bogus'"},
      {{"--seed", "x", "live"}, "orbisk-sim live: --seed: 'x' is not a whole number 0 or more"},
      {{"live", "--light", "-"}, "orbisk-sim live: --light: '-' is not a whole number 0 or more"},
      {{"--screen", "big", "live"}, "orbisk-sim live: --screen: 'big' is not WIDTHxHEIGHT in pixels"},
      {{"--wheel", "1,99", "call", "get_numbers", "1"}, "orbisk-sim call: --wheel: '99' is not a result 0 to 36"},
      {{"--wheel", "1,x", "call", "get_numbers", "1"}, "orbisk-sim call: --wheel: 'x' is not a number"},
      {{"sweep", "--base-units", "1,0x10", "100", "50", "100"},
       "orbisk-sim sweep: --base-units: '0x10' is not a number"},
      {{"--limits", "1000,2000,3000,4000,5000,inf", "live"}, "orbisk-sim live: --limits: 'inf' is not a number"},
      // An empty item is no item to leave out, and the table has six limits.
      {{"--wheel", "1,,2", "call", "get_numbers", "1"}, "orbisk-sim call: --wheel: '1,,2' has an empty item"},
      {{"--wheel", ",", "call", "get_numbers", "1"}, "orbisk-sim call: --wheel: ',' has an empty item"},
      {{"call", "get_numbers", "1", "--wheel", ","}, "orbisk-sim call: --wheel: ',' has an empty item"},
      {{"--limits", "1000,,3000,4000,5000,10000", "live"},
       "orbisk-sim live: --limits: '1000,,3000,4000,5000,10000' has an empty item"},
      {{"--limits", "1000,2000,3000,4000,5000", "call", "Drovik_Simulator", "1", "100", "50", "100"},
       "orbisk-sim call: --limits: 6 limits are needed (A,B,C,D,E,F), 5 were given"},
      {{"live", "--limits", "1000,2000,3000,4000,5000,10000,1"},
       "orbisk-sim live: --limits: 6 limits are needed (A,B,C,D,E,F), 7 were given"},
      {{"live", "--style", "custom", "--numbers", "5,17,"}, "orbisk-sim live: --numbers: '5,17,' has an empty item"},
      {{"sweep", "--base-units", ",1", "100", "50", "100"}, "orbisk-sim sweep: --base-units: ',1' has an empty item"},
      {{"call", "get_numbers", "1", "--sed", "3"}, "orbisk-sim call: unknown option '--sed'"},
      {{"call", "--plugin"}, "orbisk-sim call: --plugin needs a value (P)"},
      {{"call"}, "orbisk-sim call: NAME (the entry point to call; call --list shows them) is required"},
      {{"call", "--list", "get_numbers"}, "orbisk-sim call: --list: takes no NAME or ARG, but 'get_numbers' was given"},
      {{"install", "/nonexistent-folder"}, "orbisk-sim install: DIR: Directory does not exist: /nonexistent-folder"},
      // An empty folder name (a shell variable that was not set) is not the
      // current folder: the installer would patch ./index.html, the plug-ins
      // be loaded from there.
      {{"--bundle", "", "call", "--plugin", "Add_strategy_Drovik", "install_outcome"},
       "orbisk-sim call: --bundle: the folder's name is empty (give . for the current folder)"},
      {{"call", "get_numbers", "1", "--plugins", ""},
       "orbisk-sim call: --plugins: the folder's name is empty (give . for the current folder)"},
      // What the run's summary e-mail would refuse after the run has played.
      {{"live", "--casino", "De\nmo"},
       "orbisk-sim live: --casino: \"De\\nmo\" holds a line break (CR, LF, U+0085, U+2028 or U+2029), which "
       "the run's summary e-mail refuses"},
      {{"live", "--currency",
        "US\x1b"
        "D"},
       "orbisk-sim live: --currency: \"US\\u001bD\" holds the control byte 0x1b, which the run's summary e-mail "
       "refuses"},
      {{"--data-dir", "", "history"},
       "orbisk-sim history: --data-dir: the folder's name is empty (give . for the current folder)"},
      // Counts say which whole numbers they take, and one too large for the
      // program is not taken as another.
      {{"history", "--last", "0"}, "orbisk-sim history: --last: '0' is not a whole number 1 or more"},
      {{"history", "--last", "99999999999999999999"},
       "orbisk-sim history: --last: '99999999999999999999' is not a whole number 1 or more"},
      {{"percentage", "--live", "--runs", "1e3", "1", "100", "50", "100"},
       "orbisk-sim percentage: --runs: '1e3' is not a whole number 1 to 1,000,000,000"},
  };
  for (const Case& c : cases) {
    CommandResult r = sim(c.args);
    std::string shown = c.args.empty() ? "(nothing)" : c.args.front();
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    std::vector<std::string> err = lines_of(r.err);
    ASSERT_GE(err.size(), 2u) << r.err;
    EXPECT_EQ(err[0], c.err);
    EXPECT_EQ(err[1].rfind("Usage: orbisk-sim", 0), 0u) << r.err;
  }
}

#ifndef _WIN32  // a Windows command line holds at most 32,767 characters
// A very long wrong argument is named like any other (its message crashed
// orbisk-sim, as the pattern matching of CLI11's texts ran out of stack).
TEST_F(OrbiskSimCli, AVeryLongWrongArgumentIsNamedLikeAnyOther) {
  const std::string arg(100000, 'x');  // below the 128 KiB a single argument may have
  CommandResult r = sim({"call", "get_numbers", arg});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("orbisk-sim call: ARG: '" + arg + "' is neither a JSON literal")) << r.err.size();
}
#endif

// Where orbisk-sim looks for the plug-in `name` in `dir`, in its words:
// the platform's file names, joined with the platform's separator.
std::string looked_for(const fs::path& dir, const std::string& name) {
  std::string looked;
  for (const std::string& file : orbisk::plugin_file_names(name))
    looked += (looked.empty() ? "" : ", ") + (dir / file).string();
  return looked;
}

TEST_F(OrbiskSimCli, AFailedRunExitsWithOneAndOneLineKindAndMessage) {
  const std::string not_found =
      "file error: plug-in 'Drovik' not found (looked for " + looked_for("/nowhere", "Drovik") + ")\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the whole of standard error; --quiet keeps the plug-ins' lines out of it
  };
  const Case cases[] = {
      {{"call", "randomize_numbers", "1", "1"}, "invalid-value error: The two dozen bets must be different.\n"},
      {{"--plugins", "/nowhere", "call", "get_numbers", "1"}, not_found},
      {{"--trace", "/nonexistent-folder/trace", "live"},
       "file error: cannot open the trace file /nonexistent-folder/trace: No such file or directory\n"},
      {{"--wheel", "14", "--quiet", "percentage", "1", "100", "50", "100"}, "host error: wheel script exhausted\n"},
  };
  for (const Case& c : cases) {
    CommandResult r = sim(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
}

// An example as the help or a document writes it: "orbisk-sim ARGS" and,
// after "->" (or "# ->"), the first line it prints.
struct Example {
  std::string command, first_line;
};

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The examples of a help text stand under "Examples:", up to a blank line;
// those of the documents on lines of their own.
std::vector<Example> examples_in(const std::string& text, bool under_heading) {
  std::vector<Example> found;
  bool in_examples = !under_heading;
  for (const std::string& raw : lines_of(text)) {
    std::string line = trim(raw);
    if (under_heading && (line == "Examples:" || line.empty())) in_examples = line == "Examples:";
    if (!in_examples || line.rfind("orbisk-sim ", 0) != 0) continue;
    Example e;
    std::size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) {
      e.first_line = trim(line.substr(arrow + 4));
      line = trim(line.substr(0, arrow));
      if (!line.empty() && line.back() == '#') line = trim(line.substr(0, line.size() - 1));
    } else if (std::size_t hash = line.find(" #"); hash != std::string::npos) {
      line = trim(line.substr(0, hash));
    }
    e.command = line;
    found.push_back(e);
  }
  return found;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The documents whose orbisk-sim lines are examples that must hold.
constexpr const char* kDocumentsWithExamples[] = {"README.md", "docs/guide.md"};

class OrbiskSimExamples : public OrbiskSimCli {
 protected:
  // Every example of the help texts and the documents.
  std::vector<Example> all_examples() const {
    std::vector<Example> all = examples_in(sim({"--help"}).out, true);
    for (const std::string& name : commands()) {
      std::vector<Example> more = examples_in(sim({name, "--help"}).out, true);
      all.insert(all.end(), more.begin(), more.end());
    }
    EXPECT_GE(all.size(), 8u);
    std::size_t in_documents = 0;
    for (const char* document : kDocumentsWithExamples) {
      std::vector<Example> shown = examples_in(slurp(fs::path(ORBISK_TEST_SOURCE_DIR) / document), false);
      EXPECT_GE(shown.size(), 1u) << document;
      in_documents += shown.size();
      all.insert(all.end(), shown.begin(), shown.end());
    }
    EXPECT_GE(in_documents, 20u);
    return all;
  }

  static bool serves_the_form(const Example& e) { return contains(e.command, " form "); }

  // The example's arguments after "orbisk-sim", with DIR standing for
  // `dir`, a folder holding the host's settings form.
  static std::vector<std::string> arguments_of(const Example& e, const fs::path& dir) {
    std::vector<std::string> words = shell_words(e.command);
    EXPECT_EQ(words.at(0), "orbisk-sim");
    words.erase(words.begin());
    for (std::string& word : words) word = std::regex_replace(word, std::regex("\\bDIR\\b"), dir.string());
    return words;
  }

  static fs::path form_copy() {
    fs::path dir = make_temp_dir("drovik-example-");
    fs::copy(fs::path(ORBISK_TEST_SOURCE_DIR) / "host_sim" / "form", dir, fs::copy_options::recursive);
    return dir;
  }
};

TEST_F(OrbiskSimExamples, EveryExampleInTheHelpAndTheReadmeHolds) {
  std::vector<Example> examples;
  for (const Example& e : all_examples())
    if (!serves_the_form(e)) examples.push_back(e);  // the form: TheFormExamplesServe
  // A few at a time, each in a folder of its own: one after another they
  // would take the sum of their times.
  constexpr std::size_t kAtOnce = 6;
  for (std::size_t from = 0; from < examples.size(); from += kAtOnce) {
    std::vector<std::future<CommandResult>> running;
    std::vector<fs::path> dirs;
    for (std::size_t i = from; i < std::min(from + kAtOnce, examples.size()); ++i) {
      dirs.push_back(form_copy());
      running.push_back(std::async(std::launch::async,
                                   [args = arguments_of(examples[i], dirs.back()), env = env()] { return run_sim(args, env); }));
    }
    for (std::size_t k = 0; k < running.size(); ++k) {
      const Example& e = examples[from + k];
      SCOPED_TRACE(e.command);
      CommandResult r = running[k].get();
      if (e.first_line.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
      } else if (r.status == 0) {
        EXPECT_EQ(first_line(r.out), e.first_line);
      } else {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(first_line(r.err), e.first_line);
      }
      fs::remove_all(dirs[k]);
    }
  }
}

TEST_F(OrbiskSimExamples, TheFormExamplesServe) {
  std::vector<std::string> names = commands();
  if (std::find(names.begin(), names.end(), "form") == names.end())
    GTEST_SKIP() << "this build of orbisk-sim has no form command (no form server)";
  int served = 0;
  for (const Example& e : all_examples()) {
    if (!serves_the_form(e)) continue;
    SCOPED_TRACE(e.command);
    fs::path dir = form_copy();
    // The form server runs until it is stopped; a port of its own keeps
    // the test apart from whatever else listens on the machine.
    std::vector<std::string> args = arguments_of(e, dir);
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "--port") args[i + 1] = "0";
    StoppedResult r = run_command_until(ORBISK_TEST_SIM, args, env(), "serving", 10);
    EXPECT_TRUE(r.stopped) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "orbisk-sim form: serving " + dir.string())) << r.out << r.err;
    fs::remove_all(dir);
    ++served;
  }
  EXPECT_GE(served, 1);
}

}  // namespace
}  // namespace drovik::test
