// orbisk-sim form DIR [--port P]: serves the host's settings form from DIR
// on 127.0.0.1 and saves each submitted form as the host's settings file,
// APPDATA/Quillfen_Roulette/form_data.txt, which `live --settings-file`
// then plays.
//
// The server is a program of its own, orbisk-sim-form beside orbisk-sim, so
// that the other commands load none of its libraries (an HTTP server with
// TLS and compression). This command works out the settings file and then
// becomes that program (exec), so that signals and the exit status are the
// server's own.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "commands/cli_values.h"
#include "commands/commands.h"
#include "options.h"
#include "orbisk/error.h"
#include "session.h"

namespace orbisk_sim {
namespace {

constexpr const char* kServerProgram = "orbisk-sim-form";

// Replaces this process by the form server. Returns only when it cannot
// be started, by throwing why.
[[noreturn]] void become_form_server(const std::string& dir, int port, const std::filesystem::path& settings_file,
                                     const std::string& next_command) {
  const std::filesystem::path server = executable_path().parent_path() / kServerProgram;
  const std::string port_text = std::to_string(port), settings_text = settings_file.string(),
                    server_text = server.string();
  const char* argv[] = {server_text.c_str(), "--port", port_text.c_str(), "--settings-file", settings_text.c_str(),
                        "--next-command", next_command.c_str(), "--", dir.c_str(), nullptr};
  std::cout.flush();
  std::cerr.flush();
  ::execv(server_text.c_str(), const_cast<char* const*>(argv));
  throw orbisk::Error::file("cannot start the form server " + server_text + ": " + std::strerror(errno) +
                            " (it is installed beside orbisk-sim)");
}

}  // namespace

void add_form_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("form", "Serve the host's settings form from DIR on 127.0.0.1; each submitted "
                                         "form becomes the settings file that a live run reads");
  auto dir = std::make_shared<std::string>();
  auto port = std::make_shared<int>(8080);
  cmd->add_option("DIR", *dir, "The form's folder (index.html, scripts.js, style.css)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--port", *port, "The port on 127.0.0.1 (0: any free port)")
      ->capture_default_str()
      ->check(whole_number_from(0, 65535));
  cmd->callback([&options, &runner, dir, port] {
    runner = [&options, dir, port]() -> int {
      // A live run finds the same settings file through the same APPDATA, or
      // through the same --data-dir when APPDATA comes from it.
      const char* own_appdata = std::getenv("APPDATA");
      std::string next = "orbisk-sim live --settings-file";
      if ((!own_appdata || !*own_appdata) && options.data_dir != default_data_dir())
        next = "orbisk-sim --data-dir '" + options.data_dir.string() + "' live --settings-file";
      { Session session(options); }  // sets APPDATA when the environment has none
      const char* appdata = std::getenv("APPDATA");
      std::filesystem::path folder = std::filesystem::path(appdata) / "Quillfen_Roulette";
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (ec) throw orbisk::Error::file("cannot create " + folder.string() + ": " + ec.message());
      become_form_server(*dir, *port, folder / "form_data.txt", next);
    };
  });
}

}  // namespace orbisk_sim
