// orbisk-sim-form: the settings form server that `orbisk-sim form` becomes
// once it has worked out the settings file. The address it serves goes to
// standard output; every request it refuses or saves, and why it cannot
// serve, to standard error.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "form_server/form_server.h"

int main(int argc, char** argv) {
  CLI::App app{"The settings form server of orbisk-sim; run it as orbisk-sim form DIR", "orbisk-sim-form"};
  std::string dir, settings_file, next_command = "orbisk-sim live --settings-file";
  int port = 8080;
  app.add_option("DIR", dir, "The form's folder")->required()->check(CLI::ExistingDirectory);
  app.add_option("--port", port, "The port on 127.0.0.1 (0: any free port)")->check(CLI::Range(0, 65535));
  app.add_option("--settings-file", settings_file, "Where each submitted form is saved")->required();
  app.add_option("--next-command", next_command, "The command that the page after a save names");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;  // help on standard output, a wrong use on standard error
  }
  try {
    return orbisk_sim::serve_form(dir, port, settings_file, std::cout, std::cerr, next_command);
  } catch (const std::exception& e) {
    std::cerr << "orbisk-sim form: " << e.what() << std::endl;
    return 1;
  }
}
