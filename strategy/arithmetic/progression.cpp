#include "arithmetic/progression.h"

#include <cmath>
#include <string>

#include "orbisk/error.h"

namespace drovik {
namespace {

std::string level_text(std::int64_t level) { return std::to_string(level); }

// S[k] = (k+1) * 2^(k+1), the straight-up stake of level k+1 in base units.
std::int64_t sequence_entry(std::int64_t k, std::int64_t level_for_message) {
  if (k > kMaxSequenceIndex)
    throw orbisk::Error::invalid_value("level " + level_text(level_for_message) +
                                       " is too high: its progression entry does not fit a 64-bit whole number");
  return (k + 1) * (std::int64_t{1} << (k + 1));
}

// A real result that overflowed to infinity, or is not a number at all (a
// base unit of inf or nan, or inf - inf), is no amount: refused, naming the
// inputs, rather than handed on as if it were one.
void require_finite(Number x, const char* what, Number base_unit, std::int64_t level) {
  if (std::isfinite(x.real())) return;
  throw orbisk::Error::invalid_value("level " + level_text(level) + " with base unit " +
                                     amount_text(base_unit.real()) + ": the " + what + " is " +
                                     amount_text(x.real()) + ", not a finite amount");
}

void require_level(std::int64_t level) {
  if (level < 1) throw orbisk::Error::invalid_value("level must be 1 or more, got " + level_text(level));
  // 5*2^level must fit as well as S[level-1].
  if (level - 1 > kMaxSequenceIndex) sequence_entry(level - 1, level);
}

}  // namespace

orbisk::Value generate_sequence(std::int64_t up_to_level) {
  orbisk::Value seq = orbisk::Value::array({2, 8, 24});
  for (std::int64_t n = 3; n <= up_to_level; ++n) {
    sequence_entry(n, up_to_level);  // the fit check, before any arithmetic
    std::int64_t prev = seq.back().get<std::int64_t>();
    seq.push_back(2 * prev + (std::int64_t{1} << (n + 1)));
  }
  return seq;
}

Number bet_amount_per_level(Number base_unit, std::int64_t level) {
  require_level(level);
  Number dozen_term = Number(5 * (std::int64_t{1} << level)) * base_unit;
  Number straight_term = Number(sequence_entry(level - 1, level)) * base_unit;
  Number bet = dozen_term + straight_term;
  if (base_unit.is_whole() && !bet.is_whole())
    throw orbisk::Error::invalid_value("level " + level_text(level) + " with base unit " +
                                       std::to_string(base_unit.whole()) +
                                       ": the stake does not fit a 64-bit whole number");
  require_finite(bet, "stake", base_unit, level);
  return bet;
}

double profit_per_level(Number base_unit, std::int64_t level) {
  Number bet = bet_amount_per_level(base_unit, level);
  std::int64_t t = sequence_entry(level - 1, level);
  Number dozen_return = Number(3 * (5 * (std::int64_t{1} << (level - 1)))) * base_unit;
  // A real division, as the host's language does it: (36*T)/(2*level) = 18*2^level.
  Number straight_return = Number(36.0 * static_cast<double>(t) / (2.0 * static_cast<double>(level))) * base_unit;
  const Number profit = (dozen_return + straight_return) - bet;
  require_finite(profit, "profit", base_unit, level);
  return profit.real();
}

std::int64_t nearest_level(Number base_unit, Number diff) {
  // No profit compares with a nan: every level would fail the test.
  if (std::isnan(diff.real()))
    throw orbisk::Error::invalid_value("diff is nan, not an amount: no level's profit can be compared with it");
  for (std::int64_t level = 1; level <= kMaxRecoveryLevel; ++level) {
    if (Number(profit_per_level(base_unit, level)) >= diff) return level;
  }
  return kMaxRecoveryLevel;
}

}  // namespace drovik
