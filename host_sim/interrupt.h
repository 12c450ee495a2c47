// A live run stopped by its player: Ctrl-C (SIGINT) or SIGTERM, on Windows
// Ctrl-C, Ctrl-Break or the closing of the console window.
//
// While an InterruptCatcher lives, the first such signal only asks the run
// to stop: the table's next operation fails with an "interrupted" host
// error (see throw_if_interrupted), which ends the plug-in's run as any
// failing host operation does, and the host then records what was played.
// A second signal ends the program at once, as if nothing caught it.
#ifndef ORBISK_SIM_INTERRUPT_H_
#define ORBISK_SIM_INTERRUPT_H_

#include <string>

namespace orbisk_sim {

class InterruptCatcher {
 public:
  // Catches the signals (again, with no signal seen) until it is dropped.
  InterruptCatcher();
  // Restores what the signals did before.
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// The signal that asked the run to stop (SIGINT or SIGTERM), or 0.
int interrupt_signal();

// "Ctrl-C (SIGINT)" or "SIGTERM": the signal in a player's words.
std::string interrupt_name(int signal);

// The exit status of a program ended by `signal`: 128 + its number (130
// for SIGINT, 143 for SIGTERM).
int interrupted_status(int signal);

// Sleeps for `seconds` of real time in short slices; returns false, early,
// once a signal asked the run to stop, so that a wait of the table does not
// hold the player's Ctrl-C.
bool sleep_unless_interrupted(double seconds);

// Throws the host error "interrupted by Ctrl-C (SIGINT)" once a signal
// asked the run to stop; returns otherwise.
void throw_if_interrupted();

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_INTERRUPT_H_
