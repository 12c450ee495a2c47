// The command line of orbisk-sim.
#ifndef ORBISK_SIM_CLI_H_
#define ORBISK_SIM_CLI_H_

namespace orbisk_sim {

// Parses the command line and runs one command. Returns the exit status:
// 0 on success, 1 when the call failed (one line "KIND: MESSAGE" on
// standard error), 2 for wrong use of the command line.
int real_main(int argc, char** argv);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_CLI_H_
