// The host services the strategy library calls, as one interface.
//
// Every operation of the host's modules Orbisk, Percentages and Live_Graph,
// and the platform facilities the library binds at load (clock, calendar,
// screen, random source), in one abstract class so that the library's logic
// can run against the real host (sdk_host_services.h) or a recording fake in
// tests. Arguments are passed exactly as the library holds them; a failure
// of the host is thrown as whatever the host raised and is never caught here.
#ifndef DROVIK_HOST_HOST_SERVICES_H_
#define DROVIK_HOST_HOST_SERVICES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "orbisk/error.h"
#include "orbisk/value.h"

namespace drovik {

using orbisk::Value;

// The table limits answered by max_bets: element 0 is the largest
// straight-up stake, element 5 the largest dozen stake. Holds up to
// kCapacity limits without touching the heap.
struct TableLimits {
  static constexpr std::size_t kCapacity = 16;
  double value[kCapacity] = {};
  std::size_t count = 0;

  // Returns limit i; throws an index error when the host gave fewer.
  double at(std::size_t i) const {
    if (i >= count)
      throw orbisk::Error::index("list index out of range: max_bets gave " + std::to_string(count) +
                                 " limits, element " + std::to_string(i) + " was asked for");
    return value[i];
  }
};

// A local date of the calendar facility.
struct Date {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// The host's live graph window (Live_Graph.LiveGraph).
class LiveGraph {
 public:
  virtual ~LiveGraph() = default;
  virtual void update_graph(const Value& series, const Value& spins, const Value& balances,
                            const Value& stake) = 0;
  virtual void keep_alive() = 0;
  virtual void run() = 0;
};

class HostServices {
 public:
  virtual ~HostServices() = default;

  // ---- Orbisk ----
  virtual TableLimits max_bets(const Value& casino, const Value& table) = 0;
  virtual bool is_light(const Value& casino, const Value& table) = 0;
  virtual void mute(const Value& casino, const Value& table) = 0;
  virtual void speak_message() = 0;
  virtual bool can_I_bet(const Value& casino, const Value& table) = 0;  // NOLINT
  virtual bool bet_time_closed(const Value& casino, const Value& table) = 0;
  // The winning number, as the host gave it (a whole number 0 to 36).
  virtual Value result_check(const Value& casino, const Value& table, const Value& one) = 0;
  virtual void click_at(const Value& x, const Value& y) = 0;
  // The chip map for an amount: a list of [chip value, count] pairs in the
  // map's own order.
  virtual Value find_best_combination(const Value& casino, const Value& table, const Value& currency,
                                      const Value& amount, const Value& version) = 0;
  virtual void click_at_base_unit(const Value& casino, const Value& table, const Value& currency,
                                  const Value& chip, const Value& balance,
                                  const Value& initial_balance, const Value& version) = 0;
  virtual void click_on_twelve(const Value& casino, const Value& table, const Value& dozen) = 0;
  virtual void click_on_number(const Value& casino, const Value& table, const Value& number) = 0;
  virtual void click_at_repeat(const Value& casino, const Value& table, const Value& initial_balance,
                               const Value& version) = 0;
  virtual void click_at_double(const Value& casino, const Value& table, const Value& initial_balance,
                               const Value& version) = 0;
  virtual Value format_time(const Value& seconds) = 0;
  virtual void save_balance(const Value& list) = 0;
  virtual void save_data(const Value& record) = 0;
  // args: the eleven positional values; from_addr: the keyword argument.
  virtual void send_email(const Value& args, const Value& from_addr) = 0;
  virtual Value get_base_units(const Value& casino, const Value& table, const Value& currency) = 0;

  // ---- Percentages ----
  // One wheel outcome, 0 to 36. On the simulator's hot path.
  virtual std::int64_t spin_wheel() = 0;

  // ---- Live_Graph ----
  virtual std::unique_ptr<LiveGraph> make_live_graph(const Value& title, const Value& series,
                                                     const Value& icon_path,
                                                     const Value& initial_balance) = 0;

  // ---- platform facilities ----
  virtual Value screen_size() = 0;           // the host's answer, expected a pair [w, h]
  virtual double now() = 0;                  // wall clock, seconds
  virtual void sleep(double seconds) = 0;
  virtual Date today() = 0;                  // local date
  // A uniform draw from 0 .. n-1 of the process-wide random source. REQUIRES: n > 0.
  virtual std::uint64_t random_below(std::uint64_t n) = 0;
};

}  // namespace drovik

#endif  // DROVIK_HOST_HOST_SERVICES_H_
