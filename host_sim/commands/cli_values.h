// Values as a user writes them on orbisk-sim's command line.
#ifndef ORBISK_SIM_CLI_VALUES_H_
#define ORBISK_SIM_CLI_VALUES_H_

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orbisk/value.h"

namespace orbisk_sim {

// A number written as a JSON literal: "1" stays whole, "0.1" is a real.
// Throws CLI::ValidationError naming `what` for anything else.
orbisk::Value number_argument(const std::string& text, const std::string& what);

// Declares a list option (--base-units 0.5,1,2) whose items are numbers
// written as JSON literals. Each use is one word, split at its commas; an
// empty word is a list with no items, but an empty item ("1,,2", ",") is
// refused. `item_checks` run in order on each item, so that a wrong item is
// refused naming the option and the item. `take` gets the items of all its
// uses, in order, and may refuse them with a CLI::ValidationError.
// REQUIRES: the first item check lets only numbers through (as the two
// below do).
CLI::Option* add_number_list(CLI::App& app, const std::string& name,
                             std::function<void(const std::vector<orbisk::Value>&)> take, const std::string& help,
                             std::vector<CLI::Validator> item_checks);
CLI::Option* add_number_list(CLI::App& app, const std::string& name,
                             std::function<void(const std::vector<orbisk::Value>&)> take, const std::string& help,
                             const CLI::Validator& item_check);

// The items of one use of a list option: `word` split at its commas; "" has
// none.
std::vector<std::string> list_items(const std::string& word);

// A list as it is written on the command line: "1000,2000,3000", "0.1,0.2,1".
std::string list_text(const std::vector<double>& numbers);
std::string list_text(const orbisk::Value& numbers);

// The name a mistyped `word` most likely meant: one within two edits of it,
// letters' case aside, or one that it begins (a name cut short); empty when
// none is.
std::string nearest_name(const std::string& word, const std::vector<std::string>& names);

// Checks of one item of such a list, in this program's words rather than
// CLI::Range's ("Value 99 not in range 0 to 36"), which also reads "010" as
// 8 and "0x1F" as 31: a number ("'x' is not a number"); a whole number lo to
// hi ("'99' is not a result 0 to 36", with `kind` "a result").
CLI::Validator number_item();
CLI::Validator whole_item(int lo, int hi, const std::string& kind);

// A count option's check, in the same words: a whole number in decimal
// digits from lo (to hi, when given), "'0' is not a whole number 1 or
// more", "'70000' is not a whole number 0 to 65,535", and none too large to
// count taken as another.
CLI::Validator whole_number_from(std::uint64_t lo, std::optional<std::uint64_t> hi = std::nullopt);

// A folder the plug-ins are handed: they take paths as UTF-8 text, so a
// name in another encoding (Linux paths are bytes) is refused at once,
// with the offset of its first byte that is not UTF-8, rather than found
// missing under a name full of replacement characters.
CLI::Validator utf8_folder();

// A folder named on the command line: an empty name, which a shell gives
// for a variable that is not set, is refused rather than taken as the
// current folder.
CLI::Validator named_folder();

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_CLI_VALUES_H_
