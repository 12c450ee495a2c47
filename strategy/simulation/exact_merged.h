// The exact success probability for runs whose amounts are whole cents, by
// a chain whose states are (balance, class of offsets) rather than
// (balance, reference, losses).
//
// Within a round (between two resets) a state is its offset from the
// reference, its losses, and how many spins ago its balance was last paid
// out (a balance after 13-24 is left unrounded). Shifting a whole round by
// whole cents shifts every balance of it by the same cents: with every
// amount in whole cents, the cents arithmetic of a spin (spin_step.h) adds
// a change that depends on the level and the outcome alone, and tests a
// reset on the offset alone. What the reference does not decide is whether
// a state still plays: that depends on its balance, the loss limit and the
// goal, which the chain tests on the balance itself, with the double the
// run's arithmetic leaves (the limits are tested once per level and count
// of unpaid spins, on a grid of whole cents).
//
// The offsets reachable in a round form one graph for every reference (the
// "shape"); two offsets whose futures are alike at every balance (the same
// tests, and for every outcome the same kind of end or again alike offsets)
// are merged, by partition refinement, into one class. A chain state is
// then a grid balance and a class: a few dozen classes stand for the
// thousands of offsets of a round, and one state for all the rounds that
// pass through it.
//
// The chain is solved by passing probability forward, in the order of the
// reference that a state's class puts last among the rounds that reach it:
// every spin within a round, and every reset that does not fall below its
// reference, then goes to a state later in that order, so that one pass
// carries almost all probability to its end. What a reset below its
// reference (a hit on 0 deep in a round) sends back waits for the next
// pass; the passes stop when less than 1e-15 is still under way.
#ifndef DROVIK_SIMULATION_EXACT_MERGED_H_
#define DROVIK_SIMULATION_EXACT_MERGED_H_

#include <cstdint>

#include "simulation/exact_percentage.h"
#include "simulation/spin_step.h"

namespace drovik {

// The most states (balance x class) the merged chain works with: 8 bytes
// each, so that a computation stays under about a gigabyte.
inline constexpr std::uint64_t kMaxMergedStates = 110000000;

// True when the merged chain gives the run's exact rules: the run starts on
// a whole number of cents, within the cents domain, and every level it can
// play has cents rows.
bool merged_chain_applies(const SimulationParams& p, const RunLimits& limits);

// The states the merged chain is estimated to need, from the inputs alone
// (the balances between the loss limit and the goal, and the levels that
// play there); it never falls as the balance, goal or loss limit grow.
// REQUIRES: merged_chain_applies.
double merged_states_estimate(const SimulationParams& p, const RunLimits& limits);

// The exact figures by the merged chain. REQUIRES: merged_chain_applies,
// continues(start_state(p), p, limits). Throws an invalid-value error when it
// would need more than max_states states: at once, before it builds
// anything, when the estimate says so, else before it allocates the chain.
ExactResult exact_success_merged(const SimulationParams& p, const RunLimits& limits, const ExactProgressFn& progress,
                                 std::uint64_t max_states = kMaxMergedStates);

}  // namespace drovik

#endif  // DROVIK_SIMULATION_EXACT_MERGED_H_
