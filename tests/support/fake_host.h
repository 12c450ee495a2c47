// A fake host for in-process tests of the strategy's logic: it records every
// host operation in call order, in the reference host's trace form
// ({"op":..., "args":[...], "result":...}), answers from scripts, never
// really sleeps (a virtual clock advances instead) and can be told to fail
// at a chosen call with an exception type of its own.
#ifndef DROVIK_TESTS_SUPPORT_FAKE_HOST_H_
#define DROVIK_TESTS_SUPPORT_FAKE_HOST_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "arithmetic/number.h"
#include "host/host_services.h"
#include "orbisk/plugin_abi.h"

namespace drovik {

// Lets GoogleTest print a Number in a failed check: 12 or 12.0.
inline void PrintTo(const Number& n, std::ostream* os) { *os << orbisk::to_json_text(n.to_value()); }

}  // namespace drovik

namespace drovik::test {

// The host's own failure type, to check that it passes through unchanged.
struct HostFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeHost : public HostServices {
 public:
  // ---- scripts and settings ----
  std::deque<std::int64_t> wheel;          // outcomes for result_check and spin_wheel, in order
  std::vector<double> limits = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
  int light_answers = 0;                   // is_light answers true this many times
  Value screen = Value::array({1920, 1080});
  Value base_units = Value::array({0.1, 0.5, 1, 2, 5});
  Date date{2025, 3, 7};
  double clock = 1000.0;                   // virtual wall clock, seconds
  bool record_spins = true;                // record spin_wheel calls (off for long runs)
  std::mt19937_64 rng{12345};
  // When set, spin_wheel draws from this instead of the script.
  std::function<std::int64_t()> spin_source;
  // Chip map answered by find_best_combination: default one chip of the amount.
  std::function<Value(const Value& amount)> chips = [](const Value& amount) {
    return Value::array({Value::array({amount, 1})});
  };
  // The betting window: can_I_bet and bet_time_closed answers; empty means
  // always true (one betting pass, then one result, every time).
  std::deque<bool> can_bet_answers, closed_answers;

  // Fail the nth (1-based) call of op with HostFault(message).
  void fail_at(const std::string& op, int nth, const std::string& message = "host fault") {
    faults_[op] = {nth, message};
  }

  // ---- the record ----
  std::vector<Value> calls;
  std::vector<Value> ops(const std::string& op) const;   // the calls of one op
  std::vector<std::string> op_names() const;             // every op name, in order
  int count(const std::string& op) const { return static_cast<int>(ops(op).size()); }
  // The calls from index `from` on, one compact JSON text each (reals keep
  // their fraction: 960.0), for comparing whole sequences of calls.
  std::vector<std::string> trace_lines(std::size_t from = 0) const;
  int spins_drawn = 0;
  int max_bets_calls = 0;

  // ---- every host role (host/host_services.h) ----
  TableLimits max_bets(const Value& casino, const Value& table) override;
  bool is_light(const Value& casino, const Value& table) override;
  void mute(const Value& casino, const Value& table) override { record(ORBISK_OP_MUTE, {casino, table}); }
  void speak_message() override { record(ORBISK_OP_SPEAK_MESSAGE, Value::array()); }
  bool can_I_bet(const Value& casino, const Value& table) override;
  bool bet_time_closed(const Value& casino, const Value& table) override;
  Value result_check(const Value& casino, const Value& table, const Value& one) override;
  void click_at(const Value& x, const Value& y) override { record(ORBISK_OP_CLICK_AT, {x, y}); }
  Value find_best_combination(const Value& casino, const Value& table, const Value& currency,
                              const Value& amount, const Value& version) override;
  void click_at_base_unit(const Value& casino, const Value& table, const Value& currency,
                          const Value& chip, const Value& balance, const Value& initial_balance,
                          const Value& version) override {
    record(ORBISK_OP_CLICK_AT_BASE_UNIT, {casino, table, currency, chip, balance, initial_balance, version});
  }
  void click_on_twelve(const Value& casino, const Value& table, const Value& dozen) override {
    record(ORBISK_OP_CLICK_ON_TWELVE, {casino, table, dozen});
  }
  void click_on_number(const Value& casino, const Value& table, const Value& number) override {
    record(ORBISK_OP_CLICK_ON_NUMBER, {casino, table, number});
  }
  void click_at_repeat(const Value& casino, const Value& table, const Value& initial_balance,
                       const Value& version) override {
    record(ORBISK_OP_CLICK_AT_REPEAT, {casino, table, initial_balance, version});
  }
  void click_at_double(const Value& casino, const Value& table, const Value& initial_balance,
                       const Value& version) override {
    record(ORBISK_OP_CLICK_AT_DOUBLE, {casino, table, initial_balance, version});
  }
  Value format_time(const Value& seconds) override;
  void save_balance(const Value& list) override { record(ORBISK_OP_SAVE_BALANCE, Value::array({list})); }
  void save_data(const Value& record_) override { record(ORBISK_OP_SAVE_DATA, Value::array({record_})); }
  void send_email(const Value& args, const Value& from_addr) override;
  Value get_base_units(const Value& casino, const Value& table, const Value& currency) override;
  std::int64_t spin_wheel() override;
  std::unique_ptr<LiveGraph> make_live_graph(const Value& title, const Value& series,
                                             const Value& icon_path,
                                             const Value& initial_balance) override;
  Value screen_size() override;
  double now() override { return clock; }
  void sleep(double seconds) override;
  Date today() override { return date; }
  std::uint64_t random_below(std::uint64_t n) override;

  // Records one call (and throws the scheduled fault for it, if any).
  Value& record(const std::string& op, const Value& args);

 private:
  std::int64_t next_outcome();
  std::map<std::string, std::pair<int, std::string>> faults_;
  std::map<std::string, int> seen_;
};

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_FAKE_HOST_H_
