// Many live runs of Drovik_Strategy in one process: the strategy as it
// really plays, recovery levels and the table's repeat and double controls
// included, for its odds. Each run gets a fresh simulated table and plays
// in virtual time; its reports stay in memory (no history line, balance
// file, e-mail or graph is written) and the run is played without its
// live graph. The plug-in is the session's, loaded once for all runs.
#ifndef ORBISK_SIM_LIVE_BATCH_H_
#define ORBISK_SIM_LIVE_BATCH_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "commands/analysis.h"
#include "orbisk/loader.h"
#include "orbisk/value.h"
#include "session.h"
#include "table/chips.h"
#include "table/table.h"

namespace orbisk_sim {

// One live run as the table saw it.
struct LiveRun {
  std::string outcome;           // as the run named it in its record: "Won", "Lost", "Table Limit", "Tied"
  Cents start = 0, goal = 0;     // the initial balance and the goal, as the run rounded them
  Cents table_final = 0;         // the table's money at the end (the start when no chip went down)
  Cents booked_final = 0;        // the final balance the strategy saved in its record
  std::size_t spins = 0;         // spins played at the table
  double seconds = 0;            // time at the table: its betting windows and the run's pauses
  std::size_t operations = 0, sleeps = 0;  // the Orbisk operations and pauses the run asked of the host

  bool reached_goal() const { return table_final >= start + goal; }  // as the table counts it
  Cents profit() const { return table_final - start; }
};

class LiveBatch {
 public:
  // Takes over the session's table and report operations for its life; the
  // session's own come back when it ends. Standard output stays the
  // plug-in's while a run plays (the batch prints nothing then).
  LiveBatch(Session& session, orbisk::Plugin& plugin);
  ~LiveBatch();
  LiveBatch(const LiveBatch&) = delete;
  LiveBatch& operator=(const LiveBatch&) = delete;

  // Plays one run of the KEX style ("Demo", "Table 1", "USD") with `base`
  // and `money` on a fresh table. Throws what the run throws (a scripted
  // wheel that is used up: "wheel script exhausted"), and a host error when
  // the run saved no record of nine entries.
  LiveRun play(const orbisk::Value& base, const Money& money);

 private:
  struct Memory;  // the reports of the run under way

  void keep_reports_in_memory();

  Session& session_;
  orbisk::Plugin& plugin_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<Memory> memory_;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_LIVE_BATCH_H_
