/*
 * Gives the table's time and waits for a later one, in virtual or real seconds.
 */
#include "table/table_clock.h"

#include <chrono>

#include "interrupt.h"

namespace orbisk_sim {

double TableClock::now() {
  if (!real_) return host_.clock() + waited_;
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void TableClock::wait_until(double t) {
  // A real sleep may end early, so what is left is measured again.
  for (double left = t - now(); left > 0; left = t - now()) {
    if (!real_) {
      waited_ += left;
      return;
    }
    if (!sleep_unless_interrupted(left)) throw_if_interrupted();  // a player's Ctrl-C ends the wait
  }
}

}  // namespace orbisk_sim
