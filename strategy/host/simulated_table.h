// What the simulator plays against: the limits of the simulated table and
// the host's wheel (Percentages.spin_wheel). The optimal base unit search
// also asks for the candidate base units.
#ifndef DROVIK_HOST_SIMULATED_TABLE_H_
#define DROVIK_HOST_SIMULATED_TABLE_H_

#include <cstdint>

#include "host/table_limits.h"
#include "orbisk/plugin.h"

namespace drovik {

class SimulatedTable : public virtual TableLimitsSource {
 public:
  // One wheel outcome, 0 to 36.
  virtual std::int64_t spin_wheel() = 0;

  // The wheel as the simulator's hot loop draws from it. By default every
  // draw calls spin_wheel(); a table over the host's C table hands out the
  // host's own function instead, so that a spin is one call.
  virtual orbisk::HostWheel wheel() { return orbisk::HostWheel(&spin_through, this); }

 private:
  static int spin_through(void* table, std::int64_t* outcome, orbisk_reply* /*error*/) {
    *outcome = static_cast<SimulatedTable*>(table)->spin_wheel();  // a failure is thrown on
    return ORBISK_OK;
  }
};

class OptimalSearchHost : public SimulatedTable {
 public:
  // Orbisk.get_base_units: the ordered candidates for this casino, table
  // and currency, as the host gave them.
  virtual Value get_base_units(const Value& casino, const Value& table, const Value& currency) = 0;
};

}  // namespace drovik

#endif  // DROVIK_HOST_SIMULATED_TABLE_H_
