/*
 * Probes slot by slot from a mixed hash of the key until it meets the key or a slot of another
 * generation. A clear moves on to the next generation, and grow() re-adds the live slots.
 */
#include "simulation/state_index.h"

#include <algorithm>

namespace drovik {

// The masks need a power of two: 64, then doubled.
StateIndex::StateIndex() : slots_(64) {}

std::size_t StateIndex::home(std::uint64_t a, std::uint64_t b) const {
  std::uint64_t h = a * 0x9e3779b97f4a7c15ULL ^ (b + 0x632be59bd9b4e019ULL) * 0xc2b2ae3d27d4eb4fULL;
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

std::uint32_t StateIndex::find_or_add(std::uint64_t a, std::uint64_t b, std::uint32_t fresh) {
  // Keeps the table at most half full, so the endless probe below must meet a free slot: 64 slots
  // hold 32 keys.
  if (2 * (size_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(a, b);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.generation != generation_) {
      s = Slot{a, b, fresh, generation_};
      ++size_;
      return fresh;
    }
    if (s.a == a && s.b == b) return s.value;
  }
}

void StateIndex::clear() {
  size_ = 0;
  if (++generation_ == 0) {
    // After 2^32 clears the stamps start over; forget the old ones for real.
    std::fill(slots_.begin(), slots_.end(), Slot{});
    generation_ = 1;
  }
}

void StateIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::uint32_t live = generation_;
  size_ = 0;
  for (const Slot& s : old)
    if (s.generation == live) find_or_add(s.a, s.b, s.value);
}

}  // namespace drovik
