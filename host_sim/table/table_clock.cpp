#include "table/table_clock.h"

#include <chrono>
#include <thread>

namespace orbisk_sim {

double TableClock::now() {
  if (!real_) return host_.clock() + waited_;
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void TableClock::wait_until(double t) {
  for (double left = t - now(); left > 0; left = t - now()) {
    if (!real_) {
      waited_ += left;
      return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(left));
  }
}

}  // namespace orbisk_sim
