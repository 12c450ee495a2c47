#include "form_server/form_guard.h"

#include <fmt/core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "markup.h"

namespace orbisk_sim {

using Clock = std::chrono::steady_clock;

// One open connection, as the table sees it.
struct Connection {
  int fd;
  std::string client;
  Clock::time_point waiting_since;  // when it began to wait for or read a request
  bool answering = false;           // a whole request is being answered: not to be pushed out
  std::atomic<bool> pushed_out{false};
};

// The open connections, for the bounds: admits a connection or pushes out
// the one that has waited longest without a whole request.
class ConnectionTable {
 public:
  // Admits the connection on `fd`, or returns nothing when every connection
  // that counts against a bound is busy answering.
  std::shared_ptr<Connection> admit(int fd, const std::string& client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool client_full = count_of(&client) >= GuardedServer::kMaxConnectionsPerClient;
    if (client_full || count_of(nullptr) >= GuardedServer::kMaxConnections) {
      if (!push_out_longest_waiting(client_full ? &client : nullptr)) return nullptr;
    }
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->client = client;
    connection->waiting_since = Clock::now();
    open_.push_back(connection);
    return connection;
  }

  // Takes the connection out before its socket is closed, so that no push
  // out can reach a socket number in use again.
  void remove(const std::shared_ptr<Connection>& connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.remove(connection);
  }

  void set_answering(Connection& connection, bool answering) {
    std::lock_guard<std::mutex> lock(mutex_);
    connection.answering = answering;
    if (!answering) connection.waiting_since = Clock::now();
  }

 private:
  // The connections not pushed out (of `client` only, when given).
  std::size_t count_of(const std::string* client) const {
    std::size_t n = 0;
    for (const auto& c : open_) n += !c->pushed_out && (!client || c->client == *client);
    return n;
  }

  // Shuts the socket of the longest-waiting connection (of `client` only,
  // when given); its own thread then finds the socket at its end.
  bool push_out_longest_waiting(const std::string* client) {
    Connection* longest = nullptr;
    for (const auto& c : open_) {
      if (c->answering || c->pushed_out || (client && c->client != *client)) continue;
      if (!longest || c->waiting_since < longest->waiting_since) longest = c.get();
    }
    if (!longest) return false;
    longest->pushed_out = true;
    ::shutdown(longest->fd, SHUT_RDWR);
    return true;
  }

  std::mutex mutex_;
  std::list<std::shared_ptr<Connection>> open_;
};

namespace {

// A thread for each connection, so that connections that wait do not hold
// a pool's few threads; the bounds of the table keep their number small.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lock(mutex_);
    join_finished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      workers_.push_back({std::thread([fn, done] {
                            fn();
                            *done = true;
                          }),
                          done});
    } catch (const std::system_error&) {
      fn();  // no thread to be had: serve it on the accepting thread
    }
  }

  void shutdown() override {
    std::list<Worker> all;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      all.swap(workers_);
    }
    for (auto& w : all) w.thread.join();
  }

  void on_idle() override {
    std::lock_guard<std::mutex> lock(mutex_);
    join_finished();
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void join_finished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (!*it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      it = workers_.erase(it);
    }
  }

  std::mutex mutex_;
  std::list<Worker> workers_;
};

std::string address_of(const sockaddr_storage& addr, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  return text;
}

std::string peer_address(int fd, int& port) {
  sockaddr_storage addr{};
  socklen_t length = sizeof addr;
  port = 0;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0 ? address_of(addr, port) : "";
}

int milliseconds_until(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// The socket of one connection as httplib reads and writes it: every read
// waits at most kReadTimeout and ends at the request's deadline, and a
// request's head and body each have a byte budget.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(int fd, ConnectionTable& table, std::shared_ptr<Connection> connection, std::size_t max_body)
      : fd_(fd), table_(table), connection_(std::move(connection)), max_body_(max_body) {}

  // Waits for the first byte of the next request while `stopping` is false.
  template <class Stopping>
  bool wait_for_request(Stopping stopping) {
    const auto until = Clock::now() + GuardedServer::kIdleTimeout;
    while (buffered() == 0 && !connection_->pushed_out && !stopping()) {
      if (Clock::now() >= until) return false;
      pollfd p{fd_, POLLIN, 0};
      const int n = ::poll(&p, 1, 100);
      if (n < 0 && errno != EINTR) return false;
      if (n > 0) break;
    }
    if (connection_->pushed_out || stopping()) return false;
    deadline_ = Clock::now() + GuardedServer::kRequestDeadline;
    budget_ = GuardedServer::kMaxHeadBytes;
    close_after_ = false;
    return true;
  }

  // The head has been read: what is read from now on is the body.
  void head_read() { budget_ = max_body_; }
  void close_after_answer() { close_after_ = true; }
  bool close_after() const { return close_after_; }

  // The answer has been written: the connection waits again.
  void answered() {
    if (answering_) table_.set_answering(*connection_, false);
    answering_ = false;
  }

  bool is_readable() const override { return buffered() > 0 || wait(POLLIN, read_wait()); }
  bool is_writable() const override { return wait(POLLOUT, write_wait()); }

  ssize_t read(char* ptr, size_t size) override {
    if (connection_->pushed_out || budget_ == 0) return -1;
    if (buffered() == 0 && !fill()) return -1;
    const std::size_t n = std::min({size, buffered(), budget_});
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    budget_ -= n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!answering_) table_.set_answering(*connection_, answering_ = true);
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = peer_address(fd_, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    port = 0;
    ip = ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) == 0 ? address_of(addr, port) : "";
  }
  socket_t socket() const override { return fd_; }

 private:
  std::size_t buffered() const { return end_ - begin_; }

  int read_wait() const {
    return std::min(milliseconds_until(deadline_),
                    static_cast<int>(std::chrono::milliseconds(GuardedServer::kReadTimeout).count()));
  }
  static int write_wait() { return 5000; }

  bool wait(short events, int milliseconds) const {
    pollfd p{fd_, events, 0};
    int n;
    do n = ::poll(&p, 1, milliseconds);
    while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & events);
  }

  bool fill() {
    if (!wait(POLLIN, read_wait())) return false;
    ssize_t n;
    do n = ::recv(fd_, buffer_, sizeof buffer_, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }

  int fd_;
  ConnectionTable& table_;
  std::shared_ptr<Connection> connection_;
  std::size_t max_body_;
  Clock::time_point deadline_{};
  std::size_t budget_ = 0;
  bool close_after_ = false;
  bool answering_ = false;
  char buffer_[4096];
  std::size_t begin_ = 0, end_ = 0;
};

// The stream of the request that this thread serves, for the head check.
thread_local GuardedStream* t_stream = nullptr;

void answer_busy(int fd) {
  static const char kBusy[] =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 21\r\n"
      "Retry-After: 1\r\nConnection: close\r\nX-Frame-Options: DENY\r\n"
      "Content-Security-Policy: frame-ancestors 'none'\r\nX-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: same-origin\r\nCache-Control: no-store\r\n\r\nToo many connections\n";
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, 100) > 0) (void)!::send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

std::string refusal_page(int status, const std::string& reason) {
  const std::string text = xml_escaped(reason);
  return fmt::format(R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Refused ({})</title></head>
<body><p id="refused">{}</p></body>
</html>
)",
                     status, text);
}

GuardedServer::GuardedServer(std::size_t max_body_bytes, HeadCheck check)
    : max_body_bytes_(max_body_bytes), check_(std::move(check)), connections_(std::make_unique<ConnectionTable>()) {
  new_task_queue = [] { return new ThreadPerConnection; };
  set_payload_max_length(max_body_bytes);
  set_read_timeout(kReadTimeout.count());
  set_write_timeout(5);
  set_keep_alive_timeout(kIdleTimeout.count());
  set_keep_alive_max_count(kMaxRequestsPerConnection);
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return refused_by_head(req, res) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
  });
  set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
    return refused_by_head(req, res) ? res.status : 100;
  });
}

GuardedServer::~GuardedServer() = default;

void GuardedServer::widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

bool GuardedServer::refused_by_head(const httplib::Request& req, httplib::Response& res) {
  if (t_stream) t_stream->head_read();
  const Refusal refusal = check_(req);
  if (refusal.status == 0) return false;
  res.status = refusal.status;
  res.set_content(refusal_page(refusal.status, refusal.reason), "text/html; charset=utf-8");
  res.set_header("Connection", "close");
  if (t_stream) t_stream->close_after_answer();
  return true;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  int port = 0;
  const auto connection = connections_->admit(sock, peer_address(sock, port));
  bool ok = false;
  if (!connection) {
    answer_busy(sock);
  } else {
    GuardedStream stream(sock, *connections_, connection, max_body_bytes_);
    t_stream = &stream;
    const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    for (std::size_t served = 0; served < kMaxRequestsPerConnection && stream.wait_for_request(stopping); ++served) {
      bool closed = false;
      ok = process_request(stream, served + 1 == kMaxRequestsPerConnection, closed, nullptr);
      stream.answered();
      if (!ok || closed || stream.close_after()) break;
    }
    t_stream = nullptr;
    connections_->remove(connection);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace orbisk_sim
