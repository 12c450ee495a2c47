// The live run's settings from the host's settings file, in one step.
#ifndef DROVIK_SETTINGS_SETTINGS_H_
#define DROVIK_SETTINGS_SETTINGS_H_

#include "host/random_source.h"
#include "orbisk/value.h"
#include "settings/hand_over.h"

namespace drovik {

// The settings hand-over, process_data, the normalisation and the style
// resolution, in that order: the resolved settings [style,
// first_dozen_bet, second_dozen_bet, winning_numbers]. Waits (without
// pause) until the file holds settings; every failure of those steps passes
// through. `after_empty_read` is the hand-over's test hook.
orbisk::Value settings_from_file(RandomSource& host, const EmptyReadHook& after_empty_read = nullptr);

}  // namespace drovik

#endif  // DROVIK_SETTINGS_SETTINGS_H_
