// A hash index from a pair of 64-bit words (a run state's key) to a 32-bit
// position, for the exact computation's millions of states: open addressing
// in one flat array, and a clear() that costs nothing, so that one index can
// serve round after round.
#ifndef DROVIK_SIMULATION_STATE_INDEX_H_
#define DROVIK_SIMULATION_STATE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drovik {

class StateIndex {
 public:
  StateIndex();

  // Returns the position stored for (a, b); when there is none, stores
  // `fresh` for it and returns `fresh`.
  std::uint32_t find_or_add(std::uint64_t a, std::uint64_t b, std::uint32_t fresh);

  std::size_t size() const { return size_; }

  // Forgets every key; keeps the memory.
  void clear();

 private:
  struct Slot {
    std::uint64_t a = 0, b = 0;
    std::uint32_t value = 0;
    std::uint32_t generation = 0;  // the slot is in use only in its generation
  };

  void grow();
  std::size_t home(std::uint64_t a, std::uint64_t b) const;

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::uint32_t generation_ = 1;
};

}  // namespace drovik

#endif  // DROVIK_SIMULATION_STATE_INDEX_H_
