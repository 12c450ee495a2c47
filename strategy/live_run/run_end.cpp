#include "live_run/run_end.h"

#include <cstdint>
#include <cstdio>

#include "live_run/sender_address.h"

namespace drovik {

std::string run_outcome(const SpinState& s) {
  if (s.balance >= s.initial_balance + s.goal) return "Won";
  if (s.balance - s.bet_amount < s.initial_balance - s.max_loss && s.balance != s.initial_balance)
    return "Lost";
  if (s.balance == s.initial_balance) return "Tied";
  return "Table Limit";
}

std::string format_date(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
  return text;
}

void end_run(LiveHost& host, SpinState& s) {
  s.spins.push_back(s.spin - 1);
  s.balances.push_back(s.balance.to_value());
  if (s.live_graph) {
    s.live_graph->update_graph(kStrategyName, s.spins, s.balances, 0);
    s.live_graph->keep_alive();
  }
  Value result = run_outcome(s);
  double end = host.now();
  Value total_time = host.format_time(static_cast<std::int64_t>(end - s.start));  // fraction dropped
  Value formatted_date = format_date(host.today());
  host.save_balance(s.spins);
  host.save_balance(s.balances);
  host.save_data(Value::array({formatted_date, s.casino, kStrategyName, s.base_unit_arg,
                               s.initial_balance.to_value(), s.goal.to_value(), s.balance.to_value(),
                               result, total_time}));
  host.send_email(Value::array({s.casino, s.table, s.to_addr, result, s.currency, s.base_unit_arg,
                                s.initial_balance.to_value(), s.balance.to_value(), s.goal.to_value(),
                                total_time, kStrategyName}),
                  sender_address());
  if (s.live_graph) s.live_graph->run();
}

}  // namespace drovik
