// The reference host's roulette wheel and random source: seeded PCG32
// generators with unbiased bounded draws, and an optional script of outcomes
// that the wheel plays first.
#ifndef ORBISK_SIM_WHEEL_H_
#define ORBISK_SIM_WHEEL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <pcg_random.hpp>

namespace orbisk_sim {

class Wheel {
 public:
  // Seeded with `seed`, or from std::random_device when none is given. The
  // wheel and the random source are two streams of the seed, so the
  // outcomes do not depend on how often the random source is used. With a
  // script, draw() takes its outcomes in order and fails once it is used up.
  explicit Wheel(std::optional<std::uint64_t> seed = std::nullopt,
                 std::optional<std::vector<std::int64_t>> script = std::nullopt);

  // One outcome 0..36, each with probability 1/37 (or the next scripted
  // one). Throws orbisk::Error::host("wheel script exhausted") when a script
  // was given and is used up.
  std::int64_t draw() {
    if (scripted_) [[unlikely]]
      return next_scripted();
    return static_cast<std::int64_t>(bounded32(wheel_, kPockets));
  }

  // A uniform draw from 0 .. n-1 of the random source. Throws a host error
  // for n == 0.
  std::uint64_t below(std::uint64_t n);

  // True when a script was given; the count of its outcomes not yet drawn.
  bool scripted() const { return scripted_; }
  std::size_t script_left() const { return script_.size() - next_; }

 private:
  static constexpr std::uint32_t kPockets = 37;

  // Lemire's multiply-and-shift, rejecting the few low products that would
  // favour some results. REQUIRES: n > 0.
  static std::uint32_t bounded32(pcg32& rng, std::uint32_t n) {
    std::uint64_t m = static_cast<std::uint64_t>(rng()) * n;
    auto low = static_cast<std::uint32_t>(m);
    if (low < n) [[unlikely]] {
      const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(rng()) * n;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

  std::int64_t next_scripted();

  pcg32 wheel_;
  pcg32 random_;
  bool scripted_ = false;
  std::vector<std::int64_t> script_;
  std::size_t next_ = 0;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_WHEEL_H_
