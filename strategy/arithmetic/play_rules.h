// The rules that a live run and a simulated run play alike, each written
// once: the KEX list, the level-1 stakes, the doubling after a miss, the
// payouts and the loss-floor test. Both forms of the strategy take them
// from here, so that the simulated figures describe the strategy the live
// run plays.
#ifndef DROVIK_ARITHMETIC_PLAY_RULES_H_
#define DROVIK_ARITHMETIC_PLAY_RULES_H_

#include <array>

namespace drovik {

// The straight-up numbers of the style "Drovik KEX Style", in the order in
// which a run takes them (in pairs, from the front).
inline constexpr std::array<int, 24> kKexNumbers = {0,  1,  2,  34, 3,  35, 36, 26, 32, 12, 28, 4,
                                                    7,  25, 29, 6,  9,  27, 31, 11, 33, 30, 5,  8};

// At level 1 each dozen carries kDozenStakeUnits base units and each
// covered number kStraightUpStakeUnits, each rounded to cents.
inline constexpr int kDozenStakeUnits = 5;
inline constexpr int kStraightUpStakeUnits = 1;

// A miss multiplies both stakes by kMissStakeFactor, rounded to cents.
inline constexpr int kMissStakeFactor = 2;

// Payouts, the stake included: a straight-up number returns its stake
// kStraightUpPays times, a dozen kDozenPays times.
inline constexpr int kStraightUpPays = 36;
inline constexpr int kDozenPays = 3;

// The loss-floor test: a spin of `amount` is played only with a balance of
// at least this, measured from the run's initial balance. Money is a double
// in the simulator and the host's number kind in the live run.
template <typename Money>
constexpr Money least_balance_that_plays(Money initial_balance, Money max_loss, Money amount) {
  return initial_balance - max_loss + amount;
}

}  // namespace drovik

#endif  // DROVIK_ARITHMETIC_PLAY_RULES_H_
