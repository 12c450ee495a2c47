// The process-wide random source of the platform: what the number picking,
// the style resolution and the custom style's redraws take their draws from.
#ifndef DROVIK_HOST_RANDOM_SOURCE_H_
#define DROVIK_HOST_RANDOM_SOURCE_H_

#include <cstdint>

namespace drovik {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform draw from 0 .. n-1. REQUIRES: n > 0.
  virtual std::uint64_t random_below(std::uint64_t n) = 0;
};

}  // namespace drovik

#endif  // DROVIK_HOST_RANDOM_SOURCE_H_
