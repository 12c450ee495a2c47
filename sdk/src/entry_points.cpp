#include "orbisk/entry_points.h"

#include <string>

#include "orbisk/error.h"

namespace orbisk {
namespace {

std::string plural(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

Error count_error(const Signature& sig, std::size_t given) {
  return Error::argument(std::string(sig.name) + "() takes " + plural(sig.params.size(), "argument") +
                         " but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given");
}

}  // namespace

Args bind_arguments(const Signature& sig, const Value& positional, const Value& named) {
  const std::size_t n = sig.params.size();
  if (!positional.is_array() && !positional.is_null())
    throw Error::argument(std::string(sig.name) + "() needs its positional arguments as a list, not " +
                          describe(positional));
  if (!named.is_array() && !named.is_null())
    throw Error::argument(std::string(sig.name) + "() needs its named arguments as a list of (name, value) pairs, not " +
                          describe(named));
  const std::size_t given = positional.is_array() ? positional.size() : 0;
  const bool has_named = named.is_array() && !named.empty();
  if (sig.binding == Binding::kPositionOnly && has_named) {
    const Value& first = named[0].is_array() && !named[0].empty() ? named[0][0] : named[0];
    throw Error::argument(std::string(sig.name) + "() takes its argument by position only, not by name (got " +
                          describe(first) + ")");
  }
  if (given > n) throw count_error(sig, given);

  Args args(n);
  std::vector<bool> filled(n, false);
  for (std::size_t i = 0; i < given; ++i) {
    args[i] = positional[i];
    filled[i] = true;
  }
  if (has_named) {
    for (const Value& pair : named) {
      if (!pair.is_array() || pair.size() != 2)
        throw Error::argument(std::string(sig.name) + "() got a named argument that is not a (name, value) pair: " +
                              describe(pair));
      const Value& name = pair[0];
      if (!name.is_string())
        throw Error::argument(std::string(sig.name) + "() argument names must be texts, got " + describe(name));
      const std::string& text = name.get_ref<const std::string&>();
      std::size_t k = 0;
      while (k < n && text != sig.params[k]) ++k;
      if (k == n) throw Error::argument(std::string(sig.name) + "() got an unexpected argument '" + text + "'");
      if (filled[k])
        throw Error::argument(std::string(sig.name) + "() got multiple values for argument '" + text + "'");
      args[k] = pair[1];
      filled[k] = true;
    }
  }
  for (std::size_t k = 0; k < n; ++k)
    if (!filled[k]) throw count_error(sig, given);
  return args;
}

}  // namespace orbisk
