/*
 * Chains the settings steps: process_data fixes the field order that normalise_settings indexes,
 * and resolve_style needs the normalised result.
 */
#include "settings/settings.h"

#include "settings/resolution.h"
#include "settings/settings_file.h"

namespace drovik {

orbisk::Value settings_from_file(RandomSource& host, const EmptyReadHook& after_empty_read) {
  orbisk::Value data = hand_over_settings(after_empty_read);
  orbisk::Value normalised = normalise_settings(process_data(data));
  return resolve_style(normalised, host);
}

}  // namespace drovik
