#include "host/progress_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace drovik {
namespace {

// The probability under way at which the merged chain stops its passes.
constexpr double kSettled = 1e-15;

}  // namespace

double ExactShare::operator()(const ExactProgress& p) {
  shown_ = std::max(shown_, estimate(p));  // a share shown never goes back
  return shown_;
}

double ExactShare::estimate(const ExactProgress& p) {
  if (p.passes == 0) return p.resets == 0 ? 0 : std::min(1.0, double(p.rounds_done) / double(p.resets));
  const double unsettled = std::max(0.0, 1 - p.settled);
  if (unsettled <= kSettled) return 1;
  if (p.passes != pass_) {
    if (pass_ > 1 && unsettled_at_pass_start_ > 0 && unsettled > 0)
      rate_ = std::clamp(unsettled / unsettled_at_pass_start_, 1e-6, 0.99);
    pass_ = p.passes;
    unsettled_at_pass_start_ = unsettled;
    keys_at_pass_start_ = p.rounds_done;
  }
  if (p.resets == 0) return 0;
  const double per_pass = double(p.resets);
  const double in_pass = std::min(1.0, double(p.rounds_done - keys_at_pass_start_) / per_pass);
  // The passes after this one: until what stays under way is below kSettled.
  const double after_pass = unsettled_at_pass_start_ * rate_;
  const double passes_left = after_pass > kSettled ? std::ceil(std::log(kSettled / after_pass) / std::log(rate_)) : 0;
  const double done = double(p.passes - 1) + in_pass;
  return std::clamp(done / (double(p.passes) + passes_left), 0.0, 1.0);
}

ExactProgressFn progress_to_host(orbisk::HostLink& link, const char* task) {
  if (!link.offers_progress()) return {};
  auto share = std::make_shared<ExactShare>();
  return [&link, task, share](const ExactProgress& p) { link.progress((*share)(p), task); };
}

}  // namespace drovik
