// The stand-in for the host's settings form: a small web server on the
// loopback interface that serves the form's folder and saves each submitted
// form as the host's settings file.
//
// It answers its own page only (own_page.h): a request whose Host is not
// this server's loopback name and port gets 421, whatever its method; a
// form not sent from a page of the server's own origin 403, and so does one
// without the token that the server puts into each form it serves (a
// hidden field, new for each server). Every answer forbids framing, type
// sniffing, caching and a Referer to other origins.
//
// GET serves files inside the folder only ("/" is index.html): a path with a
// ".." segment gets 400, a path that leads out of the folder through a
// symbolic link 403, anything else that is not a file there 404. POST
// /submit takes a form (application/x-www-form-urlencoded, UTF-8) and
// replaces the settings file atomically by one JSON object holding every
// field but the token as a text, in the order sent; a name sent twice keeps
// its first value, and answers with a page that lists what was saved and
// names the command that plays it. A body that is not such a form gets 400
// (415 for another content type), a form without a style that a live run
// plays 422; none of them changes the file.
//
// Every request is judged by its head before its body is read: a body over
// kMaxBodyBytes gets 413 (also with Expect: 100-continue, which is then not
// answered with 100), conflicting or malformed Content-Length headers 400,
// a POST without Content-Length 411. Slow or many connections from other
// programs are bounded as form_guard.h says; a page that is not a regular
// file (a FIFO, a device) gets 403 without being opened for long. Each
// refusal is a line on the log naming its reason, and a short page.
#ifndef ORBISK_SIM_FORM_SERVER_H_
#define ORBISK_SIM_FORM_SERVER_H_

#include <cstddef>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace orbisk_sim {

class FormServer {
 public:
  // The largest request body accepted.
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

  // Serves `dir` and saves forms into `settings_file`; one line per event
  // goes to `log`. Nothing listens before bind().
  FormServer(std::filesystem::path dir, std::filesystem::path settings_file, std::ostream& log);
  ~FormServer();  // stops the server if it still runs
  FormServer(const FormServer&) = delete;
  FormServer& operator=(const FormServer&) = delete;

  // Binds 127.0.0.1 at `port`, or at a free port for 0. Throws
  // std::runtime_error when the port cannot be had, saying why: "cannot
  // listen on 127.0.0.1:8080: the port is in use by another program; choose
  // another with --port, or --port 0 for any free port".
  void bind(int port);

  // The bound port. REQUIRES: bind() succeeded.
  int port() const;

  // The command that the page after a save tells the user to run (default
  // "orbisk-sim live --settings-file").
  void set_next_command(std::string command);

  // Serves until stop() is called from another thread. REQUIRES: bound.
  void run();

  // Serves on a thread of its own until stop(). REQUIRES: bound.
  void start();

  // Stops serving and waits for the server's threads. Safe to call twice.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Serves `dir` on 127.0.0.1:`port` (0: any free port) until the process ends:
// the address where it serves goes to `out`, each request refused or saved
// to `log`; the page after a save names `next_command`. Returns 1 (after
// logging why) when the port cannot be had, 0 when the server was stopped.
int serve_form(const std::filesystem::path& dir, int port, const std::filesystem::path& settings_file,
               std::ostream& out, std::ostream& log,
               const std::string& next_command = "orbisk-sim live --settings-file");

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_FORM_SERVER_H_
