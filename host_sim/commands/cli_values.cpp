/*
 * Turns words from the command line into JSON values or refuses them with a message, and writes
 * numbers back as text. A number list goes through its word twice: the option's check splits it at
 * the commas and tries every item, then the conversion splits it again and parses the items
 * without testing them. Both steps split with list_items, so they agree on what an item is. The
 * validators answer with an empty string to accept and with the message to refuse, which is
 * CLI11's convention.
 */
#include "commands/cli_values.h"

#include <fmt/format.h>
#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "orbisk/error.h"
#include "stats.h"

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

// The shortest text that reads back as `x`: 1000, 0.1, 1e+22.
std::string number_text(double x) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x);
  return error == std::errc() ? std::string(buffer, end) : std::to_string(x);
}

// The number of single-character edits that turn a into b.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  // Only one row of the distance table is kept: after pass i, row[j] is the distance from the
  // first i characters of a to the first j of b. At the start it is j insertions.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's entry at j - 1, which row[j - 1] has already lost to the current
    // pass.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      // Deletion, insertion and replacement, the last free when the characters match: "lvie" to
      // "live" costs 2, as a swap is two replacements.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string nearest_name(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  // With the strict comparison below, 3 admits distances 0 to 2, and of equally near names the
  // first in the list wins.
  std::size_t best_distance = 3;
  const std::string typed = lower(word);
  for (const std::string& name : names) {
    const std::string candidate = lower(name);
    std::size_t d = edit_distance(typed, candidate);
    // "hist" is 3 edits short of "history" and would miss the limit; as its beginning it counts as
    // 1. A single letter gets no such help.
    if (typed.size() >= 2 && candidate.rfind(typed, 0) == 0) d = std::min<std::size_t>(d, 1);
    if (d < best_distance) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

std::string list_text(const std::vector<double>& numbers) {
  std::string text;
  for (double x : numbers) text += (text.empty() ? "" : ",") + number_text(x);
  return text;
}

std::string list_text(const orbisk::Value& numbers) {
  std::string text;
  for (const orbisk::Value& x : numbers)
    text += (text.empty() ? "" : ",") + (x.is_number_float() ? number_text(x.get<double>()) : orbisk::to_json_text(x));
  return text;
}

orbisk::Value number_argument(const std::string& text, const std::string& what) {
  std::optional<orbisk::Value> v = number_of(text);
  if (!v) throw CLI::ValidationError(what, "'" + text + "' is not a number");
  return *v;
}

std::vector<std::string> list_items(const std::string& word) {
  std::vector<std::string> items;
  if (word.empty()) return items;
  // The part after the last comma is an item even when empty, so "1," gives "1" and "" and the
  // caller can refuse it.
  for (std::size_t from = 0;;) {
    const std::size_t comma = word.find(',', from);
    items.push_back(word.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return items;
    from = comma + 1;
  }
}

CLI::Option* add_number_list(CLI::App& app, const std::string& name,
                             std::function<void(const std::vector<orbisk::Value>&)> take, const std::string& help,
                             std::vector<CLI::Validator> item_checks) {
  auto convert = [take = std::move(take)](const std::vector<std::string>& words) {
    std::vector<orbisk::Value> numbers;
    for (const std::string& word : words)
      for (const std::string& item : list_items(word)) numbers.push_back(*number_of(item));  // checked below
    take(numbers);
  };
  // The word is split here rather than by CLI11, which leaves out empty
  // items and, for a word of commas alone, takes the next word as the value.
  CLI::Validator items(
      [item_checks = std::move(item_checks)](std::string& word) {
        for (std::string item : list_items(word)) {
          if (item.empty()) return "'" + word + "' has an empty item";
          for (const CLI::Validator& check : item_checks)
            if (std::string why = check(item); !why.empty()) return why;
        }
        return std::string();
      },
      "");
  // One word per use: with more, CLI11 would take the words after it too.
  return app.add_option_function<std::vector<std::string>>(name, convert, help)
      ->allow_extra_args(false)
      ->check(items);
}

CLI::Option* add_number_list(CLI::App& app, const std::string& name,
                             std::function<void(const std::vector<orbisk::Value>&)> take, const std::string& help,
                             const CLI::Validator& item_check) {
  return add_number_list(app, name, std::move(take), help, std::vector<CLI::Validator>{item_check});
}

// The checks below see one item of a list, never an empty one.
CLI::Validator number_item() {
  return CLI::Validator(
      [](std::string& item) { return number_of(item) ? std::string() : "'" + item + "' is not a number"; }, "");
}

CLI::Validator whole_item(int lo, int hi, const std::string& kind) {
  return CLI::Validator(
      [lo, hi, kind](std::string& item) {
        std::optional<orbisk::Value> v = number_of(item);
        // The type is tested before the range, so 2.5 is refused and not cut to 2.
        if (v && v->is_number_integer() && v->get<std::int64_t>() >= lo && v->get<std::int64_t>() <= hi)
          return std::string();
        return "'" + item + "' is not " + kind + " " + std::to_string(lo) + " to " + std::to_string(hi);
      },
      "");
}

CLI::Validator whole_number_from(std::uint64_t lo, std::optional<std::uint64_t> hi) {
  const std::string range = hi ? count_text(lo) + " to " + count_text(*hi) : count_text(lo) + " or more";
  return CLI::Validator(
      [lo, hi, range](std::string& text) {
        std::uint64_t n = 0;
        // from_chars would read 12 from "12x", so the end must be the end of the text. It takes no
        // plus sign or blanks, no minus for an unsigned type, and reports a number beyond 64 bits
        // as an error.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size() && n >= lo && (!hi || n <= *hi))
          return std::string();
        return "'" + text + "' is not a whole number " + range;
      },
      "");
}

CLI::Validator named_folder() {
  return CLI::Validator(
      [](std::string& dir) -> std::string {
        return dir.empty() ? "the folder's name is empty (give . for the current folder)" : "";
      },
      "");
}

CLI::Validator utf8_folder() {
  return CLI::Validator(
      [](std::string& dir) -> std::string {
        std::error_code ec;
        // The absolute path is checked, so a bad byte in the current folder's own path is found
        // even when `dir` is plain ASCII. If it cannot be formed, the word as typed is checked.
        const std::string whole = std::filesystem::absolute(dir, ec).string();
        const std::string& name = ec ? dir : whole;
        const auto bad = utf8::find_invalid(name.begin(), name.end());
        if (bad == name.end()) return "";
        // The offset counts bytes of the checked path, and the quoted part stops before the bad
        // byte so that the message itself is valid UTF-8.
        return fmt::format(
            "the folder's name is not UTF-8 text (byte 0x{:02X} at offset {} of '{}'), and the plug-ins take "
            "folders as UTF-8 text: rename the folder",
            static_cast<unsigned char>(*bad), bad - name.begin(), std::string(name.begin(), bad) + "...");
      },
      "UTF-8", "utf8_folder");
}

}  // namespace orbisk_sim
