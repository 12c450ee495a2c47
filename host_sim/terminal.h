// Whether standard error is a terminal: progress and live lines are drawn
// only there.
#ifndef ORBISK_SIM_TERMINAL_H_
#define ORBISK_SIM_TERMINAL_H_

namespace orbisk_sim {

bool stderr_is_terminal();

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TERMINAL_H_
