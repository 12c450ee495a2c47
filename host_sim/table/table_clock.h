// The time of the simulated table. Without --real-time it is the host's
// virtual clock (the plug-in's pauses) plus the table's own waits: when a
// question can only be answered once the table has moved on (betting
// closes, the ball lands), the table waits by moving its time ahead at
// once. With --real-time it is the wall clock, and a wait really waits.
// The table's waits are not the plug-in's pauses: they are not traced as
// sleeps.
#ifndef ORBISK_SIM_TABLE_TABLE_CLOCK_H_
#define ORBISK_SIM_TABLE_TABLE_CLOCK_H_

#include "reference_host.h"

namespace orbisk_sim {

class TableClock {
 public:
  explicit TableClock(ReferenceHost& host) : host_(host), real_(host.options().real_time) {}

  // Seconds since the epoch.
  double now();
  // Returns once now() >= t.
  void wait_until(double t);
  // The seconds the table has waited on top of the host's virtual clock.
  double waited() const { return waited_; }

 private:
  ReferenceHost& host_;
  bool real_;
  double waited_ = 0;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TABLE_TABLE_CLOCK_H_
