// Putting a spin's layout on the table through the host's click operations:
// chips on the two dozens and on the numbers of straight_up_numbers.
#ifndef DROVIK_LIVE_RUN_PLACEMENT_H_
#define DROVIK_LIVE_RUN_PLACEMENT_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "host/live_host.h"
#include "live_run/spin_state.h"
#include "orbisk/value.h"

namespace drovik {

// One entry of a chip map: a chip value and how many chips of it (clicks).
using ChipCount = std::pair<Value, std::int64_t>;

// The entries of a chip map from find_best_combination, in the map's own
// order. Takes a list of [chip value, count] pairs with numbers for chip
// values, or an object whose keys are chip values written as numbers
// ("0.5": 2). A count below 0 counts as 0. Throws a type error for anything
// else.
std::vector<ChipCount> chip_counts(const Value& chip_map);

// Puts the layout of this spin on the table: two clicks at the screen's
// centre, then the repeat placement when state.repeat is set, else the
// conservative placement when state.conservative is set (which clears it),
// else the normal placement. All pauses go through host.sleep. Host
// failures pass through. state.layout becomes the chips put down, as the
// chip maps made them up.
void place_layout(LiveHost& host, SpinState& state);

// The total that the next placement will put down, worked out from the
// amounts it will ask its chip maps for, before it asks: for the repeat
// placement the last layout with the new numbers' amounts, doubled when
// double_bets is set; for the conservative placement the level-1 layout
// doubled `losses` times; for the normal placement its dozens and numbers.
// Where the host's chips make the amounts up exactly, it is what the
// placement then stakes.
Number next_stake(const SpinState& state);

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_PLACEMENT_H_
