// Turning the settings record into the resolved settings of a live run: the
// whole-number normalisation of its 26 numeric fields and the resolution of
// the style into the dozens and the ordered straight-up numbers to play.
#ifndef DROVIK_SETTINGS_RESOLUTION_H_
#define DROVIK_SETTINGS_RESOLUTION_H_

#include "host/random_source.h"
#include "orbisk/value.h"

namespace drovik {

// The numbers of the "Drovik KEX Style" style, in playing order (a new copy).
orbisk::Value kex_numbers();

// The resolved settings of the KEX style, as resolve_style gives them:
// ["Drovik KEX Style", 1, 3, kex_numbers()].
orbisk::Value kex_settings();

// One numeric field as a whole number, -1 standing for a blank: false, 0,
// 0.0, "", " " and null give -1; a text holding a whole decimal number
// (optional sign, surrounding blanks ignored) gives that number; a real is
// cut toward zero; true gives 1. Throws an invalid-value error naming `key`
// for any other text (and for numbers beyond 64 bits), a type error naming
// `key` for a list or an object.
orbisk::Value normalise_field(const orbisk::Value& value, const char* key);

// A copy of the 27-field settings record with fields 2 to 27 normalised, in
// record order, and the style (field 1) unchanged.
// REQUIRES: record is a list of 27 values (process_data's result).
orbisk::Value normalise_settings(const orbisk::Value& record);

// The resolved settings [style, first_dozen_bet, second_dozen_bet,
// winning_numbers] for a normalised record:
//   "Drovik KEX Style": dozens 1 and 3, kex_numbers();
//   "Drovik Random":    two different dozens drawn from the host's random
//                       source and their 24 numbers shuffled;
//   "Drovik Custom":    the record's dozens and its numbers 1..24 that are
//                       not blank, in order, without further checks.
// Any other style (compared exactly) throws an unset-value error saying that
// winning_numbers has no value.
orbisk::Value resolve_style(const orbisk::Value& normalised, RandomSource& host);

}  // namespace drovik

#endif  // DROVIK_SETTINGS_RESOLUTION_H_
