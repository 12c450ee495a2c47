/*
 * Turns the library's answer to an exact analysis into plain figures and checks each field it
 * reads. Only the percentage is required; other fields may be missing and then stay empty or 0. A
 * field of the wrong kind ends in a host error that quotes the field's name, so callers never get
 * a half-read result.
 */
#include "exact_figures.h"

#include <string>

#include "orbisk/error.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

[[noreturn]] void malformed(const std::string& what) {
  throw orbisk::Error::host("Drovik_Exact_Analysis answered " + what);
}

std::optional<double> number_field(const Value& a, const char* name) {
  if (!a.contains(name)) return std::nullopt;
  const Value& v = a.at(name);
  // A field that is there but is not a number throws; it is not treated as missing.
  if (!v.is_number()) malformed(std::string("a \"") + name + "\" that is not a number: " + orbisk::describe(v));
  return v.get<double>();
}

std::vector<std::pair<double, double>> distribution(const Value& a) {
  std::vector<std::pair<double, double>> out;
  if (!a.contains("final_balance")) return out;
  const Value& list = a.at("final_balance");
  if (!list.is_array()) malformed("a \"final_balance\" that is not a list");
  out.reserve(list.size());
  for (const Value& pair : list) {
    // The kind and the size are tested first, so that the two elements exist before they are
    // looked at.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number() || !pair[1].is_number())
      malformed("a \"final_balance\" entry that is not a [balance, probability] pair: " + orbisk::describe(pair));
    out.emplace_back(pair[0].get<double>(), pair[1].get<double>());
  }
  return out;
}

}  // namespace

ExactFigures read_exact_figures(const Value& a) {
  if (!a.is_object()) malformed("something other than an object: " + orbisk::describe(a));
  ExactFigures f;
  std::optional<double> percentage = number_field(a, "percentage");
  if (!percentage) malformed("no \"percentage\"");
  f.percentage = *percentage;
  f.error_bound = number_field(a, "error_bound").value_or(0);
  f.states = static_cast<std::uint64_t>(number_field(a, "states").value_or(0));
  std::optional<double> goal = number_field(a, "goal"), loss = number_field(a, "loss_limit"),
                        table = number_field(a, "table_limit");
  // All three shares or none: if one is missing the split stays empty, and the sweep table shows
  // "-" for the loss limit.
  if (goal && loss && table) f.split = OutcomeSplit{*goal, *loss, *table};
  f.expected_profit = number_field(a, "expected_profit");
  f.expected_staked = number_field(a, "expected_staked");
  f.expected_spins = number_field(a, "expected_spins");
  f.final_balance = distribution(a);
  return f;
}

}  // namespace orbisk_sim
