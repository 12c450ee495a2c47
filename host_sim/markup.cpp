#include "markup.h"

#include <utf8.h>

#include <iterator>

namespace orbisk_sim {

std::string xml_escaped(const std::string& raw) {
  // XML is UTF-8 here: a byte that is not (a name typed in another code
  // page) becomes U+FFFD, as the history and the e-mail have it.
  std::string text;
  utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(text));
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
  }
  return out;
}

}  // namespace orbisk_sim
