// A live run's host whose table is orbisk-sim's simulated table, in the test
// process: the strategy's own code plays against a table that keeps its own
// balance from the chips it holds, so that the two balances can be set side
// by side after every spin. The reports stay in memory.
#ifndef DROVIK_TESTS_SUPPORT_TABLE_HOST_H_
#define DROVIK_TESTS_SUPPORT_TABLE_HOST_H_

#include <cmath>
#include <memory>
#include <vector>

#include "host/live_host.h"
#include "options.h"
#include "reference_host.h"
#include "table/table.h"

namespace drovik::test {

class TableHost : public LiveHost {
 public:
  explicit TableHost(const orbisk_sim::HostOptions& options) : host_(options), table_(host_) {}

  orbisk_sim::Table& table() { return table_; }

  // ---- what the run reported ----
  Value curve;                      // the balances of the balance curve
  Value record;                     // the run record
  std::vector<Value> graph_stakes;  // the stake of every update_graph, in order

  // ---- the table ----
  TableLimits max_bets(const Value&, const Value&) override {
    TableLimits limits;
    for (double v : host_.options().limits) limits.value[limits.count++] = v;
    return limits;
  }
  bool is_light(const Value&, const Value&) override { return table_.is_light(); }
  void mute(const Value&, const Value&) override { table_.mute(); }
  void speak_message() override { table_.speak_message(); }
  bool can_I_bet(const Value&, const Value&) override { return table_.can_I_bet(); }
  bool bet_time_closed(const Value&, const Value&) override { return table_.bet_time_closed(); }
  Value result_check(const Value&, const Value&, const Value&) override { return table_.result_check(); }
  void click_at(const Value& x, const Value& y) override { table_.click_at(x, y); }
  Value find_best_combination(const Value&, const Value&, const Value&, const Value& amount, const Value&) override {
    return table_.find_best_combination(amount);
  }
  void click_at_base_unit(const Value&, const Value&, const Value&, const Value& chip, const Value& balance,
                          const Value& initial_balance, const Value&) override {
    table_.click_at_base_unit(chip, balance, initial_balance);
  }
  void click_on_twelve(const Value&, const Value&, const Value& dozen) override { table_.click_on_twelve(dozen); }
  void click_on_number(const Value&, const Value&, const Value& number) override { table_.click_on_number(number); }
  void click_at_repeat(const Value&, const Value&, const Value&, const Value&) override { table_.click_at_repeat(); }
  void click_at_double(const Value&, const Value&, const Value&, const Value&) override { table_.click_at_double(); }

  // ---- the reports ----
  std::unique_ptr<LiveGraph> make_live_graph(const Value&, const Value&, const Value&, const Value&) override {
    return std::make_unique<Graph>(graph_stakes);
  }
  Value format_time(const Value& seconds) override { return seconds; }
  void save_balance(const Value& list) override { curve = list; }  // the spins, then the balances
  void save_data(const Value& r) override { record = r; }
  void send_email(const Value&, const Value&) override {}

  // ---- the platform ----
  Value screen_size() override { return Value::array({1920, 1080}); }
  double now() override { return table_.now(); }
  void sleep(double seconds) override { host_.sleep(seconds); }
  Date today() override { return {2025, 3, 7}; }
  std::uint64_t random_below(std::uint64_t n) override { return host_.random_below(n); }

 private:
  class Graph : public LiveGraph {
   public:
    explicit Graph(std::vector<Value>& stakes) : stakes_(stakes) {}
    void update_graph(const Value&, const Value&, const Value&, const Value& stake) override {
      stakes_.push_back(stake);
    }
    void keep_alive() override {}
    void run() override {}

   private:
    std::vector<Value>& stakes_;
  };

  orbisk_sim::ReferenceHost host_;
  orbisk_sim::Table table_;
};

// An amount of money in cents, as the table counts it.
inline orbisk_sim::Cents cents(const Value& amount) { return std::llround(amount.get<double>() * 100); }

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_TABLE_HOST_H_
