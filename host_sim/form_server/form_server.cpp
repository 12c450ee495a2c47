#include "form_server/form_server.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fmt/core.h>
#include <httplib.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "form_server/form_guard.h"
#include "form_server/own_page.h"
#include "form_server/peer_user.h"
#include "markup.h"
#include "orbisk/file_read.h"
#include "orbisk/file_write.h"
#include "orbisk/value.h"

namespace orbisk_sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLoopback = "127.0.0.1";

const char* content_type_of(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}

// Sent with every answer: no other page may frame this one or learn where
// it came from, no answer is kept in a cache (the page holds the token of
// this server's run), and no type is guessed from the bytes.
const httplib::Headers kPageHeaders = {
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy", "frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};

// The style values a live run plays; any other is refused by it.
constexpr const char* kStyleKey = "option_menu_drovik_style";
constexpr const char* kPlayedStyles[] = {"Drovik KEX Style", "Drovik Random", "Drovik Custom"};

void answer_page(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(refusal_page(status, reason), "text/html; charset=utf-8");
}

// The path's segments below the root, or nothing when one of them could
// lead elsewhere: "..", "." , a backslash or a NUL.
std::optional<fs::path> relative_request_path(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return std::nullopt;
  fs::path relative;
  std::istringstream segments(path.substr(1));
  for (std::string segment; std::getline(segments, segment, '/');) {
    if (segment == ".." || segment == ".") return std::nullopt;
    if (!segment.empty()) relative /= segment;
  }
  if (path.back() == '/') relative /= "index.html";
  return relative;
}

// True when `inner` is `outer` or lies below it (both canonical).
bool lies_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one urlencoded name or value ('+' is a blank); nothing when a '%'
// is not followed by two hex digits.
std::optional<std::string> form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

// The form's fields as one JSON object of texts, or nothing when the body is
// not a well-formed urlencoded form of UTF-8 texts.
std::optional<orbisk::Value> parse_form(const std::string& body) {
  orbisk::Value fields = orbisk::Value::object();
  if (body.empty()) return fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view pair(body.data() + start, end - start);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    auto name = form_decode(pair.substr(0, equals));
    auto value = form_decode(pair.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    if (!fields.contains(*name)) fields[*name] = *value;
    if (end == body.size()) break;
    start = end + 1;
  }
  try {
    // A strict dump is the UTF-8 check of every name and value.
    (void)fields.dump(-1, ' ', false, orbisk::Value::error_handler_t::strict);
  } catch (const orbisk::Value::exception&) {
    return std::nullopt;
  }
  return fields;
}

// True for application/x-www-form-urlencoded, with no charset or UTF-8.
bool is_form_content_type(const std::string& header) {
  std::string lowered;
  for (char c : header)
    if (c != ' ' && c != '\t') lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string type = lowered.substr(0, lowered.find(';'));
  if (type != "application/x-www-form-urlencoded") return false;
  const std::string params = lowered.find(';') == std::string::npos ? "" : lowered.substr(lowered.find(';'));
  return params.empty() || params == ";charset=utf-8";
}

// Replaces `target` by `text` (orbisk::write_file_atomically), creating
// its folder when missing. Throws and leaves `target` as it was on failure.
void replace_file(const fs::path& target, const std::string& text) {
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  orbisk::write_file_atomically(target, text);
}


// The page after a save: what was saved, where, and the command that plays it.
std::string saved_page(const orbisk::Value& fields, const fs::path& settings_file, const std::string& next_command) {
  std::string rows;
  for (const auto& [name, value] : fields.items())
    rows += fmt::format("<tr><th scope=\"row\">{}</th><td>{}</td></tr>\n", xml_escaped(name),
                        xml_escaped(value.get_ref<const std::string&>()));
  return fmt::format(R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Settings saved</title><link rel="stylesheet" href="style.css"></head>
<body><div class="page"><main class="content">
<p id="saved">Settings saved.</p>
<p id="saved_to">{} fields went to <code>{}</code>:</p>
<table id="saved_fields" class="panel">
<thead><tr><th scope="col">Field</th><th scope="col">Value</th></tr></thead>
<tbody>
{}</tbody>
</table>
<p id="next_step">To play these settings, run <code>{}</code>; the run reads the settings file and empties it.</p>
<p id="money_settings">The money settings are not part of the form: a run takes its base unit, balance, goal and loss limit from the command line of <code>live</code> (<code>--base-unit</code>, <code>--balance</code>, <code>--goal</code>, <code>--max-loss</code>).</p>
<p><a class="btn" href="/">Back to the settings</a></p>
</main></div></body>
</html>
)",
                     fields.size(), xml_escaped(settings_file.string()), rows, xml_escaped(next_command));
}

// A request refused by its head, before any of its body is read: a body
// that is too large or whose length is unclear, so that the bound holds for
// every request, Expect: 100-continue or not.
GuardedServer::Refusal head_refusal(const httplib::Request& req, std::size_t max_body) {
  std::optional<std::uint64_t> length;
  for (std::size_t i = 0, n = req.get_header_value_count("Content-Length"); i < n; ++i) {
    const std::string text = req.get_header_value("Content-Length", i);
    const bool digits = !text.empty() && text.size() <= 18 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) return {400, "Bad Content-Length"};
    const std::uint64_t value = std::stoull(text);
    if (length && *length != value) return {400, "Conflicting Content-Length headers"};
    length = value;
  }
  if (req.has_header("Transfer-Encoding"))
    return length ? GuardedServer::Refusal{400, "Both Transfer-Encoding and Content-Length"}
                  : GuardedServer::Refusal{411, "Length required (no Transfer-Encoding)"};
  if (!length && req.method == "POST") return {411, "Length required"};
  if (length && *length > max_body) return {413, fmt::format("Request body over {} bytes", max_body)};
  return {};
}

#ifndef _WIN32

// Why 127.0.0.1:`port` cannot be had, with what to do about it.
std::string why_port_unavailable(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::strerror(errno);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, kLoopback, &addr.sin_addr);
  const int error = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
  ::close(fd);
  if (error == EADDRINUSE)
    return "the port is in use by another program; choose another with --port, or --port 0 for any free port";
  if (error == EACCES) return "permission denied (ports below 1024 need root); try --port 0 for any free port";
  return error ? std::strerror(error) : "the port could not be bound";
}

#else

std::string why_port_unavailable(int) { return "the port may be in use; try --port 0 for any free port"; }

#endif  // _WIN32

// The bytes of a page, or nothing with `why` set when it cannot be read or
// is not a regular file (the read never blocks on a FIFO).
std::optional<std::string> read_page(const fs::path& file, std::string& why) {
  try {
    return orbisk::read_file(file);
  } catch (const orbisk::PathError& e) {
    why = e.reason();
    return std::nullopt;
  }
}

}  // namespace

struct FormServer::Impl {
  fs::path dir;
  fs::path settings_file;
  std::ostream& log;
  std::mutex log_mutex;
  std::mutex write_mutex;
  std::string next_command = "orbisk-sim live --settings-file";
  FormToken token;
  GuardedServer server;
  int port = -1;
  std::thread thread;
  std::atomic<bool> serving{false};

  Impl(fs::path d, fs::path s, std::ostream& l)
      : dir(std::move(d)),
        settings_file(std::move(s)),
        log(l),
        server(kMaxBodyBytes, [this](const httplib::Request& req) { return check_head(req); }) {}

  // A line of the log; the Host, Origin or Referer it quotes may hold
  // control bytes, shown as \xNN so that they do not act on the terminal.
  void say(const std::string& line) {
    std::string shown;
    for (unsigned char c : line)
      shown += c < 0x20 || c == 0x7f ? fmt::format("\\x{:02x}", c) : std::string(1, static_cast<char>(c));
    std::lock_guard<std::mutex> lock(log_mutex);
    log << "orbisk-sim form: " << shown << std::endl;
  }

  void serve_file(const httplib::Request& req, httplib::Response& res) {
    const auto relative = relative_request_path(req.path);
    if (!relative) return refuse(req, res, 400, "Bad path");
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    const fs::path file = fs::canonical(root / *relative, ec);
    if (ec) return refuse(req, res, 404, "Not found");
    if (!lies_within(file, root)) return refuse(req, res, 403, "Forbidden");
    const fs::file_status status = fs::status(file, ec);
    if (ec || fs::is_directory(status)) return refuse(req, res, 404, "Not found");
    std::string why;
    const auto bytes = fs::is_regular_file(status) ? read_page(file, why) : std::nullopt;
    if (!bytes) return refuse(req, res, 403, why.empty() ? "Not a regular file" : why);
    const char* type = content_type_of(file);
    res.set_content(std::string_view(type).starts_with("text/html") ? token.into_forms_of(*bytes) : *bytes, type);
  }

  // Every request must come from a program of the player's own user (the
  // loopback interface is every user's) and name this server in its Host
  // (else a foreign name resolved to the loopback address would make this
  // server that name's);
  // a form must come from this server's own page and be one that the
  // server takes, all judged before its body is read.
  GuardedServer::Refusal head_refusal_of(const httplib::Request& req) const {
    if (const std::string why = why_not_own_user(req.remote_port, port); !why.empty())
      return {403, "Refused: the request came " + why};
    if (!is_own_host(req.get_header_value("Host"), port))
      return {421, "Misdirected request: Host \"" + req.get_header_value("Host") + "\" is not this server (" +
                       kLoopback + ":" + std::to_string(port) + ")"};
    if (req.method == "POST") {
      if (req.path != "/submit") return {404, "Not found"};
      const std::string why = why_not_own_page({req.get_header_value("Host"), req.get_header_value("Origin"),
                                                req.get_header_value("Referer"),
                                                req.get_header_value("Sec-Fetch-Site")});
      if (!why.empty()) return {403, "Not saved: the form was " + why};
      if (!is_form_content_type(req.get_header_value("Content-Type")))
        return {415, "Expected a form (application/x-www-form-urlencoded)"};
    } else if (req.method != "GET" && req.method != "HEAD") {
      return {405, "Method not allowed"};
    }
    return head_refusal(req, kMaxBodyBytes);
  }

  GuardedServer::Refusal check_head(const httplib::Request& req) {
    GuardedServer::Refusal refusal = head_refusal_of(req);
    if (refusal.status != 0)
      say(fmt::format("refused {} {}: {} {}", req.method, req.path, refusal.status, refusal.reason));
    return refusal;
  }

  // Why the fields cannot be saved (status 0 when they can): the token of
  // this server's page is missing or wrong, or no style that a live run
  // plays is chosen.
  GuardedServer::Refusal why_not_saved(const orbisk::Value& fields) const {
    const auto sent = fields.find(FormToken::kField);
    if (sent == fields.end() || !token.matches(sent->get_ref<const std::string&>()))
      return {403, "Not saved: the form's token is missing or out of date; reload the form's page and save again"};
    const auto style = fields.find(kStyleKey);
    for (const char* played : kPlayedStyles)
      if (style != fields.end() && *style == played) return {};
    return {422, "Not saved: no KEX Drovik style is chosen. Choose the strategy KEX Drovik and one of its styles "
                 "(KEX style, Random style or Custom style), then save again: a live run refuses settings "
                 "without one"};
  }

  void save_form(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    auto fields = parse_form(body);
    if (!fields) return refuse(req, res, 400, "Malformed form");
    if (const GuardedServer::Refusal refusal = why_not_saved(*fields); refusal.status != 0)
      return refuse(req, res, refusal.status, refusal.reason);
    fields->erase(FormToken::kField);
    try {
      std::lock_guard<std::mutex> lock(write_mutex);
      replace_file(settings_file, fields->dump());
    } catch (const std::exception& e) {
      say(std::string("could not save the settings: ") + e.what());
      return answer_page(res, 500, "Could not save the settings");
    }
    say(fmt::format("saved {} fields to {}", fields->size(), settings_file.string()));
    res.set_content(saved_page(*fields, settings_file, next_command), "text/html; charset=utf-8");
  }

  void refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& why) {
    say(fmt::format("refused {} {}: {} {}", req.method, req.path, status, why));
    answer_page(res, status, why);
  }

  void route() {
    // SO_REUSEADDR only: httplib's default SO_REUSEPORT would let a second
    // server take the same port and share its requests without an error.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
#ifdef _WIN32
      ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof(yes));
#else
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
    });
    server.set_default_headers(kPageHeaders);
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve_file(req, res); });
    // The body is read here rather than by httplib, whose own bound for a
    // form (8 KB) would answer before this server's, without a word.
    server.Post("/submit", [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& read) {
      std::string body;
      if (!read([&body](const char* data, std::size_t n) {
            body.append(data, n);
            return true;
          }))
        return refuse(req, res, 400, "The form's body did not arrive whole");
      save_form(req, body, res);
    });
  }
};

FormServer::FormServer(fs::path dir, fs::path settings_file, std::ostream& log)
    : impl_(std::make_unique<Impl>(std::move(dir), std::move(settings_file), log)) {
  impl_->route();
}

FormServer::~FormServer() { stop(); }

void FormServer::bind(int port) {
  const int bound = port == 0 ? impl_->server.bind_to_any_port(kLoopback)
                              : (impl_->server.bind_to_port(kLoopback, port) ? port : -1);
  if (bound < 0)
    throw std::runtime_error(fmt::format("cannot listen on {}:{}: {}", kLoopback, port, why_port_unavailable(port)));
  impl_->server.widen_backlog();
  impl_->port = bound;
}

int FormServer::port() const { return impl_->port; }

void FormServer::set_next_command(std::string command) { impl_->next_command = std::move(command); }

void FormServer::run() {
  impl_->serving = true;
  impl_->server.listen_after_bind();
  impl_->serving = false;
}

void FormServer::start() {
  impl_->serving = true;
  impl_->thread = std::thread([this] {
    impl_->server.listen_after_bind();
    impl_->serving = false;
  });
}

void FormServer::stop() {
  // The server only takes a stop once its loop runs; the loop starts at once
  // after start(), so this wait is short.
  while (impl_->serving && !impl_->server.is_running()) std::this_thread::yield();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int serve_form(const fs::path& dir, int port, const fs::path& settings_file, std::ostream& out, std::ostream& log,
               const std::string& next_command) {
  FormServer server(dir, settings_file, log);
  server.set_next_command(next_command);
  try {
    server.bind(port);
  } catch (const std::exception& e) {
    log << "orbisk-sim form: " << e.what() << std::endl;
    return 1;
  }
  out << "orbisk-sim form: serving " << dir.string() << " at http://" << kLoopback << ":" << server.port()
      << "/ (settings go to " << settings_file.string() << ")" << std::endl;
  server.run();
  return 0;
}

}  // namespace orbisk_sim
