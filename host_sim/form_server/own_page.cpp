/*
 * Decides whether a request comes from the server's own page and makes the secret that its forms
 * carry. Host and origin checks work on lower-cased text, and origins are reduced to one canonical
 * form before they are compared as strings. The token is drawn once at construction; the same text
 * is then written into pages and compared with what a form sends back.
 */
#include "form_server/own_page.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace orbisk_sim {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// `word` must be in lower case, since only `text` is lowered, and `at` must not exceed the size of
// `text`, or the subtraction wraps around.
bool starts_with_word(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

}  // namespace

bool is_own_host(std::string_view host, int port) {
  const std::string name = lowered(host);
  const std::string suffix = ":" + std::to_string(port);
  for (const char* own : {"127.0.0.1", "localhost", "[::1]"}) {
    if (name == own + suffix) return true;
    if (port == 80 && name == own) return true;
  }
  return false;
}

std::string origin_of(std::string_view url) {
  const std::string text = lowered(url);
  std::string scheme;
  if (text.starts_with("http://")) scheme = "http";
  else if (text.starts_with("https://")) scheme = "https";
  else return "";
  const std::size_t start = scheme.size() + 3;
  // Without a path, query or fragment the search gives npos, so the minimum takes the authority to
  // the end of the text.
  const std::size_t end = std::min(text.find_first_of("/?#", start), text.size());
  std::string authority = text.substr(start, end - start);
  if (authority.empty() || authority.find('@') != std::string::npos) return "";
  const std::string default_port = scheme == "http" ? ":80" : ":443";
  if (authority.ends_with(default_port)) authority.resize(authority.size() - default_port.size());
  return scheme + "://" + authority;
}

// Sec-Fetch-Site can only refuse, never accept by itself. A present Origin then decides alone, and
// Referer counts only when Origin is missing.
std::string why_not_own_page(const SenderHeaders& sender) {
  const std::string own = origin_of("http://" + sender.host + "/");
  if (!sender.fetch_site.empty() && sender.fetch_site != "same-origin" && sender.fetch_site != "none")
    return "sent from a page of another origin (Sec-Fetch-Site: " + sender.fetch_site + ")";
  if (!sender.origin.empty()) {
    if (origin_of(sender.origin) == own) return "";
    return "sent from a page of another origin (Origin: " + sender.origin + ")";
  }
  if (sender.referer.empty()) return "sent without Origin or Referer, so not from the form's own page";
  if (origin_of(sender.referer) == own) return "";
  return "sent from a page of another origin (Referer: " + sender.referer + ")";
}

FormToken::FormToken() {
  std::array<unsigned char, 32> bytes{};
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
  // continues behind the bytes already drawn.
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("cannot draw the form's token: ") + std::strerror(errno));
    got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char b : bytes) {
    // High half first: the byte 0xA7 becomes "a7".
    text_ += kHex[b >> 4];
    text_ += kHex[b & 15];
  }
}

bool FormToken::matches(std::string_view sent) const {
  // The length is no secret: every token has 64 digits.
  if (sent.size() != text_.size()) return false;
  // Gathers the differences of all positions without leaving early, so the time taken doesn't tell
  // how many leading digits were right.
  unsigned char differ = 0;
  for (std::size_t i = 0; i < sent.size(); ++i)
    differ |= static_cast<unsigned char>(sent[i] ^ text_[i]);
  return differ == 0;
}

std::string FormToken::into_forms_of(std::string_view page) const {
  const std::string field = "<input type=\"hidden\" name=\"" + std::string(kField) + "\" value=\"" + text_ + "\">";
  std::string out;
  std::size_t copied = 0;
  // `copied` marks the end of the input already written to `out`; text between forms is copied
  // together with the next form's tag.
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    if (!starts_with_word(page, at, "<form")) continue;
    const std::size_t after = at + 5;
    if (after < page.size() && !std::isspace(static_cast<unsigned char>(page[after])) && page[after] != '>')
      continue;  // <formula>, say
    const std::size_t close = page.find('>', after);
    // An opening tag that never closes gets no field; the rest of the page is copied unchanged
    // below.
    if (close == std::string_view::npos) break;
    out.append(page.substr(copied, close + 1 - copied));
    out += field;
    copied = close + 1;
    at = close;
  }
  out.append(page.substr(copied));
  return out;
}

}  // namespace orbisk_sim
