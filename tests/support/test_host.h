// A small orbisk::Host for tests of the plug-in boundary: it offers a
// chosen set of modules, answers a few operations, and fails on request
// with an exception type of its own.
#ifndef DROVIK_TESTS_SUPPORT_TEST_HOST_H_
#define DROVIK_TESTS_SUPPORT_TEST_HOST_H_

#include <deque>
#include <stdexcept>
#include <string>

#include "orbisk/host.h"
#include "orbisk/loader.h"

namespace drovik::test {

// The host's own failure type: it must reach the host unchanged.
struct TestHostFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
  int code = 42;
};

class TestHost : public orbisk::Host {
 public:
  std::uint32_t module_bits = orbisk::kAllModules;
  bool fail_random = false;
  std::deque<std::int64_t> wheel;
  std::vector<double> limits = {1000, 1000, 1000, 1000, 1000, 1000};
  std::uint64_t draws = 0;

  std::uint32_t modules() const override { return module_bits; }
  orbisk::Value orbisk(std::string_view op, const orbisk::Value&, const orbisk::Value&) override {
    throw TestHostFailure("no operation " + std::string(op) + " in this test host");
  }
  std::size_t max_bets(const orbisk::Value&, const orbisk::Value&, std::span<double> out) override {
    for (std::size_t i = 0; i < limits.size() && i < out.size(); ++i) out[i] = limits[i];
    return limits.size();
  }
  std::int64_t spin_wheel() override {
    if (wheel.empty()) throw TestHostFailure("wheel script exhausted");
    std::int64_t r = wheel.front();
    wheel.pop_front();
    return r;
  }
  std::unique_ptr<orbisk::HostGraph> live_graph(const orbisk::Value&) override {
    throw TestHostFailure("no graph in this test host");
  }
  orbisk::Value screen_size() override { return orbisk::Value::array({1920, 1080}); }
  std::uint64_t random_below(std::uint64_t n) override {
    if (fail_random) throw TestHostFailure("random source unplugged");
    return (draws++ * 7) % n;
  }
};

// Loads the plug-in `name` from the build tree's plug-in folder.
inline std::unique_ptr<orbisk::Plugin> load_test_plugin(const std::string& name, orbisk::Host& host) {
  return orbisk::load_plugin(name, ORBISK_TEST_PLUGIN_DIR, host);
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_TEST_HOST_H_
