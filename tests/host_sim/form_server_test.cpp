// The stand-in form server on the loopback interface: files of its folder
// only, and each submitted form saved whole as the settings file.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "form_server/form_server.h"

// The server links Debian's cpp-httplib, whose compile flags (from its
// pkg-config file) define CPPHTTPLIB_OPENSSL_SUPPORT. Builds without that
// library (the Windows cross-build) leave the form server out.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include "form_server/form_guard.h"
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
    write_file(root_ / "form" / "index.html", "<p>form</p>\n");
    write_file(root_ / "form" / "scripts.js", "go();\n");
    write_file(root_ / "form" / "sub" / "style.css", "p {}\n");
    write_file(root_ / "secret.txt", "secret\n");
    write_file(settings(), "previous");
    server_ = std::make_unique<FormServer>(root_ / "form", settings(), log_);
    server_->bind(0);
    server_->start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  void TearDown() override {
    server_->stop();
    fs::remove_all(root_);
  }

  fs::path settings() const { return root_ / "data" / "form_data.txt"; }

  int post(const std::string& body, const std::string& type = "application/x-www-form-urlencoded",
           const std::string& path = "/submit") {
    auto res = client_->Post(path.c_str(), body, type.c_str());
    return res ? res->status : -1;
  }
  int get(const std::string& path) {
    auto res = client_->Get(path.c_str());
    return res ? res->status : -1;
  }

  fs::path root_;
  std::ostringstream log_;
  std::unique_ptr<FormServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(FormServerTest, ServesTheFilesOfItsFolder) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>form</p>\n");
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

  EXPECT_EQ(post(""), 200);
  EXPECT_EQ(read_file(settings()), "{}");
  EXPECT_EQ(post("a=1", "application/x-www-form-urlencoded; charset=UTF-8"), 200);
  EXPECT_EQ(read_file(settings()), "{\"a\":\"1\"}");
}

TEST_F(FormServerTest, CreatesTheSettingsFolderWhenMissing) {
  server_->stop();
  FormServer other(root_ / "form", root_ / "new" / "Quillfen_Roulette" / "form_data.txt", log_);
  other.bind(0);
  other.start();
  httplib::Client client("127.0.0.1", other.port());
  auto res = client.Post("/submit", "x=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(read_file(root_ / "new" / "Quillfen_Roulette" / "form_data.txt"), "{\"x\":\"1\"}");
  other.stop();
  other.stop();
}

TEST_F(FormServerTest, PageAfterSavingSaysWhatWasSavedAndWhatToRunNext) {
  auto res = client_->Post("/submit", "option_menu_drovik_style=Drovik+Custom&note=%3Cb%3E+%26",
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<p id=\"saved\">Settings saved.</p>"), std::string::npos);
  EXPECT_NE(res->body.find("2 fields went to <code>" + settings().string() + "</code>"), std::string::npos);
  EXPECT_NE(res->body.find("<tr><th scope=\"row\">option_menu_drovik_style</th><td>Drovik Custom</td></tr>"),
            std::string::npos);
  EXPECT_NE(res->body.find("<tr><th scope=\"row\">note</th><td>&lt;b&gt; &amp;</td></tr>"), std::string::npos);
  EXPECT_NE(res->body.find("run <code>orbisk-sim live --settings-file</code>"), std::string::npos);
}

// Twenty other programs that dribble a request a byte a second do not
// keep a normal request from its answer.
TEST_F(FormServerTest, SlowClientsDoNotStarveANormalRequest) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 20; ++i) slow.push_back(std::make_unique<RawConnection>(server_->port()));
  std::atomic<bool> done{false};
  std::thread dribbler([&] {
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(100, 'x');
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
  EXPECT_EQ(res->body, "<p>form</p>\n");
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
      "POST /submit HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 300000000\r\n";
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
    ASSERT_TRUE(c.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(GuardedServer::kMaxHeadBytes, 'x') +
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
    ASSERT_TRUE(connection.send(std::string("POST /submit HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                            "Content-Type: application/x-www-form-urlencoded\r\n") +
                                c.headers + "\r\na=1&b=2&c=3"));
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
                      RefusedPost{"oversized", "a=" + std::string(FormServer::kMaxBodyBytes, 'x'), kForm,
                                  "/submit", 413},
                      RefusedPost{"elsewhere", "a=1", kForm, "/index.html", 404}),
    [](const ::testing::TestParamInfo<RefusedPost>& param_info) { return std::string(param_info.param.name); });

TEST(FormServerPort, PortInUseIsReported) {
  std::ostringstream log;
  FormServer first(fs::temp_directory_path(), fs::temp_directory_path() / "unused.json", log);
  first.bind(0);
  EXPECT_THROW(FormServer(fs::temp_directory_path(), "unused.json", log).bind(first.port()), std::runtime_error);
  std::ostringstream serve_log;
  EXPECT_EQ(serve_form(fs::temp_directory_path(), first.port(), "unused.json", serve_log), 1);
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
