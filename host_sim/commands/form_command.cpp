// orbisk-sim form DIR [--port P]: serves the host's settings form from DIR
// on 127.0.0.1 and saves each submitted form as the host's settings file,
// APPDATA/Quillfen_Roulette/form_data.txt, which `live --settings-file`
// then plays.
#include <cstdlib>
#include <iostream>

#include "commands/commands.h"
#include "form_server/form_server.h"
#include "options.h"
#include "orbisk/error.h"
#include "session.h"

namespace orbisk_sim {

void add_form_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("form", "Serve the host's settings form from DIR on 127.0.0.1; each submitted "
                                         "form becomes the settings file that a live run reads");
  auto dir = std::make_shared<std::string>();
  auto port = std::make_shared<int>(8080);
  cmd->add_option("DIR", *dir, "The form's folder (index.html, scripts.js, style.css)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--port", *port, "The port on 127.0.0.1 (0: any free port)")->capture_default_str()->check(
      CLI::Range(0, 65535));
  cmd->callback([&options, &runner, dir, port] {
    runner = [&options, dir, port] {
      // A live run finds the same settings file through the same APPDATA, or
      // through the same --data-dir when APPDATA comes from it.
      const char* own_appdata = std::getenv("APPDATA");
      std::string next = "orbisk-sim live --settings-file";
      if ((!own_appdata || !*own_appdata) && options.data_dir != default_data_dir())
        next = "orbisk-sim --data-dir '" + options.data_dir.string() + "' live --settings-file";
      Session session(options);  // sets APPDATA when the environment has none
      const char* appdata = std::getenv("APPDATA");
      std::filesystem::path folder = std::filesystem::path(appdata) / "Quillfen_Roulette";
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (ec) throw orbisk::Error::file("cannot create " + folder.string() + ": " + ec.message());
      std::cout << "orbisk-sim: settings file: " << (folder / "form_data.txt").string() << std::endl;
      return serve_form(*dir, *port, folder / "form_data.txt", std::cout, next);
    };
  });
}

}  // namespace orbisk_sim
