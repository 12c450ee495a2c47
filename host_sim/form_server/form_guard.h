// An httplib server that other programs on the machine cannot starve or
// overload: a thread per connection instead of a small pool that slow
// clients fill, a bound on open connections per client address and in all,
// short deadlines for each request, a bound on its bytes, and a check of
// each request's head before its body is read.
//
// When a bound is reached, a new connection pushes out the connection that
// has waited longest without a whole request (one that dribbles its bytes,
// or a kept-alive one that sends nothing); when every connection is busy
// answering, the newcomer gets 503 at once. A normal request, which arrives
// whole, is so never locked out by slow ones.
#ifndef ORBISK_SIM_FORM_GUARD_H_
#define ORBISK_SIM_FORM_GUARD_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <httplib.h>

namespace orbisk_sim {

class ConnectionTable;

// The short page that answers a refused request: its reason, escaped.
std::string refusal_page(int status, const std::string& reason);

class GuardedServer : public httplib::Server {
 public:
  // Open connections from one client address, and in all.
  static constexpr std::size_t kMaxConnectionsPerClient = 16;
  static constexpr std::size_t kMaxConnections = 64;
  // A request's line and headers, at most.
  static constexpr std::size_t kMaxHeadBytes = 16 * 1024;
  // No byte for this long ends a request; so does a request not whole this
  // long after its first byte, or a kept-alive connection idle this long.
  static constexpr std::chrono::seconds kReadTimeout{2};
  static constexpr std::chrono::seconds kRequestDeadline{5};
  static constexpr std::chrono::seconds kIdleTimeout{5};
  static constexpr std::size_t kMaxRequestsPerConnection = 100;

  // A refusal of a request by its head: the status and a one-line reason.
  struct Refusal {
    int status = 0;
    std::string reason;
  };
  // Looks at a request once its head has arrived, before any of its body is
  // read; a refusal is answered at once, the body left unread and the
  // connection closed. Expect: 100-continue is answered only after it.
  using HeadCheck = std::function<Refusal(const httplib::Request&)>;

  // `max_body_bytes` bounds the bytes read after a request's head.
  GuardedServer(std::size_t max_body_bytes, HeadCheck check);
  ~GuardedServer() override;

  // Lets the bound socket queue as many connections not yet accepted as
  // the system allows: httplib asks for 5, so that in a burst a normal
  // connection would wait for the client's retry, a second or more.
  // REQUIRES: bound.
  void widen_backlog();

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool refused_by_head(const httplib::Request& req, httplib::Response& res);

  std::size_t max_body_bytes_;
  HeadCheck check_;
  std::unique_ptr<ConnectionTable> connections_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_FORM_GUARD_H_
