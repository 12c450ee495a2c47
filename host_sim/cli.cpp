/*
 * Turns the command line into host options and one chosen command, runs that command and returns
 * an exit code. The host options are registered first, then each command adds its subcommand with
 * references to the same options and runner. Parsing fills the options and lets the chosen command
 * set the runner, which is called once the whole line has been accepted. A bad command line gives
 * 2, an error while running gives 1, and otherwise the command's own result is returned.
 */
#include "cli.h"

#include <iostream>
#include <sstream>

#include "cli_values.h"
#include "commands.h"
#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

// Both folder defaults are set before their options are registered, because capture_default_str
// copies the value held at that moment into the help. The callbacks keep a reference to `o`, so it
// must outlive the parse.
void add_host_options(CLI::App& app, HostOptions& o) {
  o.plugins = default_plugin_dir();
  o.data_dir = default_data_dir();
  app.add_option("--plugins", o.plugins, "Folder where plug-ins are looked up")->capture_default_str();
  app.add_option_function<std::string>(
      "--bundle", [&o](const std::string& dir) { o.bundle = dir; },
      "Bundle folder reported to plug-ins (the installer's base folder); default: none");
  app.add_option_function<std::uint64_t>(
      "--seed", [&o](std::uint64_t s) { o.seed = s; },
      "Seeds the wheel and the random source, so a run can be repeated; default: from the system");
  app.add_option_function<std::string>(
      "--wheel",
      [&o](const std::string& text) {
        // Collected apart and assigned only when every item has passed, so a bad item leaves
        // `o.wheel` as it was.
        std::vector<std::int64_t> outcomes;
        for (const std::string& item : split_list(text)) {
          orbisk::Value v = number_argument(item, "--wheel");
          if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 36)
            throw CLI::ValidationError("--wheel", "'" + item + "' is not an outcome 0 to 36");
          outcomes.push_back(v.get<std::int64_t>());
        }
        o.wheel = outcomes;
      },
      "Scripted outcomes N,N,... taken in order by result_check and spin_wheel; when used up the next "
      "draw fails with \"wheel script exhausted\"");
  app.add_option_function<std::string>(
         "--limits",
         [&o](const std::string& text) {
           // Emptied first, so the given list replaces the earlier limits instead of growing them.
           // The default_str below is only help text and sets nothing.
           o.limits.clear();
           for (const std::string& item : split_list(text))
             o.limits.push_back(number_argument(item, "--limits").get<double>());
         },
         "Table limits A,B,C,D,E,F that max_bets answers (A: straight-up, F: dozen)")
      ->default_str("1000,2000,3000,4000,5000,10000");
  app.add_option_function<std::string>(
         "--base-units",
         [&o](const std::string& text) {
           o.base_units = orbisk::Value::array();
           for (const std::string& item : split_list(text)) o.base_units.push_back(number_argument(item, "--base-units"));
         },
         "Candidates that get_base_units answers, as written; an empty list means none")
      ->default_str("0.1,0.2,0.5,1,2,5,10,25");
  app.add_option("--light", o.light, "is_light answers true for its first N questions")->capture_default_str();
  app.add_option_function<std::string>(
         "--screen",
         [&o](const std::string& text) {
           int w = 0, h = 0;
           char x = 0, rest = 0;
           std::istringstream in(text);
           // "1920x1080" reads as 1920, 'x' and 1080; the read into `rest` must then fail, which
           // refuses trailing text as in "1920x1080p". Spaces between the parts pass, since >>
           // skips them.
           if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> rest) || w <= 0 || h <= 0)
             throw CLI::ValidationError("--screen", "'" + text + "' is not WIDTHxHEIGHT in pixels");
           o.screen_width = w;
           o.screen_height = h;
         },
         "Screen size WxH in pixels")
      ->default_str("1920x1080");
  app.add_flag("--real-time", o.real_time, "Sleeps really sleep; without it a virtual clock advances at once");
  app.add_option("--trace", o.trace, "Write every host operation as one JSON line to FILE ('-': standard error)");
  app.add_option("--data-dir", o.data_dir,
                 "Where run history, saved balances, the e-mail outbox and graphs go; APPDATA is set to "
                 "DIR/appdata when the environment has none")
      ->capture_default_str();
}

}  // namespace

int real_main(int argc, char** argv) {
  CLI::App app{
      "orbisk-sim: the reference host for Orbisk plug-ins. It loads the Drovik strategy (and the form\n"
      "installer) by name and stands in for the host application with a simulated casino table.\n\n"
      "Examples:\n"
      "  orbisk-sim call bet_amount_per_level 1 2            -> 28\n"
      "  orbisk-sim call nearest_level base_unit=1 diff=120  -> 2\n"
      "  orbisk-sim live --base-unit 1 --balance 100 --goal 50\n"
      "  orbisk-sim percentage 1 100 50 100\n",
      "orbisk-sim"};
  app.require_subcommand(1);
  app.fallthrough(false);  // host options come before the command
  HostOptions options;
  // The commands get references to `options` and `runner`, so both must live until runner() has
  // returned.
  Runner runner;
  add_host_options(app, options);
  for (AddCommand add : {&add_call_command, &add_live_command, &add_analysis_commands, &add_install_command})
    add(app, options, runner);
#if defined(ORBISK_SIM_FORM_SERVER)  // the form server needs Debian's cpp-httplib library
  add_form_command(app, options, runner);
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Prints the message; the code it returns is dropped for 2. Help requests are ParseErrors too,
    // so their handlers have to stand above this one.
    app.exit(e);
    return 2;
  }
  try {
    // Calling an empty std::function would throw, so no runner counts as a bad command line.
    return runner ? runner() : 2;
  } catch (const orbisk::Error& e) {
    // Brings out what the command has printed so far ahead of the error text.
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
