// Text put into the markup orbisk-sim writes (SVG charts, the form
// server's pages).
#ifndef ORBISK_SIM_MARKUP_H_
#define ORBISK_SIM_MARKUP_H_

#include <string>

namespace orbisk_sim {

// `text` with &, <, >, " and ' escaped, control characters as spaces and
// bytes that are not UTF-8 as U+FFFD, fit for element content and attribute
// values alike.
std::string xml_escaped(const std::string& text);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_MARKUP_H_
