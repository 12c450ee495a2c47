// The stand-in form server on the loopback interface: files of its folder
// only, and each submitted form saved whole as the settings file.
#include "form_server/form_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The server links Debian's cpp-httplib, whose compile flags (from its
// pkg-config file) define CPPHTTPLIB_OPENSSL_SUPPORT. Builds without that
// library (the Windows cross-build) leave the form server out.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "form_server/form_guard.h"
#include "form_server/own_page.h"
#define DROVIK_HAVE_HTTPLIB 1
#endif

namespace orbisk_sim {
namespace {

#ifdef DROVIK_HAVE_HTTPLIB

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A plain TCP connection to the server, for requests that no client
// library would send. Reads wait at most `timeout`.
class RawConnection {
 public:
  RawConnection(int port, std::chrono::seconds timeout = std::chrono::seconds(5)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{static_cast<time_t>(timeout.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }

  // What the server sends until it closes, the read times out, or a whole
  // head has come (with `head_only`).
  std::string receive(bool head_only = false) {
    std::string got;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
      if (head_only && got.find("\r\n\r\n") != std::string::npos) return got;
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

class FormServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "form-server-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "form" / "sub");
    fs::create_directories(root_ / "data");
    write_file(root_ / "form" / "index.html", kPage);
    write_file(root_ / "form" / "scripts.js", "go();\n");
    write_file(root_ / "form" / "sub" / "style.css", "p {}\n");
    write_file(root_ / "secret.txt", "secret\n");
    write_file(settings(), "previous");
    server_ = std::make_unique<FormServer>(root_ / "form", settings(), log_);
    server_->bind(0);
    server_->start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    token_ = token_of(*server_);
  }
  void TearDown() override {
    server_->stop();
    fs::remove_all(root_);
  }

  static constexpr const char* kPage = "<form method=\"post\" action=\"/submit\">\n<p>form</p>\n</form>\n";

  fs::path settings() const { return root_ / "data" / "form_data.txt"; }
  std::string own_origin() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

  // The token of the server's page, read from the page as a browser reads it.
  static std::string token_of(const FormServer& server) {
    httplib::Client client("127.0.0.1", server.port());
    auto page = client.Get("/");
    std::smatch m;
    if (!page || !std::regex_search(page->body, m, std::regex("name=\"form_token\" value=\"([0-9a-f]+)\"")))
      return "";
    return m[1];
  }

  // `body` as the server's own page sends it: with the page's token.
  std::string from_page(const std::string& body) const {
    return "form_token=" + token_ + (body.empty() ? "" : "&" + body);
  }

  // Posts `body` (with the page's token) as the server's own page does.
  httplib::Result post_from_page(const std::string& body, const std::string& type = kForm,
                                 const std::string& path = "/submit") {
    return client_->Post(path.c_str(), {{"Origin", own_origin()}}, from_page(body), type.c_str());
  }

  int post(const std::string& body, const std::string& type = kForm, const std::string& path = "/submit") {
    auto res = post_from_page(body, type, path);
    return res ? res->status : -1;
  }

  // The answer's status line and headers to a request written whole.
  std::string raw_head(const std::string& request) {
    RawConnection c(server_->port());
    if (!c.send(request)) return "";
    return c.receive(true);
  }

  static constexpr const char* kForm = "application/x-www-form-urlencoded";
  int get(const std::string& path) {
    auto res = client_->Get(path.c_str());
    return res ? res->status : -1;
  }

  fs::path root_;
  std::ostringstream log_;
  std::unique_ptr<FormServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::string token_;
};

TEST_F(FormServerTest, ServesTheFilesOfItsFolder) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<form method=\"post\" action=\"/submit\"><input type=\"hidden\" name=\"form_token\" value=\"" +
                            token_ + "\">\n<p>form</p>\n</form>\n");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  auto script = client_->Get("/scripts.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "go();\n");
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  auto style = client_->Get("/sub/style.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->body, "p {}\n");
}

TEST_F(FormServerTest, RefusesPathsOutsideItsFolder) {
  fs::create_symlink(root_ / "secret.txt", root_ / "form" / "link.txt");
  fs::create_directory_symlink(root_ / "data", root_ / "form" / "data");
  fs::create_symlink(root_ / "form" / "scripts.js", root_ / "form" / "inside.js");
  EXPECT_EQ(get("/../secret.txt"), 400);
  EXPECT_EQ(get("/sub/../../secret.txt"), 400);
  EXPECT_EQ(get("/%2e%2e/secret.txt"), 400);
  EXPECT_EQ(get("/sub/%2E%2E/index.html"), 400);
  EXPECT_EQ(get("/link.txt"), 403);
  EXPECT_EQ(get("/data/form_data.txt"), 403);
  EXPECT_EQ(get("/missing.html"), 404);
  EXPECT_EQ(get("/sub"), 404);
  EXPECT_EQ(get("/sub/"), 404);
  EXPECT_EQ(get("/submit"), 404);
  EXPECT_EQ(get("/inside.js"), 200);
}

TEST_F(FormServerTest, SavesTheFormAsOneJsonObjectOfTexts) {
  ASSERT_EQ(::chmod(settings().c_str(), 0600), 0);
  EXPECT_EQ(post("option_menu_strategy=Drovik&option_menu_drovik_style=Drovik+Custom&drovik_first_dozen_bet=1"
                 "&drovik_number_1=&note=a%26b%3Dc+%E2%80%93&drovik_first_dozen_bet=3"),
            200);
  EXPECT_EQ(read_file(settings()),
            "{\"option_menu_strategy\":\"Drovik\",\"option_menu_drovik_style\":\"Drovik Custom\","
            "\"drovik_first_dozen_bet\":\"1\",\"drovik_number_1\":\"\",\"note\":\"a&b=c \xE2\x80\x93\"}");
  EXPECT_EQ(fs::status(settings()).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "data"), fs::directory_iterator()), 1);
  EXPECT_NE(log_.str().find("saved 5 fields to " + settings().string()), std::string::npos);

  EXPECT_EQ(post("option_menu_drovik_style=Drovik+Random", "application/x-www-form-urlencoded; charset=UTF-8"), 200);
  EXPECT_EQ(read_file(settings()), "{\"option_menu_drovik_style\":\"Drovik Random\"}");
}

TEST_F(FormServerTest, CreatesTheSettingsFolderWhenMissing) {
  server_->stop();
  FormServer other(root_ / "form", root_ / "new" / "Quillfen_Roulette" / "form_data.txt", log_);
  other.bind(0);
  other.start();
  httplib::Client client("127.0.0.1", other.port());
  auto res = client.Post("/submit", {{"Origin", "http://127.0.0.1:" + std::to_string(other.port())}},
                         "form_token=" + token_of(other) + "&option_menu_drovik_style=Drovik+Random",
                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(read_file(root_ / "new" / "Quillfen_Roulette" / "form_data.txt"),
            "{\"option_menu_drovik_style\":\"Drovik Random\"}");
  other.stop();
  other.stop();
}

TEST_F(FormServerTest, PageAfterSavingSaysWhatWasSavedAndWhatToRunNext) {
  auto res = post_from_page("option_menu_drovik_style=Drovik+Custom&note=%3Cb%3E+%26");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<p id=\"saved\">Settings saved.</p>"), std::string::npos);
  EXPECT_NE(res->body.find("2 fields went to <code>" + settings().string() + "</code>"), std::string::npos);
  EXPECT_NE(res->body.find("<tr><th scope=\"row\">option_menu_drovik_style</th><td>Drovik Custom</td></tr>"),
            std::string::npos);
  EXPECT_NE(res->body.find("<tr><th scope=\"row\">note</th><td>&lt;b&gt; &amp;</td></tr>"), std::string::npos);
  EXPECT_NE(res->body.find("run <code>orbisk-sim live --settings-file</code>"), std::string::npos);
  EXPECT_NE(res->body.find("base unit, balance, goal and loss limit from the command line of <code>live</code>"),
            std::string::npos);
  EXPECT_EQ(res->body.find("form_token"), std::string::npos);
}

// Twenty other programs that dribble a request a byte a second do not
// keep a normal request from its answer.
TEST_F(FormServerTest, SlowClientsDoNotStarveANormalRequest) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 20; ++i) slow.push_back(std::make_unique<RawConnection>(server_->port()));
  std::atomic<bool> done{false};
  std::thread dribbler([&] {
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\nX-Slow: " + std::string(100, 'x');
    for (std::size_t at = 0; !done && at < request.size(); ++at) {
      for (auto& c : slow) c->send(request.substr(at, 1));
      for (int tick = 0; tick < 10 && !done; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // every slow client has begun
  httplib::Client client("127.0.0.1", server_->port());
  client.set_read_timeout(4, 0);
  client.set_connection_timeout(4, 0);
  auto res = client.Get("/");
  done = true;
  dribbler.join();
  ASSERT_TRUE(res) << "no answer while slow clients hold connections: " << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<p>form</p>"), std::string::npos);
}

TEST_F(FormServerTest, ManyIdleConnectionsDoNotLockANormalRequestOut) {
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (std::size_t i = 0; i < GuardedServer::kMaxConnections + 10; ++i)
    idle.push_back(std::make_unique<RawConnection>(server_->port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  httplib::Client client("127.0.0.1", server_->port());
  client.set_read_timeout(4, 0);
  auto res = client.Get("/scripts.js");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
}

// The body bound holds before the body is read, whether the client waits
// for 100 Continue or sends its body at once; a head has a bound of its own.
TEST_F(FormServerTest, OversizedBodyIsRefusedBeforeItIsRead) {
  const std::string head =
      "POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\nOrigin: " + own_origin() +
      "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 300000000\r\n";
  {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.send(head + "Expect: 100-continue\r\n\r\n"));
    const std::string answer = c.receive(true);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 ")) << answer;
  }
  {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.send(head + "\r\na=" + std::string(1000, 'x')));
    const std::string answer = c.receive(true);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 ")) << answer;
  }
  {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\nX-Big: " + std::string(GuardedServer::kMaxHeadBytes, 'x') +
                       "\r\n\r\n"));
    const std::string answer = c.receive(true);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
  }
  EXPECT_EQ(read_file(settings()), "previous");
  EXPECT_NE(log_.str().find("refused POST /submit: 413 Request body over 65536 bytes"), std::string::npos);
}

TEST_F(FormServerTest, UnclearBodyLengthIsRefused) {
  struct Case {
    const char* headers;
    const char* status;
  };
  const Case cases[] = {
      {"Content-Length: 3\r\nContent-Length: 13\r\n", "HTTP/1.1 400 "},
      {"Content-Length: 3, 13\r\n", "HTTP/1.1 400 "},
      {"Content-Length: -1\r\n", "HTTP/1.1 400 "},
      {"Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1 400 "},
      {"Transfer-Encoding: chunked\r\n", "HTTP/1.1 411 "},
      {"", "HTTP/1.1 411 "},
  };
  for (const Case& c : cases) {
    RawConnection connection(server_->port());
    ASSERT_TRUE(connection.send("POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
                                "\r\nOrigin: " + own_origin() +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\n" + c.headers +
                                "\r\na=1&b=2&c=3"));
    const std::string answer = connection.receive(true);
    EXPECT_TRUE(answer.starts_with(c.status)) << c.headers << answer;
  }
  EXPECT_EQ(read_file(settings()), "previous");
}

TEST_F(FormServerTest, PageThatIsNotARegularFileIsRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo((root_ / "form" / "pipe.html").c_str(), 0600), 0);
  client_->set_read_timeout(4, 0);
  EXPECT_EQ(get("/pipe.html"), 403);
  EXPECT_NE(log_.str().find("refused GET /pipe.html: 403 Not a regular file"), std::string::npos);
  EXPECT_EQ(get("/"), 200);
}

struct RefusedPost {
  const char* name;
  std::string body;
  std::string type;
  std::string path;
  int status;
};

class FormServerRefusalTest : public FormServerTest, public ::testing::WithParamInterface<RefusedPost> {};

TEST_P(FormServerRefusalTest, AnswersFourHundredsAndKeepsTheFile) {
  const RefusedPost& c = GetParam();
  EXPECT_EQ(post(c.body, c.type, c.path), c.status);
  EXPECT_EQ(read_file(settings()), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "data"), fs::directory_iterator()), 1);
}

const std::string kForm = "application/x-www-form-urlencoded";
const std::string kStyle = "option_menu_drovik_style=Drovik+Custom";

INSTANTIATE_TEST_SUITE_P(
    Bodies, FormServerRefusalTest,
    ::testing::Values(RefusedPost{"json", "{\"a\":\"1\"}", "application/json", "/submit", 415},
                      RefusedPost{"text", "a=1", "text/plain", "/submit", 415},
                      RefusedPost{"other_charset", "a=1", kForm + "; charset=latin1", "/submit", 415},
                      RefusedPost{"multipart",
                                  "--x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--x--\r\n",
                                  "multipart/form-data; boundary=x", "/submit", 415},
                      RefusedPost{"no_equals", "a=1&b", kForm, "/submit", 400},
                      RefusedPost{"empty_name", "=1", kForm, "/submit", 400},
                      RefusedPost{"empty_pair", "a=1&&b=2", kForm, "/submit", 400},
                      RefusedPost{"bad_escape", "a=%zz", kForm, "/submit", 400},
                      RefusedPost{"cut_escape", "a=%4", kForm, "/submit", 400},
                      RefusedPost{"not_utf8", "a=%FF", kForm, "/submit", 400},
                      RefusedPost{"json_as_form", "{\"a\":\"1\"}", kForm, "/submit", 400},
                      RefusedPost{"oversized", kStyle + "&a=" + std::string(FormServer::kMaxBodyBytes, 'x'), kForm,
                                  "/submit", 413},
                      RefusedPost{"elsewhere", kStyle, kForm, "/index.html", 404},
                      RefusedPost{"no_style", "option_menu_strategy=Drovik", kForm, "/submit", 422},
                      RefusedPost{"empty_style", "option_menu_drovik_style=", kForm, "/submit", 422},
                      RefusedPost{"style_in_other_letters", "option_menu_drovik_style=drovik+custom", kForm,
                                  "/submit", 422},
                      RefusedPost{"another_strategy", "option_menu_strategy=Tessel&tessel_base=5", kForm, "/submit",
                                  422}),
    [](const ::testing::TestParamInfo<RefusedPost>& param_info) { return std::string(param_info.param.name); });

// Only the server's own names reach it: any other Host (a foreign name that
// resolves to the loopback address, another port) is refused whatever the
// method, before anything is served or saved.
TEST_F(FormServerTest, AnswersOnlyItsOwnHostNames) {
  const std::string port = std::to_string(server_->port());
  struct Case {
    std::string host;
    bool own;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port, true},      {"localhost:" + port, true},      {"LocalHost:" + port, true},
      {"[::1]:" + port, true},          {"evil.example:" + port, false},  {"127.0.0.1", false},
      {"127.0.0.1:1" + port, false},    {"localhost.evil.example:" + port, false},
      {"127.0.0.2:" + port, false},     {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string host_line = c.host.empty() ? "" : "Host: " + c.host + "\r\n";
    const std::string get = raw_head("GET / HTTP/1.1\r\n" + host_line + "Connection: close\r\n\r\n");
    EXPECT_TRUE(get.starts_with(c.own ? "HTTP/1.1 200 " : "HTTP/1.1 421 ")) << get;
    const std::string body = from_page(kStyle);
    const std::string post = raw_head("POST /submit HTTP/1.1\r\n" + host_line + "Origin: http://" + c.host +
                                      "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    EXPECT_TRUE(post.starts_with(c.own ? "HTTP/1.1 200 " : "HTTP/1.1 421 ")) << post;
    if (!c.own) {
      EXPECT_EQ(read_file(settings()), "previous");
      EXPECT_EQ(post.find(settings().string()), std::string::npos) << "a foreign name learns the settings file";
    }
    write_file(settings(), "previous");
  }
  EXPECT_NE(log_.str().find("refused GET /: 421 Misdirected request: Host \"evil.example:" + port + "\""),
            std::string::npos)
      << log_.str();
}

// What a request carries reaches the log with its control bytes shown as
// \xNN: no request can move the terminal's cursor, colour it or begin a
// line of its own there.
TEST_F(FormServerTest, LogShowsTheControlBytesOfARequest) {
  const std::string port = std::to_string(server_->port());
  const std::string body = from_page(kStyle);
  const std::string requests[] = {
      "GET / HTTP/1.1\r\nHost: evil\x1b[2J\x07:" + port + "\r\nConnection: close\r\n\r\n",
      "POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: http://evil\x1b[31m\r\n" +
          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body,
  };
  for (const std::string& request : requests) EXPECT_FALSE(raw_head(request).empty());
  const std::string log = log_.str();
  EXPECT_NE(log.find("Host \"evil\\x1b[2J\\x07:" + port + "\""), std::string::npos) << log;
  EXPECT_NE(log.find("(Origin: http://evil\\x1b[31m)"), std::string::npos) << log;
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7f; }),
            0)
      << log;
  EXPECT_EQ(read_file(settings()), "previous");
}

// The loopback interface is every user's: a program of another user gets
// neither the page, with its token, nor a save.
TEST_F(FormServerTest, AnswersOnlyProgramsOfItsOwnUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a program as another user";
  const std::string port = std::to_string(server_->port());
  const std::string body = from_page(kStyle);
  const std::string requests[] = {
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close\r\n\r\n",
      "POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: " + own_origin() +
          "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body,
  };
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  for (const std::string& request : requests) {
    int answer_pipe[2];
    ASSERT_EQ(::pipe(answer_pipe), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {  // the other user's program: system calls only, as the test runs threads
      char answer[512];
      ssize_t n = 0;
      int fd = -1;
      if (::setgid(65534) == 0 && ::setuid(65534) == 0 && (fd = ::socket(AF_INET, SOCK_STREAM, 0)) >= 0 &&
          ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
          ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()))
        n = ::read(fd, answer, sizeof answer);
      if (n > 0) (void)!::write(answer_pipe[1], answer, static_cast<std::size_t>(n));
      ::_exit(0);
    }
    ::close(answer_pipe[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(answer_pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(answer_pipe[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 ")) << answer;
    EXPECT_EQ(answer.find("form_token"), std::string::npos) << answer;
  }
  EXPECT_EQ(read_file(settings()), "previous");
  EXPECT_NE(log_.str().find(": 403 Refused: the request came from a program of another user (uid 65534), not of "
                            "the user running the server (uid 0)"),
            std::string::npos)
      << log_.str();
}

// A form is saved only when it comes from a page of the server's own origin
// and carries the token of the page the server served.
struct Sender {
  const char* name;
  const char* origin;   // "OWN": the server's own origin; PORT: its port
  const char* referer;  // "OWN/": a page of the server's own origin
  const char* fetch_site;
  const char* token;  // "PAGE": the page's token
  int status;
};

class FormServerSenderTest : public FormServerTest, public ::testing::WithParamInterface<Sender> {
 protected:
  std::string own(const char* text) const {
    const std::string with_own = std::regex_replace(text, std::regex("OWN"), own_origin());
    return std::regex_replace(with_own, std::regex("PORT"), std::to_string(server_->port()));
  }
};

TEST_P(FormServerSenderTest, SavesOnlyFromItsOwnPage) {
  const Sender& c = GetParam();
  httplib::Headers headers;
  if (*c.origin) headers.emplace("Origin", own(c.origin));
  if (*c.referer) headers.emplace("Referer", own(c.referer));
  if (*c.fetch_site) headers.emplace("Sec-Fetch-Site", c.fetch_site);
  const std::string token = std::string(c.token) == "PAGE" ? token_ : c.token;
  const std::string body = (*c.token ? "form_token=" + token + "&" : "") + kStyle;
  auto res = client_->Post("/submit", headers, body, kForm);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, c.status);
  if (c.status == 200) {
    EXPECT_EQ(read_file(settings()), "{\"option_menu_drovik_style\":\"Drovik Custom\"}");
    return;
  }
  EXPECT_EQ(read_file(settings()), "previous");
  EXPECT_NE(res->body.find("<p id=\"refused\">Not saved: "), std::string::npos) << res->body;
  EXPECT_NE(log_.str().find("refused POST /submit: 403 Not saved: "), std::string::npos) << log_.str();
}

INSTANTIATE_TEST_SUITE_P(
    Senders, FormServerSenderTest,
    ::testing::Values(
        Sender{"own_origin", "OWN", "", "", "PAGE", 200},
        Sender{"own_origin_same_origin_fetch", "OWN", "OWN/", "same-origin", "PAGE", 200},
        Sender{"own_referer_without_origin", "", "OWN/index.html", "", "PAGE", 200},
        Sender{"other_port", "http://127.0.0.1:1", "", "", "PAGE", 403},
        Sender{"other_name_of_this_machine", "http://localhost:PORT", "", "", "PAGE", 403},
        Sender{"foreign_site", "http://evil.example", "", "", "PAGE", 403},
        Sender{"null_origin", "null", "", "", "PAGE", 403},
        Sender{"foreign_referer_without_origin", "", "http://evil.example/OWN/", "", "PAGE", 403},
        Sender{"neither_origin_nor_referer", "", "", "", "PAGE", 403},
        Sender{"cross_site_fetch", "OWN", "", "cross-site", "PAGE", 403},
        Sender{"same_site_fetch_of_another_port", "OWN", "", "same-site", "PAGE", 403},
        Sender{"no_token", "OWN", "", "", "", 403},
        Sender{"wrong_token", "OWN", "", "", "00000000000000000000000000000000000000000000000000000000000000ff",
               403},
        Sender{"short_token", "OWN", "", "", "0", 403}),
    [](const ::testing::TestParamInfo<Sender>& param_info) { return std::string(param_info.param.name); });

// A page served by an earlier start of the server does not save into this one.
TEST_F(FormServerTest, TokenIsNewForEachStart) {
  FormServer other(root_ / "form", root_ / "other.json", log_);
  other.bind(0);
  other.start();
  const std::string other_token = token_of(other);
  other.stop();
  ASSERT_TRUE(std::regex_match(token_, std::regex("[0-9a-f]{64}"))) << token_;
  ASSERT_TRUE(std::regex_match(other_token, std::regex("[0-9a-f]{64}"))) << other_token;
  EXPECT_NE(other_token, token_);
  auto res = client_->Post("/submit", {{"Origin", own_origin()}}, "form_token=" + other_token + "&" + kStyle, kForm);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_EQ(read_file(settings()), "previous");
}

// The five headers that keep the page out of other pages' frames, caches and
// type guesses come with every answer: pages, refusals by head or handler,
// saves.
TEST_F(FormServerTest, EveryAnswerForbidsFramingSniffingAndCaching) {
  const std::string port = std::to_string(server_->port());
  const std::string answers[] = {
      raw_head("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close\r\n\r\n"),
      raw_head("GET /missing HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close\r\n\r\n"),
      raw_head("GET / HTTP/1.1\r\nHost: evil.example:" + port + "\r\nConnection: close\r\n\r\n"),
      raw_head("POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: " + own_origin() +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 999999\r\n"
               "Expect: 100-continue\r\n\r\n"),
      raw_head("POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: " + own_origin() +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 1\r\nConnection: close\r\n\r\n"
               "x"),
      raw_head("POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: " + own_origin() +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(from_page(kStyle).size()) + "\r\nConnection: close\r\n\r\n" + from_page(kStyle)),
  };
  const char* statuses[] = {"200", "404", "421", "413", "400", "200"};
  for (std::size_t i = 0; i < std::size(answers); ++i) {
    const std::string& answer = answers[i];
    SCOPED_TRACE(answer);
    EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.1 ") + statuses[i] + " "));
    for (const char* header :
         {"X-Frame-Options: DENY\r\n", "Content-Security-Policy: frame-ancestors 'none'\r\n",
          "X-Content-Type-Options: nosniff\r\n", "Referrer-Policy: same-origin\r\n", "Cache-Control: no-store\r\n"})
      EXPECT_NE(answer.find(header), std::string::npos) << header;
  }
}

// The bound on a form is the one the server states, 64 KB, not the HTTP
// library's own for a form (8 KB, answered with an empty page and no log).
TEST_F(FormServerTest, TakesAFormUpToItsStatedBound) {
  const std::string note = "&note=" + std::string(32 * 1024, 'x');
  EXPECT_EQ(post(kStyle + note), 200);
  EXPECT_EQ(read_file(settings()), "{\"option_menu_drovik_style\":\"Drovik Custom\",\"note\":\"" +
                                       std::string(32 * 1024, 'x') + "\"}");
  auto over = post_from_page(kStyle + "&note=" + std::string(FormServer::kMaxBodyBytes, 'x'));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  EXPECT_NE(over->body.find("<p id=\"refused\">Request body over 65536 bytes</p>"), std::string::npos) << over->body;
  EXPECT_NE(log_.str().find("refused POST /submit: 413 Request body over 65536 bytes"), std::string::npos);
}

// A form without a style that a live run plays is not saved: the run would
// empty the settings file and then refuse it.
TEST_F(FormServerTest, FormWithoutAStyleIsNotSavedAndThePageSaysWhy) {
  auto res = post_from_page("option_menu_strategy=Drovik&drovik_first_dozen_bet=");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 422);
  EXPECT_NE(res->body.find("Not saved: no KEX Drovik style is chosen. Choose the strategy KEX Drovik and one of its "
                           "styles (KEX style, Random style or Custom style), then save again"),
            std::string::npos)
      << res->body;
  EXPECT_EQ(read_file(settings()), "previous");
  EXPECT_NE(log_.str().find("refused POST /submit: 422 Not saved: no KEX Drovik style"), std::string::npos);
}

TEST(FormServerOwnPage, KnowsItsOwnHostNames) {
  EXPECT_TRUE(is_own_host("127.0.0.1:8080", 8080));
  EXPECT_TRUE(is_own_host("localhost:8080", 8080));
  EXPECT_TRUE(is_own_host("[::1]:8080", 8080));
  EXPECT_TRUE(is_own_host("localhost", 80));
  EXPECT_FALSE(is_own_host("localhost", 8080));
  EXPECT_FALSE(is_own_host("127.0.0.1:80800", 8080));
  EXPECT_FALSE(is_own_host("127.0.0.1:8080.evil.example", 8080));
  EXPECT_FALSE(is_own_host("127.0.0.1:8080 ", 8080));
}

TEST(FormServerOwnPage, ReadsTheOriginOfAUrl) {
  EXPECT_EQ(origin_of("http://127.0.0.1:8080/index.html?x#y"), "http://127.0.0.1:8080");
  EXPECT_EQ(origin_of("HTTP://LocalHost:8080"), "http://localhost:8080");
  EXPECT_EQ(origin_of("http://localhost:80/"), "http://localhost");
  EXPECT_EQ(origin_of("https://example.com:443/a"), "https://example.com");
  EXPECT_EQ(origin_of("http://127.0.0.1:8080@evil.example/"), "");
  EXPECT_EQ(origin_of("null"), "");
  EXPECT_EQ(origin_of("file:///tmp/x.html"), "");
  EXPECT_EQ(origin_of("http:///x"), "");
}

TEST(FormServerOwnPage, PutsTheTokenIntoEveryFormOfAPage) {
  const FormToken token;
  const std::string field = "<input type=\"hidden\" name=\"form_token\" value=\"" + token.text() + "\">";
  EXPECT_EQ(token.into_forms_of("<p>no form</p><formula>"), "<p>no form</p><formula>");
  EXPECT_EQ(token.into_forms_of("<FORM id=a\nmethod=post><form>x</form>"),
            "<FORM id=a\nmethod=post>" + field + "<form>" + field + "x</form>");
  EXPECT_EQ(token.into_forms_of("<form method=post"), "<form method=post");
  EXPECT_TRUE(token.matches(token.text()));
  EXPECT_FALSE(token.matches(token.text().substr(1) + "0"));
  EXPECT_FALSE(token.matches(""));
}

TEST(FormServerPort, PortInUseIsReported) {
  std::ostringstream log;
  FormServer first(fs::temp_directory_path(), fs::temp_directory_path() / "unused.json", log);
  first.bind(0);
  EXPECT_THROW(FormServer(fs::temp_directory_path(), "unused.json", log).bind(first.port()), std::runtime_error);
  std::ostringstream serve_out, serve_log;
  EXPECT_EQ(serve_form(fs::temp_directory_path(), first.port(), "unused.json", serve_out, serve_log), 1);
  EXPECT_EQ(serve_out.str(), "");
  EXPECT_EQ(serve_log.str(), "orbisk-sim form: cannot listen on 127.0.0.1:" + std::to_string(first.port()) +
                                ": the port is in use by another program; choose another with --port, or --port 0 "
                                "for any free port\n");
}

#else

TEST(FormServer, NeedsCppHttplib) {
  GTEST_SKIP() << "this build has no form server, so none of this file's tests runs: Debian's cpp-httplib keeps "
                  "its code in a library built for Linux only";
}

#endif  // DROVIK_HAVE_HTTPLIB

}  // namespace
}  // namespace orbisk_sim
