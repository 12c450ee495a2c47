#include "commands/cli_values.h"

#include <sstream>

#include <CLI/CLI.hpp>

#include "orbisk/error.h"

namespace orbisk_sim {

orbisk::Value number_argument(const std::string& text, const std::string& what) {
  orbisk::Value v;
  try {
    v = orbisk::from_json_text(text);
  } catch (const orbisk::Error&) {
  }
  if (!v.is_number()) throw CLI::ValidationError(what, "'" + text + "' is not a number");
  return v;
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) items.push_back(item);
  if (text.back() == ',') items.push_back("");
  return items;
}

}  // namespace orbisk_sim
