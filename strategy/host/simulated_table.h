// What the simulator plays against: the limits of the simulated table and
// the host's wheel (Percentages.spin_wheel). The optimal base unit search
// also asks for the candidate base units.
#ifndef DROVIK_HOST_SIMULATED_TABLE_H_
#define DROVIK_HOST_SIMULATED_TABLE_H_

#include <cstdint>

#include "host/table_limits.h"

namespace drovik {

class SimulatedTable : public virtual TableLimitsSource {
 public:
  // One wheel outcome, 0 to 36. On the simulator's hot path.
  virtual std::int64_t spin_wheel() = 0;
};

class OptimalSearchHost : public SimulatedTable {
 public:
  // Orbisk.get_base_units: the ordered candidates for this casino, table
  // and currency, as the host gave them.
  virtual Value get_base_units(const Value& casino, const Value& table, const Value& currency) = 0;
};

}  // namespace drovik

#endif  // DROVIK_HOST_SIMULATED_TABLE_H_
