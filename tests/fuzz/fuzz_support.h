// Helpers shared by the fuzz targets: reporting a broken property and a
// deterministic random source.
#ifndef DROVIK_TESTS_FUZZ_FUZZ_SUPPORT_H_
#define DROVIK_TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace drovik::fuzz {

// Prints what broke and aborts, which libFuzzer reports as a crash and
// keeps the input.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "\nPROPERTY BROKEN: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void require(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

// A deterministic stand-in for the process-wide random source (SplitMix64),
// so that a saved input replays the same draws.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// 64-bit FNV-1a of the input: a seed that follows the input.
inline std::uint64_t seed_of(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

}  // namespace drovik::fuzz

#endif  // DROVIK_TESTS_FUZZ_FUZZ_SUPPORT_H_
