// What makes a request one of the form server's own page, so that no other
// web page the player visits can change the settings.
//
// The server listens on the loopback interface, where any page in the
// player's browser can reach it: a foreign page can send a form to it, and
// a foreign name that resolves to 127.0.0.1 (DNS rebinding) makes the
// browser treat the server as that name's and let the page read it. So a
// request must name the server itself in its Host header, and a form sent
// to it must come from a page of that same origin and carry the token that
// the server put into the page it served (a foreign page can neither read
// the page nor guess the token).
#ifndef ORBISK_SIM_FORM_SERVER_OWN_PAGE_H_
#define ORBISK_SIM_FORM_SERVER_OWN_PAGE_H_

#include <string>
#include <string_view>

namespace orbisk_sim {

// True for the server's own names at `port`: "127.0.0.1:PORT",
// "localhost:PORT" and "[::1]:PORT" (in any letter case; without the port
// only when it is 80, as a browser then writes it).
bool is_own_host(std::string_view host, int port);

// "scheme://host:port" of an absolute URL, in lower case, with the default
// port dropped; empty when `url` is no http URL.
std::string origin_of(std::string_view url);

// The headers of a request that changes the settings, as the browser sent
// them ("" for a missing one).
struct SenderHeaders {
  std::string host;
  std::string origin;
  std::string referer;
  std::string fetch_site;  // Sec-Fetch-Site
};

// Why the sender is not a page of the server's own origin (the one its
// Host names), or "" when it is: a same-origin Origin, or without Origin a
// same-origin Referer, and no Sec-Fetch-Site other than same-origin (or
// none, for what the user did in the browser itself).
std::string why_not_own_page(const SenderHeaders& sender);

// A secret made anew for each server from the system's random source, put
// into the form of each page served and required back with each form sent.
class FormToken {
 public:
  // The field's name in the form.
  static constexpr const char* kField = "form_token";

  // Draws 32 bytes from the system's random source. Throws
  // std::runtime_error when it cannot be read.
  FormToken();

  const std::string& text() const { return text_; }

  // Compares in a time that does not depend on where `sent` differs.
  bool matches(std::string_view sent) const;

  // `page` with a hidden field holding the token right after the opening
  // tag of each of its forms.
  std::string into_forms_of(std::string_view page) const;

 private:
  std::string text_;  // 64 hex digits
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_FORM_SERVER_OWN_PAGE_H_
