#include "form_payloads.h"

#include "form_texts.h"

namespace drovik::installer {

// code2() and code4() begin with a line end, as the insertion puts them
// right after the anchor's line; the files in form/ hold the rest.
const std::string& code1() {
  static const std::string text =
      "\n" + std::string(48, ' ') + "<option value=\"Drovik\">KEX Drovik</option>\n";
  return text;
}

const std::string& code2() {
  static const std::string text = "\n" + std::string(form_texts::strategy_controls);
  return text;
}

const std::string& code3() {
  static const std::string text = "\ntoggleDrovikOptions();\n";
  return text;
}

const std::string& code4() {
  static const std::string text = "\n" + std::string(form_texts::strategy_script);
  return text;
}

}  // namespace drovik::installer
