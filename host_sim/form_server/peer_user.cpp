#include "form_server/peer_user.h"

#include <fmt/core.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "orbisk/file_read.h"

namespace orbisk_sim {
namespace {

// The port of an address of the kernel's table, "0100007F:1F90" -> 8080.
int port_of(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return -1;
  try {
    return static_cast<int>(std::stoul(address.substr(colon + 1), nullptr, 16));
  } catch (const std::exception&) {
    return -1;
  }
}

// The owners of the sockets of `table` whose local port is `local` and
// remote port `remote`: each line is "sl local remote st queues tr
// retrnsmt uid ...". `server_seen` is set when a socket of the server's
// own port (`remote`) is listed.
void add_owners(const std::string& table, int local, int remote, std::vector<unsigned long>& owners,
                bool& server_seen) {
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local_address, remote_address, state, queues, timer, retransmits;
    unsigned long uid = 0;
    if (!(fields >> slot >> local_address >> remote_address >> state >> queues >> timer >> retransmits >> uid))
      continue;
    if (port_of(local_address) == remote) server_seen = true;
    if (port_of(local_address) == local && port_of(remote_address) == remote) owners.push_back(uid);
  }
}

}  // namespace

std::string why_not_own_user(int peer_port, int server_port) {
  std::vector<unsigned long> owners;
  bool server_seen = false;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    try {
      add_owners(orbisk::read_file(table), peer_port, server_port, owners, server_seen);
    } catch (const std::exception&) {
      // A table that cannot be read names no owner.
    }
  }
  // A kernel whose tables do not list the server's own sockets (WSL 1, some
  // sandboxes) cannot tell the users apart: there the loopback stays open
  // to every program, as it is without this check.
  if (!server_seen) return "";
  const unsigned long own = ::geteuid();
  if (owners.empty())
    return fmt::format("from a program whose user cannot be told (no socket of port {} in /proc/net/tcp)", peer_port);
  for (unsigned long uid : owners)
    if (uid != own)
      return fmt::format("from a program of another user (uid {}), not of the user running the server (uid {})", uid,
                         own);
  return "";
}

}  // namespace orbisk_sim
