// The exact computation's progress as the host is told it: the share of the
// work done, 0 to 1, where the host's table takes progress reports.
#ifndef DROVIK_HOST_PROGRESS_REPORT_H_
#define DROVIK_HOST_PROGRESS_REPORT_H_

#include "orbisk/plugin.h"
#include "simulation/exact_percentage.h"

namespace drovik {

// The share of the work done at `p`. The chain over all states: the rounds
// worked out of those found. The merged chain: the balances passed over of
// those its passes will take, the passes still to come estimated from how
// fast the probability under way has been falling (about a fifth of it
// stays for the next pass before the first pass shows the rate). It never
// goes back: a later estimate below one shown keeps the one shown.
class ExactShare {
 public:
  double operator()(const ExactProgress& p);

 private:
  double estimate(const ExactProgress& p);

  double shown_ = 0;
  std::uint64_t pass_ = 0;
  std::uint64_t keys_at_pass_start_ = 0;
  double unsettled_at_pass_start_ = 1;
  double rate_ = 0.2;  // of the probability under way that stays for the next pass
};

// A progress function that reports each share to the host, or an empty one
// when the host's table takes no reports (nothing is worked out for them).
// REQUIRES: link outlives the function.
ExactProgressFn progress_to_host(orbisk::HostLink& link, const char* task);

}  // namespace drovik

#endif  // DROVIK_HOST_PROGRESS_REPORT_H_
