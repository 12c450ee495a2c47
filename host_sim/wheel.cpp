#include "wheel.h"

#include <random>
#include <utility>

#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

// The streams of one seed that the wheel and the random source draw from.
constexpr std::uint64_t kWheelStream = 0x77686565;   // "whee"
constexpr std::uint64_t kRandomStream = 0x72616e64;  // "rand"

}  // namespace

Wheel::Wheel(std::optional<std::uint64_t> seed, std::optional<std::vector<std::int64_t>> script) {
  if (seed) {
    wheel_.seed(*seed, kWheelStream);
    random_.seed(*seed, kRandomStream);
  } else {
    pcg_extras::seed_seq_from<std::random_device> seeds;
    wheel_.seed(seeds);
    random_.seed(seeds);
  }
  if (script) {
    scripted_ = true;
    script_ = std::move(*script);
  }
}

std::uint64_t Wheel::below(std::uint64_t n) {
  if (n == 0) throw orbisk::Error::host("random_below needs a bound above 0");
  if (n <= 0xffffffffULL) return bounded32(random_, static_cast<std::uint32_t>(n));
  // The same method on 64 bits, from two 32-bit outputs.
  auto draw64 = [this] {
    std::uint64_t high = random_();
    return (high << 32) | random_();
  };
  unsigned __int128 m = static_cast<unsigned __int128>(draw64()) * n;
  auto low = static_cast<std::uint64_t>(m);
  if (low < n) {
    const std::uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(draw64()) * n;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::uint64_t>(m >> 64);
}

std::int64_t Wheel::next_scripted() {
  if (next_ >= script_.size()) throw orbisk::Error::host("wheel script exhausted");
  return script_[next_++];
}

}  // namespace orbisk_sim
