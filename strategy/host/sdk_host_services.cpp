#include "host/sdk_host_services.h"

#include "orbisk/host_operations.h"

namespace drovik {
namespace {

class SdkLiveGraph : public LiveGraph {
 public:
  explicit SdkLiveGraph(std::unique_ptr<orbisk::HostObject> window) : window_(std::move(window)) {}
  void update_graph(const Value& series, const Value& spins, const Value& balances,
                    const Value& stake) override {
    window_->call(ORBISK_GRAPH_OP_UPDATE_GRAPH, Value::array({series, spins, balances, stake}));
  }
  void keep_alive() override { window_->call(ORBISK_GRAPH_OP_KEEP_ALIVE, Value::array()); }
  void run() override { window_->call(ORBISK_GRAPH_OP_RUN, Value::array()); }

 private:
  std::unique_ptr<orbisk::HostObject> window_;
};

}  // namespace

std::vector<std::string> SdkHostServices::operations_used() {
  std::vector<std::string> used;
  for (const orbisk::HostOperation& op : orbisk::kHostOperations)
    if (op.by_name()) used.push_back(op.qualified_name());
  return used;
}

const std::string& SdkHostServices::text_of(const Value& v, Value& last, std::string& last_text) {
  if (last_text.empty() || last != v) {
    last = v;
    last_text = orbisk::to_json_text(v);
  }
  return last_text;
}

TableLimits SdkHostServices::limits_of(const std::string& casino_json, const std::string& table_json) {
  TableLimits limits;
  limits.count = link_.max_bets(casino_json, table_json, limits.value, TableLimits::kCapacity);
  if (limits.count > TableLimits::kCapacity) limits.count = TableLimits::kCapacity;
  return limits;
}

TableLimits SdkHostServices::max_bets(const Value& casino, const Value& table) {
  return limits_of(text_of(casino, last_casino_, last_casino_text_), text_of(table, last_table_, last_table_text_));
}

TableLimits SdkHostServices::simulated_table_limits() {
  static const std::string casino = orbisk::to_json_text(kSimulatedCasino);
  static const std::string table = orbisk::to_json_text(kSimulatedTable);
  return limits_of(casino, table);
}

bool SdkHostServices::is_light(const Value& casino, const Value& table) {
  return orbisk::is_truthy(call(ORBISK_OP_IS_LIGHT, Value::array({casino, table})));
}

void SdkHostServices::mute(const Value& casino, const Value& table) {
  call(ORBISK_OP_MUTE, Value::array({casino, table}));
}

void SdkHostServices::speak_message() { call(ORBISK_OP_SPEAK_MESSAGE, Value::array()); }

bool SdkHostServices::can_I_bet(const Value& casino, const Value& table) {
  return orbisk::is_truthy(call(ORBISK_OP_CAN_I_BET, Value::array({casino, table})));
}

bool SdkHostServices::bet_time_closed(const Value& casino, const Value& table) {
  return orbisk::is_truthy(call(ORBISK_OP_BET_TIME_CLOSED, Value::array({casino, table})));
}

Value SdkHostServices::result_check(const Value& casino, const Value& table, const Value& one) {
  return call(ORBISK_OP_RESULT_CHECK, Value::array({casino, table, one}));
}

void SdkHostServices::click_at(const Value& x, const Value& y) { call(ORBISK_OP_CLICK_AT, Value::array({x, y})); }

Value SdkHostServices::find_best_combination(const Value& casino, const Value& table, const Value& currency,
                                             const Value& amount, const Value& version) {
  return call(ORBISK_OP_FIND_BEST_COMBINATION, Value::array({casino, table, currency, amount, version}));
}

void SdkHostServices::click_at_base_unit(const Value& casino, const Value& table, const Value& currency,
                                         const Value& chip, const Value& balance,
                                         const Value& initial_balance, const Value& version) {
  call(ORBISK_OP_CLICK_AT_BASE_UNIT, Value::array({casino, table, currency, chip, balance, initial_balance, version}));
}

void SdkHostServices::click_on_twelve(const Value& casino, const Value& table, const Value& dozen) {
  call(ORBISK_OP_CLICK_ON_TWELVE, Value::array({casino, table, dozen}));
}

void SdkHostServices::click_on_number(const Value& casino, const Value& table, const Value& number) {
  call(ORBISK_OP_CLICK_ON_NUMBER, Value::array({casino, table, number}));
}

void SdkHostServices::click_at_repeat(const Value& casino, const Value& table, const Value& initial_balance,
                                      const Value& version) {
  call(ORBISK_OP_CLICK_AT_REPEAT, Value::array({casino, table, initial_balance, version}));
}

void SdkHostServices::click_at_double(const Value& casino, const Value& table, const Value& initial_balance,
                                      const Value& version) {
  call(ORBISK_OP_CLICK_AT_DOUBLE, Value::array({casino, table, initial_balance, version}));
}

Value SdkHostServices::format_time(const Value& seconds) { return call(ORBISK_OP_FORMAT_TIME, Value::array({seconds})); }

void SdkHostServices::save_balance(const Value& list) { call(ORBISK_OP_SAVE_BALANCE, Value::array({list})); }

void SdkHostServices::save_data(const Value& record) { call(ORBISK_OP_SAVE_DATA, Value::array({record})); }

void SdkHostServices::send_email(const Value& args, const Value& from_addr) {
  link_.orbisk(ORBISK_OP_SEND_EMAIL, args, Value::array({Value::array({ORBISK_ARG_FROM_ADDR, from_addr})}));
}

Value SdkHostServices::get_base_units(const Value& casino, const Value& table, const Value& currency) {
  return call(ORBISK_OP_GET_BASE_UNITS, Value::array({casino, table, currency}));
}

std::unique_ptr<LiveGraph> SdkHostServices::make_live_graph(const Value& title, const Value& series,
                                                            const Value& icon_path,
                                                            const Value& initial_balance) {
  return std::make_unique<SdkLiveGraph>(
      link_.live_graph(Value::array({title, series, icon_path, initial_balance})));
}

Date SdkHostServices::today() {
  Date d;
  link_.today(&d.year, &d.month, &d.day);
  return d;
}

}  // namespace drovik
