// The resolved settings of the KEX style as the host's settings form knows
// them: dozens 1 and 3 and the fixed list of 24 numbers, in the order the
// strategy takes them.
#ifndef ORBISK_SIM_KEX_SETTINGS_H_
#define ORBISK_SIM_KEX_SETTINGS_H_

#include "orbisk/value.h"

namespace orbisk_sim {

inline const orbisk::Value& kex_numbers() {
  static const orbisk::Value kList = orbisk::Value::array(
      {0, 1, 2, 34, 3, 35, 36, 26, 32, 12, 28, 4, 7, 25, 29, 6, 9, 27, 31, 11, 33, 30, 5, 8});
  return kList;
}

// ["Drovik KEX Style", 1, 3, [0, 1, 2, 34, ...]], the `number` argument of
// Drovik_Strategy for a run that does not read the settings file.
inline orbisk::Value kex_settings() { return orbisk::Value::array({"Drovik KEX Style", 1, 3, kex_numbers()}); }

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_KEX_SETTINGS_H_
