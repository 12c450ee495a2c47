// A small host of the Orbisk SDK in C++: it loads the strategy plug-in
// Drovik and answers what its simulation asks (the table limits, the wheel,
// the candidate base units), with the SDK's real clock, calendar and random
// source.
//
//   example_host PLUGIN_DIR
//
// Prints the stake of level 2 at base unit 1, the success percentage of
// (1, 100, 50, 100), and the best of this host's base units for a balance of
// 1000, a goal of 100 and a loss limit of 1000.
#include <cstdint>
#include <iostream>
#include <random>
#include <string>

#include "orbisk/error.h"
#include "orbisk/host.h"
#include "orbisk/loader.h"

namespace {

using orbisk::Value;

class ExampleHost : public orbisk::Host {
 public:
  // A host that plays no live run answers no table operation; a call of one
  // fails with the host's own error.
  Value orbisk(std::string_view op, const Value& args, const Value&) override {
    if (op == ORBISK_OP_GET_BASE_UNITS) return Value::array({0.5, 1, 2, 5});
    throw orbisk::Error::host("this example host has no operation " + std::string(op) + " (called with " +
                              orbisk::to_json_text(args) + ")");
  }

  // The straight-up limit first, the dozen limit last.
  std::size_t max_bets(const Value&, const Value&, std::span<double> out) override {
    const double limits[] = {1000, 2000, 3000, 4000, 5000, 10000};
    for (std::size_t i = 0; i < 6 && i < out.size(); ++i) out[i] = limits[i];
    return 6;
  }

  // A fair single-zero wheel.
  std::int64_t spin_wheel() override { return pocket_(wheel_); }

  std::unique_ptr<orbisk::HostGraph> live_graph(const Value&) override {
    throw orbisk::Error::host("this example host has no graph window");
  }

  Value screen_size() override { return Value::array({1920, 1080}); }

 private:
  std::mt19937_64 wheel_{2025};
  std::uniform_int_distribution<std::int64_t> pocket_{0, 36};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: example_host PLUGIN_DIR\n";
    return 2;
  }
  try {
    ExampleHost host;
    std::unique_ptr<orbisk::Plugin> drovik = orbisk::load_plugin("Drovik", argv[1], host);

    Value stake = drovik->call("bet_amount_per_level", Value::array({1, 2}));
    std::cout << "bet_amount_per_level(1, 2) = " << orbisk::to_json_text(stake) << "\n";

    Value percentage = drovik->call("Drovik_Percentage", Value::array({1, 100, 50, 100, true}));
    std::cout << "Drovik_Percentage(1, 100, 50, 100) = " << orbisk::to_json_text(percentage) << "\n";

    // Arguments by name, as [name, value] pairs.
    Value named = Value::array({Value::array({"casino", "Demo"}), Value::array({"table", "Table 1"}),
                                Value::array({"currency", "USD"}), Value::array({"initial_balance", 1000}),
                                Value::array({"goal", 100}), Value::array({"max_loss", 1000})});
    Value best = drovik->call("Drovik_Optimal_Base_Unit", Value::array(), named);
    std::cout << "the optimal base unit: " << orbisk::to_json_text(best) << "\n";
  } catch (const orbisk::Error& e) {
    std::cerr << orbisk::kind_name(e.kind()) << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
