// Every host role over the SDK's link to the real host, in one object.
#ifndef DROVIK_HOST_SDK_HOST_SERVICES_H_
#define DROVIK_HOST_SDK_HOST_SERVICES_H_

#include <string>
#include <vector>

#include "host/host_services.h"
#include "orbisk/plugin.h"

namespace drovik {

class SdkHostServices : public HostServices {
 public:
  // REQUIRES: link outlives this object.
  explicit SdkHostServices(orbisk::HostLink& link) : link_(link) {}

  // The operations this object asks of the host by name, as the host's
  // table lists them ("Orbisk.click_at", "LiveGraph.run"): every one that
  // travels by name, since the live run uses them all.
  static std::vector<std::string> operations_used();

  // ---- TableLimitsSource (for both the live and the simulated table) ----
  TableLimits max_bets(const Value& casino, const Value& table) override;
  TableLimits simulated_table_limits() override;

  // ---- LiveTable ----
  bool is_light(const Value& casino, const Value& table) override;
  void mute(const Value& casino, const Value& table) override;
  void speak_message() override;
  bool can_I_bet(const Value& casino, const Value& table) override;
  bool bet_time_closed(const Value& casino, const Value& table) override;
  Value result_check(const Value& casino, const Value& table, const Value& one) override;
  void click_at(const Value& x, const Value& y) override;
  Value find_best_combination(const Value& casino, const Value& table, const Value& currency,
                              const Value& amount, const Value& version) override;
  void click_at_base_unit(const Value& casino, const Value& table, const Value& currency,
                          const Value& chip, const Value& balance, const Value& initial_balance,
                          const Value& version) override;
  void click_on_twelve(const Value& casino, const Value& table, const Value& dozen) override;
  void click_on_number(const Value& casino, const Value& table, const Value& number) override;
  void click_at_repeat(const Value& casino, const Value& table, const Value& initial_balance,
                       const Value& version) override;
  void click_at_double(const Value& casino, const Value& table, const Value& initial_balance,
                       const Value& version) override;

  // ---- RunReports ----
  std::unique_ptr<LiveGraph> make_live_graph(const Value& title, const Value& series,
                                             const Value& icon_path,
                                             const Value& initial_balance) override;
  Value format_time(const Value& seconds) override;
  void save_balance(const Value& list) override;
  void save_data(const Value& record) override;
  void send_email(const Value& args, const Value& from_addr) override;

  // ---- Platform ----
  Value screen_size() override { return link_.screen_size(); }
  double now() override { return link_.now(); }
  void sleep(double seconds) override { link_.sleep(seconds); }
  Date today() override;

  // ---- RandomSource ----
  std::uint64_t random_below(std::uint64_t n) override { return link_.random_below(n); }

  // ---- SimulatedTable, OptimalSearchHost ----
  std::int64_t spin_wheel() override { return link_.spin_wheel(); }
  orbisk::HostWheel wheel() override { return link_.wheel(); }
  Value get_base_units(const Value& casino, const Value& table, const Value& currency) override;

 private:
  Value call(const char* op, Value args) { return link_.orbisk(op, args); }
  TableLimits limits_of(const std::string& casino_json, const std::string& table_json);
  // The JSON text of a value, kept from the previous call when the value
  // is the same: max_bets is asked with the same two texts run after run.
  const std::string& text_of(const Value& v, Value& last, std::string& last_text);

  orbisk::HostLink& link_;
  Value last_casino_, last_table_;
  std::string last_casino_text_, last_table_text_;
};

}  // namespace drovik

#endif  // DROVIK_HOST_SDK_HOST_SERVICES_H_
