#include "table/table_ops.h"

#include <string>

#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

// Checks that `op` got exactly the values named in `params` (a text such
// as "casino, table") and no named ones.
const Value& checked(const Value& args, const Value& kwargs, const std::string& op, std::size_t count,
                     const std::string& params) {
  if (!kwargs.empty()) throw orbisk::Error::host(op + " takes no named values");
  if (args.size() != count)
    throw orbisk::Error::host(op + " takes " + std::to_string(count) + (count == 1 ? " value" : " values") +
                              (params.empty() ? "" : " (" + params + ")") + ", not " + std::to_string(args.size()));
  return args;
}

}  // namespace

void add_table_ops(ReferenceHost& host, Table& t) {
  const std::string kCasinoTable = "casino, table";
  auto op = [&host](const std::string& name, std::size_t count, const std::string& params, auto fn) {
    host.add_op(name, [name, count, params, fn](const Value& args, const Value& kwargs) -> Value {
      return fn(checked(args, kwargs, name, count, params));
    });
  };
  op("is_light", 2, kCasinoTable, [&t](const Value&) -> Value { return t.is_light(); });
  op("mute", 2, kCasinoTable, [&t](const Value&) -> Value {
    t.mute();
    return nullptr;
  });
  op("speak_message", 0, "", [&t](const Value&) -> Value {
    t.speak_message();
    return nullptr;
  });
  op("can_I_bet", 2, kCasinoTable, [&t](const Value&) -> Value { return t.can_I_bet(); });
  op("bet_time_closed", 2, kCasinoTable, [&t](const Value&) -> Value { return t.bet_time_closed(); });
  op("result_check", 3, "casino, table, 1", [&t](const Value&) -> Value { return t.result_check(); });
  op("click_at", 2, "x, y", [&t](const Value& a) -> Value {
    t.click_at(a[0], a[1]);
    return nullptr;
  });
  op("find_best_combination", 5, "casino, table, currency, amount, version",
     [&t](const Value& a) -> Value { return t.find_best_combination(a[3]); });
  op("click_at_base_unit", 7, "casino, table, currency, chip, balance, initial_balance, version",
     [&t](const Value& a) -> Value {
       t.click_at_base_unit(a[3], a[4], a[5]);
       return nullptr;
     });
  op("click_on_twelve", 3, "casino, table, dozen", [&t](const Value& a) -> Value {
    t.click_on_twelve(a[2]);
    return nullptr;
  });
  op("click_on_number", 3, "casino, table, number", [&t](const Value& a) -> Value {
    t.click_on_number(a[2]);
    return nullptr;
  });
  op("click_at_repeat", 4, "casino, table, initial_balance, version", [&t](const Value&) -> Value {
    t.click_at_repeat();
    return nullptr;
  });
  op("click_at_double", 4, "casino, table, initial_balance, version", [&t](const Value&) -> Value {
    t.click_at_double();
    return nullptr;
  });
}

}  // namespace orbisk_sim
