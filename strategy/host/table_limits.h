// The table's stake limits, and the one question both the live run and the
// simulator ask of a table: what are they.
#ifndef DROVIK_HOST_TABLE_LIMITS_H_
#define DROVIK_HOST_TABLE_LIMITS_H_

#include <cstddef>
#include <string>

#include "orbisk/error.h"
#include "orbisk/value.h"

namespace drovik {

using orbisk::Value;

// The table limits answered by max_bets: element 0 is the largest
// straight-up stake, element 5 the largest dozen stake. Holds up to
// kCapacity limits without touching the heap. Only the first `count` are
// set: clearing the rest cost a simulated run more than its max_bets call.
struct TableLimits {
  static constexpr std::size_t kCapacity = 16;
  double value[kCapacity];
  std::size_t count = 0;

  // Returns limit i; throws an index error when the host gave fewer.
  double at(std::size_t i) const {
    if (i >= count)
      throw orbisk::Error::index("list index out of range: max_bets gave " + std::to_string(count) +
                                 " limits, element " + std::to_string(i) + " was asked for");
    return value[i];
  }
};

// Orbisk.max_bets. A virtual base of both the live and the simulated table,
// so that a host that is both has one max_bets, and can be passed as a
// TableLimitsSource without saying which table it is.
class TableLimitsSource {
 public:
  virtual ~TableLimitsSource() = default;
  virtual TableLimits max_bets(const Value& casino, const Value& table) = 0;

  // The fixed table that every simulated run is played at, whatever table
  // the player plays.
  static inline const Value kSimulatedCasino = Value("Stake_us");
  static inline const Value kSimulatedTable = Value("StakeUs Roulette");
  // max_bets of that table, which the simulator asks once a run. A host
  // over the C table sends the two names as texts made once.
  virtual TableLimits simulated_table_limits() { return max_bets(kSimulatedCasino, kSimulatedTable); }
};

}  // namespace drovik

#endif  // DROVIK_HOST_TABLE_LIMITS_H_
