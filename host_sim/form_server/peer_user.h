// Which user's program is at the other end of a connection to the form
// server. The loopback interface is shared by every user of the machine,
// so without this another user's program could read the form's page, with
// its token, and save settings that the player's next run plays.
#ifndef ORBISK_SIM_FORM_SERVER_PEER_USER_H_
#define ORBISK_SIM_FORM_SERVER_PEER_USER_H_

#include <string>

namespace orbisk_sim {

// Why the program that connected from `peer_port` to this server's
// `server_port` on 127.0.0.1 is not one of the user running the server, or
// "" when it is. The kernel's tables of TCP sockets (/proc/net/tcp and
// tcp6) name the owner of the peer's socket; a peer that cannot be found
// there is refused too, unless the tables do not list the server's own
// sockets either (a kernel that does not tell).
std::string why_not_own_user(int peer_port, int server_port);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_FORM_SERVER_PEER_USER_H_
