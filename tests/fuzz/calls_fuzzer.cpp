// Fuzz target: arbitrary calls of the Drovik plug-in's entry points that
// have no effect outside the call (get_numbers, generate_sequence,
// bet_amount_per_level, profit_per_level, nearest_level, randomize_numbers,
// process_data, Drovik_Simulator), through the plug-in as a host loads it:
// orbisk::load_plugin and Plugin::call, or the raw C table with argument
// texts that need not be JSON at all. Names may be unknown or not texts,
// positional and named arguments any JSON values.
//
// Every call gives a result of its entry point's kind, checked against the
// rules it follows, or an orbisk::Error of a kind that entry point may
// raise, or the host's own exception (a scripted wheel that runs out)
// unchanged. The simulator plays on a short scripted wheel and its answer
// and spin count are compared with a plain reference run.
#include <dlfcn.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "orbisk/detail/host_bridge.h"
#include "orbisk/detail/reply.h"
#include "orbisk/error.h"
#include "orbisk/host.h"
#include "orbisk/loader.h"
#include "orbisk/plugin_abi.h"
#include "orbisk/value.h"

namespace drovik::fuzz {
namespace {

using orbisk::ErrorKind;
using orbisk::Value;

// ---- the host ----

// The host's own failure: it must reach the caller unchanged.
struct WheelExhausted : std::runtime_error {
  WheelExhausted() : std::runtime_error("wheel script exhausted") {}
};

class FuzzHost : public orbisk::Host {
 public:
  std::vector<double> limits;
  std::deque<std::int64_t> wheel;
  int spins = 0, max_bets_calls = 0, draws = 0;
  SplitMix random{0};

  Value orbisk(std::string_view op, const Value&, const Value&) override {
    fail("unexpected host operation " + std::string(op));
  }
  std::size_t max_bets(const Value& casino, const Value& table, std::span<double> out) override {
    require(casino == Value("Stake_us") && table == Value("StakeUs Roulette"),
            "max_bets asked for another table: " + orbisk::describe(casino) + " " + orbisk::describe(table));
    ++max_bets_calls;
    for (std::size_t i = 0; i < limits.size() && i < out.size(); ++i) out[i] = limits[i];
    return limits.size();
  }
  std::int64_t spin_wheel() override {
    if (wheel.empty()) throw WheelExhausted();
    ++spins;
    std::int64_t r = wheel.front();
    wheel.pop_front();
    return r;
  }
  std::unique_ptr<orbisk::HostGraph> live_graph(const Value&) override { fail("unexpected LiveGraph"); }
  Value screen_size() override { fail("unexpected screen_size"); }
  double now() override { fail("unexpected now"); }
  void sleep(double) override { fail("unexpected sleep"); }
  void today(int*, int*, int*) override { fail("unexpected today"); }
  std::uint64_t random_below(std::uint64_t n) override {
    require(n > 0, "random_below(0)");
    ++draws;
    return random.next() % n;
  }
};

// ---- the plug-in, loaded once ----

const std::vector<std::string> kPure = {"get_numbers",      "generate_sequence", "bet_amount_per_level",
                                        "profit_per_level", "nearest_level",     "randomize_numbers",
                                        "process_data",     "Drovik_Simulator"};

struct Loaded {
  FuzzHost host;
  std::unique_ptr<orbisk::Plugin> plugin;
  // The same library through its raw C table, for argument texts that are
  // not JSON.
  void* library = nullptr;
  std::unique_ptr<orbisk::detail::HostBridge> bridge;
  orbisk_plugin raw{};
  std::set<std::string> names;      // every entry point
  std::set<std::string> forbidden;  // entry points with effects outside the call
};

Loaded* g = nullptr;

void load() {
  g = new Loaded();
  g->plugin = orbisk::load_plugin("Drovik", DROVIK_FUZZ_PLUGIN_DIR, g->host);
  for (const std::string& n : g->plugin->entry_points()) {
    g->names.insert(n);
    if (std::find(kPure.begin(), kPure.end(), n) == kPure.end()) g->forbidden.insert(n);
  }
  for (const char* n : {"get_numbers", "process_data", "randomize_numbers", "Drovik_Simulator"})
    require(g->names.count(n) == 1, std::string("the plug-in has no ") + n);
  g->library = dlopen(DROVIK_FUZZ_PLUGIN_DIR "/libDrovik.so", RTLD_NOW | RTLD_LOCAL);
  require(g->library != nullptr, "cannot open the plug-in a second time");
  auto entry = reinterpret_cast<orbisk_plugin_load_fn>(dlsym(g->library, ORBISK_PLUGIN_ENTRY));
  g->bridge = std::make_unique<orbisk::detail::HostBridge>(g->host);
  orbisk::detail::Reply reply;
  require(entry && entry(g->bridge->table(), &g->raw, reply.get()) == ORBISK_OK, "raw load failed");
}

// ---- the parameters, as the host knows them ----

struct Signature {
  std::vector<std::string> params;
  bool position_only;
};

Signature signature_of(const std::string& name) {
  if (name == "get_numbers") return {{"dozen"}, true};
  if (name == "generate_sequence") return {{"up_to_level"}, true};
  if (name == "process_data") return {{"data"}, true};
  if (name == "bet_amount_per_level" || name == "profit_per_level") return {{"base_unit", "level"}, false};
  if (name == "nearest_level") return {{"base_unit", "diff"}, false};
  if (name == "randomize_numbers") return {{"first_dozen_bet", "second_dozen_bet"}, false};
  if (name == "Drovik_Simulator") return {{"base_unit", "initial_balance", "goal", "max_loss"}, false};
  return {{}, false};
}

const std::vector<std::string> kAllParams = {"dozen", "up_to_level", "data", "base_unit", "level", "diff",
                                             "first_dozen_bet", "second_dozen_bet", "initial_balance",
                                             "goal", "max_loss", "quiet", "number"};

// ---- values from the input ----

template <class T>
const T& pick(FuzzedDataProvider& in, const std::vector<T>& list) {
  return list[in.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
}

const char* const kTexts[] = {"",  " ",  "  ", "1", "2", "3", "0", "12", " 7 ", "-1", "2.0", "abc",
                              "Drovik KEX Style", "Drovik Random", "Drovik Custom", "drovik kex style",
                              "option_menu_drovik_style", "drovik_first_dozen_bet", "drovik_number_1"};

double interesting_real(FuzzedDataProvider& in) {
  static const double kReals[] = {0.0, -0.0, 0.5, 1.0, 2.0, 3.0, 0.1, 0.01, 0.005, 0.004999, 1.005, 2.675,
                                  12.5, 100.0, 1e9, 1e15, 1e300, -1.0, -0.01, 5e-324, 1.7976931348623157e308};
  return in.PickValueInArray(kReals);
}

Value make_value(FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange<int>(0, depth > 0 ? 12 : 9)) {
    case 0: return Value();
    case 1: return in.ConsumeBool();
    case 2: return in.ConsumeIntegralInRange<std::int64_t>(-3, 40);
    case 3: return in.ConsumeIntegral<std::int64_t>();
    case 4: return in.ConsumeIntegralInRange<std::uint64_t>(1ull << 63, UINT64_MAX);
    case 5: return interesting_real(in);
    case 6: {
      double d = in.ConsumeFloatingPoint<double>();
      return std::isfinite(d) ? Value(d) : Value(in.ConsumeProbability<double>() * 200.0 - 100.0);
    }
    case 7: return in.PickValueInArray(kTexts);
    case 8: return in.ConsumeRandomLengthString(24);
    case 9: return in.ConsumeIntegralInRange<std::int64_t>(1, 3);
    case 10: {
      Value object = Value::object();
      std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 6);
      for (std::size_t i = 0; i < n; ++i) {
        std::string key = in.ConsumeBool() ? std::string(in.PickValueInArray(kTexts)) : in.ConsumeRandomLengthString(24);
        object[key] = make_value(in, depth - 1);
      }
      return object;
    }
    default: {
      Value list = Value::array();
      std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 5);
      for (std::size_t i = 0; i < n; ++i) list.push_back(make_value(in, depth - 1));
      return list;
    }
  }
}

// A money-like value: mostly numbers, now and then anything.
Value make_money(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return make_value(in, 1);
    case 1: return interesting_real(in);
    case 2: return in.ConsumeIntegralInRange<std::int64_t>(-50, 5000);
    case 3: return static_cast<double>(in.ConsumeIntegralInRange<std::int64_t>(-100, 500000)) / 100.0;
    default: return in.ConsumeIntegralInRange<std::int64_t>(0, 300);
  }
}

// An argument of the kind its parameter takes, mostly in a useful range.
Value plausible_argument(FuzzedDataProvider& in, const std::string& param) {
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) return make_value(in, 2);
  if (param == "dozen" || param == "first_dozen_bet" || param == "second_dozen_bet")
    return in.ConsumeBool() ? Value(in.ConsumeIntegralInRange<std::int64_t>(0, 4)) : make_value(in, 1);
  if (param == "up_to_level" || param == "level") return in.ConsumeIntegralInRange<std::int64_t>(-2, 60);
  if (param == "data") {
    Value data = Value::object();
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < n; ++i) data[in.PickValueInArray(kTexts)] = make_value(in, 1);
    return data;
  }
  if (param == "base_unit") {
    static const double kUnits[] = {0.1, 0.2, 0.5, 1, 2, 5, 0.01, 0.05, 0.25, 10, 0.004, 0.005, 0.3};
    return in.ConsumeBool() ? Value(in.PickValueInArray(kUnits)) : make_money(in);
  }
  if (param == "initial_balance") return in.ConsumeIntegralInRange<std::int64_t>(0, 5000);
  if (param == "goal") return in.ConsumeIntegralInRange<std::int64_t>(-5, 500);
  if (param == "max_loss") return in.ConsumeIntegralInRange<std::int64_t>(0, 5000);
  return make_money(in);  // diff
}

struct Call {
  std::string name;
  Value positional = Value::array();
  Value named = Value::array();
  bool raw = false;
  std::string raw_args, raw_kwargs;
  bool raw_null_args = false, raw_null_kwargs = false;
};

Value make_pair_list(FuzzedDataProvider& in, const Signature& sig) {
  Value named = Value::array();
  std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 4);
  for (std::size_t i = 0; i < n; ++i) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: named.push_back(Value::array({make_value(in, 1), make_value(in, 1)})); break;  // name not a text
      case 1: named.push_back(make_value(in, 2)); break;                                    // not a pair
      case 2: named.push_back(Value::array({pick(in, kAllParams), make_money(in)})); break;
      case 3: named.push_back(Value::array({in.ConsumeRandomLengthString(12), make_value(in, 1)})); break;
      default: {
        std::string p = sig.params.empty() ? std::string(pick(in, kAllParams))
                                           : sig.params[in.ConsumeIntegralInRange<std::size_t>(0, sig.params.size() - 1)];
        named.push_back(Value::array({p, in.ConsumeBool() ? make_money(in) : make_value(in, 2)}));
      }
    }
  }
  return named;
}

Call make_call(FuzzedDataProvider& in) {
  Call c;
  c.raw = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  c.name = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? in.ConsumeRandomLengthString(24) : pick(in, kPure);
  const Signature sig = signature_of(c.name);
  if (c.raw) {
    c.raw_null_args = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    c.raw_null_kwargs = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    c.raw_args = in.ConsumeRandomLengthString(64);
    c.raw_kwargs = in.ConsumeBool() ? "[]" : in.ConsumeRandomLengthString(64);
    return c;
  }
  const int shape = in.ConsumeIntegralInRange<int>(0, 15);
  if (shape == 0) {
    c.positional = make_value(in, 2);  // not a list, as a careless host might pass
  } else if (shape < 8 && !sig.params.empty()) {
    // A well-formed call, its arguments in order and of plausible kinds.
    for (const std::string& p : sig.params) c.positional.push_back(plausible_argument(in, p));
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
      // Some of them by name instead, in any order.
      std::size_t by_position = in.ConsumeIntegralInRange<std::size_t>(0, sig.params.size());
      std::vector<std::size_t> rest;
      for (std::size_t i = by_position; i < sig.params.size(); ++i) rest.push_back(i);
      for (std::size_t i = 0; i + 1 < rest.size(); ++i)
        std::swap(rest[i], rest[in.ConsumeIntegralInRange<std::size_t>(i, rest.size() - 1)]);
      for (std::size_t i : rest) c.named.push_back(Value::array({sig.params[i], c.positional[i]}));
      c.positional.erase(c.positional.begin() + static_cast<long>(by_position), c.positional.end());
    }
    return c;
  } else {
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, in.ConsumeBool() ? sig.params.size() : 5);
    for (std::size_t i = 0; i < n; ++i) c.positional.push_back(in.ConsumeBool() ? make_money(in) : make_value(in, 3));
  }
  if (in.ConsumeIntegralInRange<int>(0, 2) == 0) c.named = make_pair_list(in, sig);
  if (in.ConsumeIntegralInRange<int>(0, 31) == 0) c.named = make_value(in, 1);
  return c;
}

void set_up_host(FuzzedDataProvider& in) {
  FuzzHost& h = g->host;
  h.spins = h.max_bets_calls = h.draws = 0;
  h.random = SplitMix(in.ConsumeIntegral<std::uint64_t>());
  h.limits.clear();
  std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 15) == 0 ? in.ConsumeIntegralInRange<std::size_t>(0, 20) : 6;
  for (std::size_t i = 0; i < n; ++i) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: h.limits.push_back(in.ConsumeFloatingPoint<double>()); break;
      case 2: h.limits.push_back(in.PickValueInArray<double>({NAN, INFINITY, -INFINITY, 0.0, -1.0, 0.01})); break;
      case 1: h.limits.push_back(static_cast<double>(in.ConsumeIntegralInRange<int>(0, 500))); break;
      default: h.limits.push_back(1e9);
    }
  }
}

// The wheel script: what is left of the input, an outcome a byte, at most
// kMaxSpins of them, now and then one outside 0..36 as a faulty host might
// give. The wheel fails with the host's own error once it is used up.
constexpr std::size_t kMaxSpins = 300;

void set_up_wheel(FuzzedDataProvider& in) {
  FuzzHost& h = g->host;
  h.wheel.clear();
  std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(kMaxSpins);
  for (std::uint8_t b : bytes) h.wheel.push_back(b < 37 * 6 ? b % 37 : b == 255 ? -1 : b - 37 * 6 + 37);
}

// ---- binding, read from its rules ----

// Whether binding must succeed, and the bound arguments when it does.
std::optional<std::vector<Value>> expected_binding(const Signature& sig, const Value& positional, const Value& named) {
  const std::size_t n = sig.params.size();
  // Arguments that are not lists (nor null, for none) cannot be bound at all.
  if (!positional.is_array() && !positional.is_null()) return std::nullopt;
  if (!named.is_array() && !named.is_null()) return std::nullopt;
  const std::size_t given = positional.is_array() ? positional.size() : 0;
  const bool has_named = named.is_array() && !named.empty();
  if (sig.position_only && has_named) return std::nullopt;
  if (given > n) return std::nullopt;
  std::vector<Value> args(n);
  std::vector<bool> filled(n, false);
  for (std::size_t i = 0; i < given; ++i) {
    args[i] = positional[i];
    filled[i] = true;
  }
  if (has_named) {
    for (const Value& pair : named) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) return std::nullopt;
      auto at = std::find(sig.params.begin(), sig.params.end(), pair[0].get<std::string>());
      if (at == sig.params.end()) return std::nullopt;
      std::size_t k = static_cast<std::size_t>(at - sig.params.begin());
      if (filled[k]) return std::nullopt;
      args[k] = pair[1];
      filled[k] = true;
    }
  }
  if (std::find(filled.begin(), filled.end(), false) != filled.end()) return std::nullopt;
  return args;
}

// ---- the entry points' rules ----

bool is_number(const Value& v) { return v.is_number() || v.is_boolean(); }
double real_of(const Value& v) { return v.is_boolean() ? (v.get<bool>() ? 1.0 : 0.0) : v.get<double>(); }

// The dozen a value equals numerically (true counting as 1), or 0.
int dozen_of(const Value& v) {
  if (!is_number(v)) return 0;
  if (v.is_number_unsigned()) {
    std::uint64_t u = v.get<std::uint64_t>();
    return u >= 1 && u <= 3 ? static_cast<int>(u) : 0;
  }
  if (v.is_number_integer()) {
    std::int64_t i = v.get<std::int64_t>();
    return i >= 1 && i <= 3 ? static_cast<int>(i) : 0;
  }
  double d = real_of(v);
  return d == 1.0 ? 1 : d == 2.0 ? 2 : d == 3.0 ? 3 : 0;
}

Value dozen_numbers(int d) {
  Value list = Value::array();
  for (int n = 12 * (d - 1) + 1; n <= 12 * d; ++n) list.push_back(n);
  return list;
}

// A base unit that the arithmetic keeps whole: true/false and whole numbers
// within the signed 64-bit range.
bool is_whole_base(const Value& v) {
  if (v.is_boolean()) return true;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
  return v.is_number_integer();
}

__int128 whole_base_of(const Value& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  return v.get<std::int64_t>();
}

// Whether the stake of `level` for a whole base unit leaves 64 bits.
// True when a real base unit's amounts at `level` lie near or beyond the
// largest double (or the base unit is not a number): the library may then
// refuse them as not finite.
bool amount_near_overflow(const Value& base, int level) {
  if (is_whole_base(base)) return false;
  return !std::isfinite(std::ldexp(1.0, level) * std::fabs(real_of(base)) * (30.0 + level));
}

bool stake_overflows(const Value& base, int level) {
  if (!is_whole_base(base)) return false;
  __int128 stake = (static_cast<__int128>(1) << level) * (5 + level) * whole_base_of(base);
  return stake > INT64_MAX || stake < INT64_MIN;
}

// A level: whole numbers and true/false; reals are type errors.
bool is_level(const Value& v) { return v.is_number_integer() || v.is_boolean(); }

// The level as a wide whole number (an unsigned one beyond 2^63 is too large).
__int128 level_of(const Value& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_unsigned()) return static_cast<__int128>(v.get<std::uint64_t>());
  return v.get<std::int64_t>();
}

void check_get_numbers(const std::vector<Value>& a, const Value& r) {
  int d = dozen_of(a[0]);
  require(r == (d == 0 ? Value() : dozen_numbers(d)), "get_numbers(" + orbisk::describe(a[0]) + ") gave " + orbisk::describe(r));
}

void check_generate_sequence(const std::vector<Value>& a, const Value& r) {
  require(is_level(a[0]), "generate_sequence accepted " + orbisk::describe(a[0]));
  __int128 up_to = level_of(a[0]);
  require(up_to <= 56, "generate_sequence went beyond 64 bits");
  std::size_t length = static_cast<std::size_t>(std::max<__int128>(2, up_to) + 1);
  require(r.is_array() && r.size() == length, "generate_sequence gave the wrong length");
  for (std::size_t k = 0; k < length; ++k) {
    std::int64_t want = static_cast<std::int64_t>(k + 1) << (k + 1);
    require(r[k].is_number_integer() && r[k].get<std::int64_t>() == want, "generate_sequence entry " + std::to_string(k));
  }
}

// Stake and profit in closed form: 2^L (5 + L) b and 2^(L-1) b (41 - 2L).
void check_level_amount(const std::string& name, const std::vector<Value>& a, const Value& r) {
  require(is_number(a[0]) && is_level(a[1]), name + " accepted " + orbisk::describe(Value(a)));
  __int128 level = level_of(a[1]);
  require(level >= 1 && level <= 57, name + " accepted level " + orbisk::describe(a[1]));
  const int L = static_cast<int>(level);
  const bool stake = name == "bet_amount_per_level";
  require(!stake_overflows(a[0], L), name + " gave a result for a stake beyond 64 bits");
  if (stake && is_whole_base(a[0])) {
    __int128 want = (static_cast<__int128>(1) << L) * (5 + L) * whole_base_of(a[0]);
    require(r.is_number_integer() && static_cast<__int128>(r.get<std::int64_t>()) == want,
            "bet_amount_per_level of a whole base unit: " + orbisk::describe(r));
    return;
  }
  const double b = real_of(a[0]);
  const double scale = std::ldexp(1.0, L) * std::fabs(b) * (30.0 + L);
  const double want = stake ? std::ldexp(1.0, L) * (5 + L) * b : std::ldexp(1.0, L - 1) * b * (41 - 2 * L);
  // An amount that is not finite is refused, never given.
  require(r.is_number_float() ? std::isfinite(r.get<double>()) : !r.is_null(),
          name + " gave an amount that is not finite: " + orbisk::describe(r));
  if (!std::isfinite(scale)) return;
  require(r.is_number_float() || (stake && r.is_number_integer()), name + " gave " + orbisk::describe(r));
  if (!stake) require(r.is_number_float(), "profit_per_level must give a real");
  require(std::fabs(r.get<double>() - want) <= scale * 1e-12 + 1e-320, name + " = " + orbisk::describe(r) + ", not about " +
                                                                 orbisk::describe(Value(want)));
}

Value call_plugin(const std::string& name, const Value& positional);

void check_nearest_level(const std::vector<Value>& a, const Value& r) {
  require(is_number(a[0]) && is_number(a[1]), "nearest_level accepted " + orbisk::describe(Value(a)));
  require(r.is_number_integer() && r.get<std::int64_t>() >= 1 && r.get<std::int64_t>() <= 12,
          "nearest_level gave " + orbisk::describe(r));
  // The first level whose profit reaches diff, else the highest, 12: the
  // profits as profit_per_level itself gives them (all finite, as a profit
  // that is not finite fails both calls).
  const double diff = real_of(a[1]);
  const std::int64_t level = r.get<std::int64_t>();
  auto reaches = [&](std::int64_t l) {
    Value p = call_plugin("profit_per_level", Value::array({a[0], l}));
    return p.get<double>() >= diff ? 1 : 0;
  };
  const std::string call = "nearest_level" + orbisk::describe(Value(a)) + " = " + std::to_string(level);
  for (std::int64_t l = 1; l < level; ++l) require(reaches(l) != 1, call + " passed a level that reaches diff");
  require(level == 12 || reaches(level) != 0, call + " stopped at a level that does not reach diff");
}

void check_randomize(const std::vector<Value>& a, const Value& r) {
  int d1 = dozen_of(a[0]), d2 = dozen_of(a[1]);
  require(d1 != 0 && d2 != 0 && d1 != d2, "randomize_numbers accepted " + orbisk::describe(Value(a)));
  require(r.is_array() && r.size() == 24, "randomize_numbers must give 24 numbers");
  std::vector<std::int64_t> got, want;
  for (const Value& v : r) {
    require(v.is_number_integer(), "randomize_numbers gave a number that is not whole");
    got.push_back(v.get<std::int64_t>());
  }
  for (int d : {d1, d2})
    for (int n = 12 * (d - 1) + 1; n <= 12 * d; ++n) want.push_back(n);
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  require(got == want, "randomize_numbers" + orbisk::describe(Value(a)) + " gave " + orbisk::describe(r));
}

void check_randomize_error(const std::vector<Value>& a, const orbisk::Error& e) {
  int d1 = dozen_of(a[0]), d2 = dozen_of(a[1]);
  const char* want = d1 == 0 || d2 == 0 ? "Each dozen bet must be 1, 2, or 3."
                     : d1 == d2         ? "The two dozen bets must be different."
                                        : nullptr;
  require(want && e.kind() == ErrorKind::kInvalidValue && std::string(e.what()) == want,
          "randomize_numbers(" + orbisk::describe(Value(a)) + ") failed with " + e.to_string());
}

const char* const kSettingsKeys[] = {
    "option_menu_drovik_style", "drovik_first_dozen_bet", "drovik_second_dozen_bet", "drovik_number_1",
    "drovik_number_2",  "drovik_number_3",  "drovik_number_4",  "drovik_number_5",  "drovik_number_6",
    "drovik_number_7",  "drovik_number_8",  "drovik_number_9",  "drovik_number_10", "drovik_number_11",
    "drovik_number_12", "drovik_number_13", "drovik_number_14", "drovik_number_15", "drovik_number_16",
    "drovik_number_17", "drovik_number_18", "drovik_number_19", "drovik_number_20", "drovik_number_21",
    "drovik_number_22", "drovik_number_23", "drovik_number_24"};

void check_process_data(const std::vector<Value>& a, const Value& r) {
  require(a[0].is_object(), "process_data accepted " + orbisk::describe(a[0]));
  require(r.is_array() && r.size() == 27, "process_data must give 27 fields");
  for (std::size_t i = 0; i < 27; ++i) {
    auto it = a[0].find(kSettingsKeys[i]);
    require(r[i] == (it == a[0].end() ? Value() : *it), std::string("process_data changed ") + kSettingsKeys[i]);
  }
}

// ---- the simulator's reference run, plainly by its rules ----

// Two-decimal rounding: the decimal of the double's exact value to two
// places, ties to even (glibc's printf is exact), read back.
double cents(double x) {
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", x);
  return std::strtod(text, nullptr);
}

struct Reference {
  enum Outcome { kYes, kNo, kOutOfSpins, kShortLimits } outcome;
  std::size_t spins = 0;
  bool zero_stakes_spin = false;  // the run plays a spin while its dozen stake is not positive
};

Reference reference_run(double base, double initial, double goal, double max_loss, const std::vector<double>& limits,
                        const std::deque<std::int64_t>& wheel) {
  static const int kList[24] = {0, 1, 2, 34, 3, 35, 36, 26, 32, 12, 28, 4, 7, 25, 29, 6, 9, 27, 31, 11, 33, 30, 5, 8};
  Reference ref{Reference::kNo};
  if (limits.size() < 6) return {Reference::kShortLimits};
  const double max_straight_up = limits[0], max_dozen = limits[5];
  double balance = initial, reference = initial;
  int losses = 0;
  double straight_up = cents(base), dozen = cents(5 * base);
  double amount = cents(2 * dozen + 2.0 * (losses + 1) * straight_up);
  auto in_dozens = [](std::int64_t n) { return (n >= 1 && n <= 12) || (n >= 25 && n <= 36); };
  auto reset = [&] {
    losses = 0;
    dozen = cents(5 * base);
    straight_up = cents(base);
    reference = cents(balance);
  };
  while (balance >= initial - max_loss + amount && balance < initial + goal && straight_up <= max_straight_up &&
         dozen <= max_dozen) {
    if (!(dozen > 0)) ref.zero_stakes_spin = true;
    if (ref.spins == wheel.size()) return {Reference::kOutOfSpins, ref.spins, ref.zero_stakes_spin};
    const std::int64_t result = wheel[ref.spins++];
    balance = balance - amount;
    const int covered = losses <= 10 ? 2 * (losses + 1) : 24;
    if (std::find(kList, kList + covered, result) != kList + covered) {
      // The return, worked out first, is then added to the balance.
      const double win = in_dozens(result) ? 36 * straight_up + 3 * dozen : 36 * straight_up;
      balance = cents(balance + win);
      if (cents(balance) >= cents(reference) || (losses <= 10 && result == 0)) reset();
    } else {
      losses += 1;
      if (in_dozens(result)) balance = cents(balance + 3 * dozen);
      dozen = cents(2 * dozen);
      straight_up = cents(2 * straight_up);
    }
    amount = cents(2 * dozen + 2.0 * (losses + 1) * straight_up);
  }
  ref.outcome = balance >= initial + goal ? Reference::kYes : Reference::kNo;
  return ref;
}

struct SimulatorCheck {
  Reference ref;
  bool money_ok = false;
};

SimulatorCheck expect_simulator(const std::vector<Value>& a, const std::deque<std::int64_t>& wheel) {
  SimulatorCheck c;
  c.money_ok = std::all_of(a.begin(), a.end(), is_number);
  if (c.money_ok)
    c.ref = reference_run(real_of(a[0]), real_of(a[1]), real_of(a[2]), real_of(a[3]), g->host.limits, wheel);
  return c;
}

// The outcomes the wheel was given, for the message of a broken property.
std::string g_wheel_text;

std::string sim_text(const std::vector<Value>& a) {
  std::string limits;
  for (double l : g->host.limits) limits += orbisk::describe(Value(l)) + ",";
  return "Drovik_Simulator" + orbisk::describe(Value(a)) + " limits " + limits + " wheel " + g_wheel_text;
}

void check_simulator(const std::vector<Value>& a, const SimulatorCheck& c, const Value& r) {
  require(c.money_ok, "Drovik_Simulator accepted " + orbisk::describe(Value(a)));
  require(r == Value("yes") || r == Value("no"), "Drovik_Simulator gave " + orbisk::describe(r));
  require(c.ref.outcome == Reference::kYes || c.ref.outcome == Reference::kNo,
          sim_text(a) + " answered " + orbisk::describe(r) + " after " + std::to_string(g->host.spins) +
              " spins where the reference run could not (" + std::to_string(c.ref.outcome) + " after " +
              std::to_string(c.ref.spins) + ")");
  require((r == Value("yes")) == (c.ref.outcome == Reference::kYes),
          sim_text(a) + " answered " + orbisk::describe(r) + " unlike the reference run");
  require(static_cast<std::size_t>(g->host.spins) == c.ref.spins,
          sim_text(a) + " drew " + std::to_string(g->host.spins) + " outcomes, the reference run " +
              std::to_string(c.ref.spins));
  require(g->host.max_bets_calls == 1, "Drovik_Simulator must ask for the limits once");
}

void check_simulator_error(const std::vector<Value>& a, const SimulatorCheck& c, const orbisk::Error& e) {
  if (!c.money_ok) {
    require(e.kind() == ErrorKind::kType, sim_text(a) + " failed with " + e.to_string());
    return;
  }
  if (c.ref.outcome == Reference::kShortLimits) {
    require(e.kind() == ErrorKind::kIndex, sim_text(a) + " failed with " + e.to_string());
    return;
  }
  // A run whose stakes round to nothing can never end: refused up front.
  require(e.kind() == ErrorKind::kInvalidValue && c.ref.zero_stakes_spin,
          sim_text(a) + " failed with " + e.to_string());
  require(g->host.spins == 0, "a refused run drew outcomes");
}

void check_simulator_fault(const std::vector<Value>& a, const SimulatorCheck& c) {
  require(c.money_ok && c.ref.outcome == Reference::kOutOfSpins && !c.ref.zero_stakes_spin,
          sim_text(a) + " ran out of outcomes where the reference run did not");
  require(static_cast<std::size_t>(g->host.spins) == c.ref.spins, "the run drew more outcomes than the reference");
}

// ---- making the call ----

Value call_plugin(const std::string& name, const Value& positional) { return g->plugin->call(name, positional); }

Value call_raw(const Call& c) {
  orbisk::detail::Reply reply;
  g->bridge->take_pending();
  int status = g->raw.call(g->raw.state, c.name.c_str(), c.raw_null_args ? nullptr : c.raw_args.c_str(),
                           c.raw_null_kwargs ? nullptr : c.raw_kwargs.c_str(), reply.get());
  if (status != ORBISK_OK) {
    if (std::exception_ptr p = g->bridge->take_pending()) std::rethrow_exception(p);
    reply.throw_error();
  }
  require(reply.has_value(), "a call succeeded without a value");
  return reply.value();
}

// The argument text as the plug-in parses it, or nothing when it is not JSON.
std::optional<Value> parsed_text(const std::string& text, bool null) {
  if (null) return Value::array();
  try {
    return Value::parse(text.c_str());  // the C text ends at its first NUL
  } catch (const Value::exception&) {  // not JSON, or a number beyond a double
    return std::nullopt;
  }
}

void check_argument_error(const std::string& name, const orbisk::Error& e, bool known) {
  require(e.kind() == ErrorKind::kArgument, name + " failed binding with " + e.to_string());
  const std::string m = e.what();
  if (!known) {
    require(m == "Drovik has no entry point '" + name + "'", "an unknown name failed with: " + m);
    return;
  }
  require(m.rfind(name + "()", 0) == 0, "an argument error must name the entry point: " + m);
}

// With DROVIK_FUZZ_STATS set, how the calls ended, by entry point, is
// printed at exit: a look at what the corpus reaches.
std::map<std::string, int>* g_outcomes = nullptr;

void count(const std::string& name, const std::string& how) {
  if (g_outcomes) ++(*g_outcomes)[name + " " + how];
}

void print_outcomes() {
  for (const auto& [what, n] : *g_outcomes) std::fprintf(stderr, "%8d %s\n", n, what.c_str());
}

void run_one(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  set_up_host(in);
  Call c = make_call(in);
  set_up_wheel(in);
  c.name = c.name.substr(0, c.name.find('\0'));  // what crosses the C boundary
  if (g->forbidden.count(c.name)) return;
  const bool known = g->names.count(c.name) == 1;

  std::optional<Value> positional = c.positional, named = c.named;
  if (c.raw) {
    positional = parsed_text(c.raw_args, c.raw_null_args);
    named = parsed_text(c.raw_kwargs, c.raw_null_kwargs);
    // The host's view of the values equals the plug-in's: round trip them.
  } else {
    positional = Value::parse(orbisk::to_json_text(c.positional));
    named = Value::parse(orbisk::to_json_text(c.named));
  }
  const bool texts_ok = positional && named;
  const Signature sig = signature_of(c.name);
  const std::optional<std::vector<Value>> args =
      texts_ok && known ? expected_binding(sig, *positional, *named) : std::nullopt;
  SimulatorCheck sim;
  if (args && c.name == "Drovik_Simulator") {
    sim = expect_simulator(*args, g->host.wheel);
    g_wheel_text.clear();
    for (std::int64_t o : g->host.wheel) g_wheel_text += std::to_string(o) + ",";
  }

  Value r;
  try {
    r = c.raw ? call_raw(c) : g->plugin->call(c.name, c.positional, c.named);
    count(c.name, c.name == "Drovik_Simulator" ? "answered after " + std::to_string(g->host.spins / 10 * 10) + "+ spins"
                                               : "answered");
  } catch (const WheelExhausted& e) {
    count(c.name, "host failure");
    require(args && c.name == "Drovik_Simulator", c.name + " let a host failure through that it never asked for");
    require(std::string(e.what()) == "wheel script exhausted", "the host's message changed");
    check_simulator_fault(*args, sim);
    return;
  } catch (const orbisk::Error& e) {
    count(c.name, std::string(orbisk::kind_name(e.kind())));
    if (!texts_ok) {
      require(e.kind() == ErrorKind::kJson, "an argument text that is not JSON failed with " + e.to_string());
      return;
    }
    if (!args) return check_argument_error(c.name, e, known);
    require(e.kind() != ErrorKind::kArgument, c.name + " failed binding with " + e.to_string());
    // A failure that is not one of the library's own (a stray exception of
    // the standard library or the JSON library) arrives as a host error.
    require(e.kind() != ErrorKind::kHost, c.name + " let a foreign failure through: " + e.to_string());
    const std::vector<Value>& a = *args;
    if (c.name == "randomize_numbers") return check_randomize_error(a, e);
    if (c.name == "Drovik_Simulator") return check_simulator_error(a, sim, e);
    if (c.name == "process_data") {
      require(e.kind() == ErrorKind::kType && !a[0].is_object(), "process_data failed with " + e.to_string());
      return;
    }
    if (c.name == "nearest_level") {
      // A type error for an argument that is not a number; an invalid-value
      // error when the search reaches a stake beyond 64 bits.
      const bool numbers = is_number(a[0]) && is_number(a[1]);
      require(numbers ? e.kind() == ErrorKind::kInvalidValue &&
                            (stake_overflows(a[0], 12) || amount_near_overflow(a[0], 12) || std::isnan(real_of(a[1])))
                      : e.kind() == ErrorKind::kType,
              "nearest_level failed with " + e.to_string());
      return;
    }
    require(c.name != "get_numbers", "get_numbers failed with " + e.to_string());
    // generate_sequence, bet_amount_per_level, profit_per_level.
    const Value& level = c.name == "generate_sequence" ? a[0] : a[1];
    const bool kinds_ok = is_level(level) && (c.name == "generate_sequence" || is_number(a[0]));
    if (!kinds_ok) {
      require(e.kind() == ErrorKind::kType, c.name + " failed with " + e.to_string());
      return;
    }
    require(e.kind() == ErrorKind::kInvalidValue, c.name + " failed with " + e.to_string());
    const __int128 l = level_of(level);
    const bool refused = c.name == "generate_sequence"
                             ? l > 56
                             : l < 1 || l > 57 || stake_overflows(a[0], static_cast<int>(l)) ||
                                   amount_near_overflow(a[0], static_cast<int>(l));
    require(refused, c.name + " refused a level it can compute: " + e.to_string());
    return;
  }
  require(texts_ok && args.has_value(), c.name + " succeeded although binding must fail");
  const std::vector<Value>& a = *args;
  if (c.name == "get_numbers") check_get_numbers(a, r);
  if (c.name == "generate_sequence") check_generate_sequence(a, r);
  if (c.name == "bet_amount_per_level" || c.name == "profit_per_level") check_level_amount(c.name, a, r);
  if (c.name == "nearest_level") check_nearest_level(a, r);
  if (c.name == "randomize_numbers") check_randomize(a, r);
  if (c.name == "process_data") check_process_data(a, r);
  if (c.name == "Drovik_Simulator") check_simulator(a, sim, r);
}

}  // namespace
}  // namespace drovik::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  drovik::fuzz::load();
  if (std::getenv("DROVIK_FUZZ_STATS")) {
    drovik::fuzz::g_outcomes = new std::map<std::string, int>();
    std::atexit(drovik::fuzz::print_outcomes);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drovik::fuzz::run_one(data, size);
  return 0;
}
