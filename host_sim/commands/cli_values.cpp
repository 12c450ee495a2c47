#include "commands/cli_values.h"

#include <optional>

#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

std::optional<orbisk::Value> number_of(const std::string& text) {
  try {
    orbisk::Value v = orbisk::from_json_text(text);
    if (v.is_number()) return v;
  } catch (const orbisk::Error&) {
  }
  return std::nullopt;
}

}  // namespace

orbisk::Value number_argument(const std::string& text, const std::string& what) {
  std::optional<orbisk::Value> v = number_of(text);
  if (!v) throw CLI::ValidationError(what, "'" + text + "' is not a number");
  return *v;
}

CLI::Option* add_number_list(CLI::App& app, const std::string& name,
                             std::function<void(const std::vector<orbisk::Value>&)> take, const std::string& help,
                             const CLI::Validator& item_check) {
  auto convert = [take = std::move(take)](const std::vector<std::string>& items) {
    std::vector<orbisk::Value> numbers;
    for (const std::string& item : items)
      if (!item.empty()) numbers.push_back(*number_of(item));  // the checks let only numbers through
    take(numbers);
  };
  // One word per use: with more, CLI11 would take the words after it too.
  return app.add_option_function<std::vector<std::string>>(name, convert, help)
      ->delimiter(',')
      ->allow_extra_args(false)
      ->check(item_check);
}

// The checks let an empty text through: CLI11 leaves out the empty items of a
// list, so an empty item is the whole of an empty list.
CLI::Validator number_item() {
  return CLI::Validator(
      [](std::string& item) {
        return item.empty() || number_of(item) ? std::string() : "'" + item + "' is not a number";
      },
      "");
}

CLI::Validator whole_item(int lo, int hi, const std::string& kind) {
  return CLI::Validator(
      [lo, hi, kind](std::string& item) {
        std::optional<orbisk::Value> v = number_of(item);
        if (item.empty() ||
            (v && v->is_number_integer() && v->get<std::int64_t>() >= lo && v->get<std::int64_t>() <= hi))
          return std::string();
        return "'" + item + "' is not " + kind + " " + std::to_string(lo) + " to " + std::to_string(hi);
      },
      "");
}

}  // namespace orbisk_sim
