#include "wheel.h"

#include <random>

#include "orbisk/error.h"

namespace orbisk_sim {

Wheel::Wheel(std::optional<std::uint64_t> seed, std::optional<std::vector<std::int64_t>> script) {
  if (seed) {
    rng_.seed(*seed);
  } else {
    pcg_extras::seed_seq_from<std::random_device> seeds;
    rng_.seed(seeds);
  }
  if (script) {
    scripted_ = true;
    script_ = std::move(*script);
  }
}

std::int64_t Wheel::next_scripted() {
  if (next_ >= script_.size()) throw orbisk::Error::host("wheel script exhausted");
  return script_[next_++];
}

}  // namespace orbisk_sim
