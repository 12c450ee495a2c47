// exact --live: the exact figures of Drovik_Strategy as it plays, for a
// fair wheel (Drovik_Exact_Live_Analysis), beside the simulator's model
// (Drovik_Exact_Analysis).
#ifndef ORBISK_SIM_EXACT_LIVE_COMMAND_H_
#define ORBISK_SIM_EXACT_LIVE_COMMAND_H_

#include "commands/analysis.h"
#include "orbisk/loader.h"
#include "orbisk/value.h"
#include "session.h"

namespace orbisk_sim {

// The line that says which strategy the live run's exact figures describe.
extern const char* const kExactAsItPlaysLine;

// Prints both sets of figures in two columns; the live run's refusal is an
// error, the model's a note. Returns the exit status.
int exact_live(Session& session, orbisk::Plugin& plugin, const orbisk::Value& base, const Money& money);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_EXACT_LIVE_COMMAND_H_
