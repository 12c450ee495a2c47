/*
 * Matches the positional and named arguments of a call to a signature's parameters and returns
 * them in parameter order. bind_arguments first rejects wrong containers, forbidden names and
 * surplus positions, then fills the slots by position, then by name, and last looks for slots left
 * unfilled. The helpers word the failures: a host error for a host operation, an argument error
 * for an entry point.
 */
#include "orbisk/entry_points.h"

#include <string>

#include "orbisk/error.h"

namespace orbisk {
namespace {

std::string plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

bool is_host_operation(const Signature& sig) { return sig.callee == Callee::kHostOperation; }

// A binding failure: "f() DETAIL" for an entry point, "f DETAIL" for a
// host's operation.
Error binding_error(const Signature& sig, const std::string& detail) {
  if (is_host_operation(sig)) return Error::host(std::string(sig.name) + " " + detail);
  return Error::argument(std::string(sig.name) + "() " + detail);
}

// With parameters x and y and one value given, a host operation reports "f takes 2 values (x, y),
// not 1" and an entry point "f() takes 2 arguments but 1 was given".
Error count_error(const Signature& sig, std::size_t given) {
  const std::size_t n = sig.params.size();
  if (is_host_operation(sig)) {
    std::string params;
    for (const char* p : sig.params) params += (params.empty() ? "" : ", ") + std::string(p);
    return Error::host(std::string(sig.name) + " takes " + plural(n, "value") +
                       (params.empty() ? "" : " (" + params + ")") + ", not " + std::to_string(given));
  }
  return Error::argument(std::string(sig.name) + "() takes " + plural(n, "argument") + " but " + std::to_string(given) +
                         (given == 1 ? " was" : " were") + " given");
}

Error named_error(const Signature& sig, const Value& first_name) {
  if (is_host_operation(sig)) return Error::host(std::string(sig.name) + " takes no named values");
  return binding_error(sig, "takes its argument by position only, not by name (got " + describe(first_name) + ")");
}

// The name a position-only entry point reports when it is given named
// arguments: the first one's.
Value first_name(const Value& named) {
  // named must not be empty here; bind_arguments asks for the first name only once has_named
  // holds.
  if (named.is_object()) return named.begin().key();
  // An entry that is not a filled list has no name to pick out, so it is reported whole.
  return named[0].is_array() && !named[0].empty() ? named[0][0] : named[0];
}

}  // namespace

Args bind_arguments(const Signature& sig, const Value& positional, const Value& named) {
  const std::size_t n = sig.params.size();
  // Null stands for no arguments, here and for the named ones below.
  if (!positional.is_array() && !positional.is_null())
    throw binding_error(sig, "needs its positional arguments as a list, not " + describe(positional));
  // A host gets the named values of its operations' calls as a map.
  const bool named_map = is_host_operation(sig) && named.is_object();
  if (!named.is_array() && !named_map && !named.is_null())
    throw binding_error(sig, "needs its named arguments as a list of (name, value) pairs, not " + describe(named));
  const std::size_t given = positional.is_array() ? positional.size() : 0;
  const bool has_named = !named.is_null() && !named.empty();
  if (sig.binding == Binding::kPositionOnly && has_named) throw named_error(sig, first_name(named));
  // Must come before the copy loop, which indexes filled, of size n, by every position up to
  // given.
  if (given > n) throw count_error(sig, given);

  Args args(n);
  std::vector<bool> filled(n, false);
  for (std::size_t i = 0; i < given; ++i) {
    args[i] = positional[i];
    filled[i] = true;
  }
  auto bind_named = [&](const Value& name, const Value& value) {
    if (!name.is_string()) throw binding_error(sig, "argument names must be texts, got " + describe(name));
    const std::string& text = name.get_ref<const std::string&>();
    std::size_t k = 0;
    while (k < n && text != sig.params[k]) ++k;
    if (k == n) throw binding_error(sig, "got an unexpected argument '" + text + "'");
    // Catches a repeated name as well as one already filled by position: parameters (x, y) with
    // [1] and [["x",2]] fail here.
    if (filled[k]) throw binding_error(sig, "got multiple values for argument '" + text + "'");
    args[k] = value;
    filled[k] = true;
  };
  if (named_map) {
    for (const auto& [name, value] : named.items()) bind_named(name, value);
  } else if (has_named) {
    for (const Value& pair : named) {
      if (!pair.is_array() || pair.size() != 2)
        throw binding_error(sig, "got a named argument that is not a (name, value) pair: " + describe(pair));
      bind_named(pair[0], pair[1]);
    }
  }
  // No default is filled in, so each parameter needs a value; an explicit null counts as one. The
  // count reported is of positional arguments alone.
  for (std::size_t k = 0; k < n; ++k)
    if (!filled[k]) throw count_error(sig, given);
  return args;
}

}  // namespace orbisk
