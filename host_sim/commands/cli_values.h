// Values as a user writes them on orbisk-sim's command line.
#ifndef ORBISK_SIM_CLI_VALUES_H_
#define ORBISK_SIM_CLI_VALUES_H_

#include <string>
#include <vector>

#include "orbisk/value.h"

namespace orbisk_sim {

// A number written as a JSON literal: "1" stays whole, "0.1" is a real.
// Throws CLI::ValidationError naming `what` for anything else.
orbisk::Value number_argument(const std::string& text, const std::string& what);

// Splits "a,b,c" at its commas; an empty text gives no items.
std::vector<std::string> split_list(const std::string& text);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_CLI_VALUES_H_
