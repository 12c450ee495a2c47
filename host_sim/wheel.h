// The reference host's roulette wheel: a seeded PCG32 with an unbiased
// bounded draw, behind an optional script of outcomes.
#ifndef ORBISK_SIM_WHEEL_H_
#define ORBISK_SIM_WHEEL_H_

#include <cstdint>
#include <optional>
#include <vector>

#include <pcg_random.hpp>

namespace orbisk_sim {

class Wheel {
 public:
  // Seeded with `seed`, or from the operating system when none is given.
  // With a script, draws take its outcomes in order and fail once it is
  // used up.
  Wheel(std::optional<std::uint64_t> seed, std::optional<std::vector<std::int64_t>> script);

  // One outcome 0..36. Throws a host error "wheel script exhausted" when a
  // script was given and is used up.
  std::int64_t draw() {
    if (scripted_) return next_scripted();
    return static_cast<std::int64_t>(below(37));
  }

  // A uniform draw from 0 .. n-1 (n > 0), by Lemire's multiply-and-reject.
  std::uint32_t below(std::uint32_t n) {
    std::uint64_t m = static_cast<std::uint64_t>(rng_()) * n;
    auto low = static_cast<std::uint32_t>(m);
    if (low < n) {
      std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(rng_()) * n;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

 private:
  std::int64_t next_scripted();

  pcg32 rng_;
  bool scripted_ = false;
  std::vector<std::int64_t> script_;
  std::size_t next_ = 0;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_WHEEL_H_
