/*
 * Implements the scripted host that strategy tests run against. Operations go through record(),
 * which counts the call, throws a scheduled fault or appends an entry; the method then adds its
 * answer to that entry. Answers come from queues that are used up from the front, from settings or
 * from replaceable functions. The graph it hands out writes to the same record, so graph and host
 * calls share one order.
 */
#include "support/fake_host.h"

namespace drovik::test {
namespace {

// Keeps a reference to the host, which must therefore outlive the graph.
class FakeGraph : public LiveGraph {
 public:
  explicit FakeGraph(FakeHost& host) : host_(host) {}
  void update_graph(const Value& series, const Value& spins, const Value& balances,
                    const Value& stake) override {
    host_.record(ORBISK_GRAPH_OP_UPDATE_GRAPH, {series, spins, balances, stake});
  }
  void keep_alive() override { host_.record(ORBISK_GRAPH_OP_KEEP_ALIVE, Value::array()); }
  void run() override { host_.record(ORBISK_GRAPH_OP_RUN, Value::array()); }

 private:
  FakeHost& host_;
};

// An exhausted script answers true from then on, so a test scripts only the answers it cares
// about.
bool next_answer(std::deque<bool>& answers) {
  if (answers.empty()) return true;
  bool a = answers.front();
  answers.pop_front();
  return a;
}

}  // namespace

// The returned reference points into the calls vector and may dangle after the next record(), so
// callers write the result at once.
Value& FakeHost::record(const std::string& op, const Value& args) {
  int n = ++seen_[op];
  auto f = faults_.find(op);
  // Only the nth call fails; later ones go through. The failed call is counted but leaves no entry
  // in calls.
  if (f != faults_.end() && f->second.first == n) throw HostFault(f->second.second);
  calls.push_back(Value{{"op", op}, {"args", args}});
  return calls.back();
}

std::vector<Value> FakeHost::ops(const std::string& op) const {
  std::vector<Value> out;
  for (const auto& c : calls)
    if (c["op"] == op) out.push_back(c);
  return out;
}

std::vector<std::string> FakeHost::op_names() const {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c["op"].get<std::string>());
  return out;
}

std::vector<std::string> FakeHost::trace_lines(std::size_t from) const {
  std::vector<std::string> out;
  for (std::size_t i = from; i < calls.size(); ++i) out.push_back(orbisk::to_json_text(calls[i]));
  return out;
}

// Unlike the window answers, outcomes have no default: a spin beyond the script throws.
std::int64_t FakeHost::next_outcome() {
  if (wheel.empty()) throw HostFault("wheel script exhausted");
  std::int64_t r = wheel.front();
  wheel.pop_front();
  return r;
}

TableLimits FakeHost::max_bets(const Value& casino, const Value& table) {
  ++max_bets_calls;
  // With record_spins off, the call skips record(), so no fault can strike it either;
  // max_bets_calls still counts it.
  if (record_spins) record("max_bets", {casino, table});
  TableLimits t;
  for (double v : limits)
    if (t.count < TableLimits::kCapacity) t.value[t.count++] = v;
  return t;
}

bool FakeHost::is_light(const Value& casino, const Value& table) {
  // The answer is used up before recording, so a call that faults still consumes one.
  bool a = light_answers > 0;
  if (a) --light_answers;
  record(ORBISK_OP_IS_LIGHT, {casino, table})["result"] = a;
  return a;
}

bool FakeHost::can_I_bet(const Value& casino, const Value& table) {
  bool a = next_answer(can_bet_answers);
  record(ORBISK_OP_CAN_I_BET, {casino, table})["result"] = a;
  return a;
}

bool FakeHost::bet_time_closed(const Value& casino, const Value& table) {
  bool a = next_answer(closed_answers);
  record(ORBISK_OP_BET_TIME_CLOSED, {casino, table})["result"] = a;
  return a;
}

Value FakeHost::result_check(const Value& casino, const Value& table, const Value& one) {
  Value& c = record(ORBISK_OP_RESULT_CHECK, {casino, table, one});
  // Drawn after recording, so an empty script leaves an entry without a result. This draws from
  // the script even when spin_source is set.
  std::int64_t r = next_outcome();
  calls.back()["result"] = r;
  (void)c;
  return r;
}

Value FakeHost::find_best_combination(const Value& casino, const Value& table, const Value& currency,
                                      const Value& amount, const Value& version) {
  record(ORBISK_OP_FIND_BEST_COMBINATION, {casino, table, currency, amount, version});
  Value map = chips(amount);
  calls.back()["result"] = map;
  return map;
}

Value FakeHost::format_time(const Value& seconds) {
  record(ORBISK_OP_FORMAT_TIME, Value::array({seconds}));
  Value text = std::to_string(seconds.get<std::int64_t>()) + " s";
  calls.back()["result"] = text;
  return text;
}

void FakeHost::send_email(const Value& args, const Value& from_addr) {
  record(ORBISK_OP_SEND_EMAIL, args)["kwargs"] = Value{{ORBISK_ARG_FROM_ADDR, from_addr}};
}

Value FakeHost::get_base_units(const Value& casino, const Value& table, const Value& currency) {
  record(ORBISK_OP_GET_BASE_UNITS, {casino, table, currency})["result"] = base_units;
  return base_units;
}

std::int64_t FakeHost::spin_wheel() {
  ++spins_drawn;
  if (record_spins) record("spin_wheel", Value::array());
  std::int64_t r = spin_source ? spin_source() : next_outcome();
  // Without this check the result would land on some earlier call's entry, or on an empty vector.
  if (record_spins) calls.back()["result"] = r;
  return r;
}

std::unique_ptr<LiveGraph> FakeHost::make_live_graph(const Value& title, const Value& series,
                                                     const Value& icon_path,
                                                     const Value& initial_balance) {
  record("LiveGraph", {title, series, icon_path, initial_balance});
  return std::make_unique<FakeGraph>(*this);
}

Value FakeHost::screen_size() {
  record("screen_size", Value::array())["result"] = screen;
  return screen;
}

void FakeHost::sleep(double seconds) {
  record("sleep", Value::array({seconds}));
  // The clock moves only after recording, so a sleep that faults takes no virtual time.
  clock += seconds;
}

std::uint64_t FakeHost::random_below(std::uint64_t n) {
  // The bounds are inclusive, hence n - 1. n must be at least 1, since 0 would wrap round to the
  // largest value.
  return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng);
}

}  // namespace drovik::test
