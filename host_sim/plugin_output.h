// Where a plug-in's console output goes.
//
// orbisk-sim's standard output carries its results alone, so that
// `orbisk-sim call ... | jq` works. Plug-ins print their own lines ("Please
// wait while calculating ...", the installer's messages) to standard output,
// as they do in the host application. Once routing is on, file descriptor 1
// is handed to the plug-in's target (standard error, or the null device)
// whenever plug-in code runs, and back to the real standard output whenever
// the host's own code runs. C and C++ streams are flushed at each hand-over,
// so every line lands where it was written.
//
// Turns are kept per thread: while plug-in code runs on any thread (the
// analyses work their rows on several), descriptor 1 is the plug-ins', so
// the host writes its results once those threads are done.
#ifndef ORBISK_SIM_PLUGIN_OUTPUT_H_
#define ORBISK_SIM_PLUGIN_OUTPUT_H_

namespace orbisk_sim {

enum class PluginOutput {
  kStandardOutput,  // no routing: plug-ins share standard output (the start)
  kStandardError,
  kNowhere,
};

// Sets where plug-ins' output goes from now on. Process-wide, as file
// descriptor 1 is; call it while the host owns the descriptor. Returns
// false, leaving routing off, when the descriptors cannot be duplicated.
bool route_plugin_output(PluginOutput target);

// Who writes to file descriptor 1 while a turn lasts.
enum class OutputOwner { kHost, kPlugin };

// Hands file descriptor 1 to `owner` (nothing happens while routing is
// off) and returns who had it, to be handed back.
OutputOwner hand_output_to(OutputOwner owner);

// Hands file descriptor 1 to an owner for the life of the object.
class OutputTurn {
 public:
  explicit OutputTurn(OutputOwner owner) : previous_(hand_output_to(owner)) {}
  ~OutputTurn() { hand_output_to(previous_); }
  OutputTurn(const OutputTurn&) = delete;
  OutputTurn& operator=(const OutputTurn&) = delete;

 private:
  OutputOwner previous_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_PLUGIN_OUTPUT_H_
