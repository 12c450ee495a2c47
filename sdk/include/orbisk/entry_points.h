// Entry-point tables and argument binding.
//
// A plug-in lists its entry points in a table, one line each, in the manner
// of Lua's luaL_Reg:
//   {"bet_amount_per_level", {"base_unit", "level"}, Binding::kPositionOrName, &bet_amount_per_level},
// Binding turns a call's positional list and (name, value) pairs into one
// argument per parameter, in parameter order, before any work is done.
// A host lists its own operations in a table of the same kind and binds
// their calls with the same binder (call_operation).
#ifndef ORBISK_ENTRY_POINTS_H_
#define ORBISK_ENTRY_POINTS_H_

#include <string_view>
#include <vector>

#include "orbisk/value.h"

namespace orbisk {

enum class Binding {
  kPositionOnly,    // arguments by position only; naming one is an error
  kPositionOrName,  // by position from the left, then by name for the rest
};

// The bound arguments, one per parameter, in parameter order.
using Args = std::vector<Value>;

template <class Context>
struct EntryPoint {
  const char* name;
  std::vector<const char*> params;
  Binding binding;
  Value (*fn)(Context& context, const Args& args);
};

// What is called, which sets how a binding failure reads.
enum class Callee {
  kEntryPoint,     // a plug-in's entry point: argument errors, "f() takes 2 arguments but 1 was given"
  kHostOperation,  // a host's operation: host errors, "f takes 2 values (a, b), not 1"
};

struct Signature {
  std::string_view name;
  const std::vector<const char*>& params;
  Binding binding;
  Callee callee = Callee::kEntryPoint;
};

// Binds `positional` (a JSON list) and `named` (a JSON list of [name, value]
// pairs; for a host's operation also a map of name to value, as a Host gets
// them) to the parameters of `sig`. Fails, before anything runs, when there are more positional
// arguments than parameters, a parameter is left unfilled (both reported as
// the count taken and the count of positional arguments given), a name
// matches no parameter or is given twice (reported with the name), a name
// is not a text, or a position-only entry point is given a named argument.
// The failure names the entry point: an argument error for an entry point,
// a host error for a host's operation ("mute takes no named values").
// Values are not converted or checked.
Args bind_arguments(const Signature& sig, const Value& positional, const Value& named);

// Binds the values of a call of a host's operation `op`, an entry of the
// host's table of operations, and runs it on `context`. Binding failures
// are host errors.
template <class Context>
Value call_operation(const EntryPoint<Context>& op, Context& context, const Value& positional, const Value& named) {
  return op.fn(context, bind_arguments({op.name, op.params, op.binding, Callee::kHostOperation}, positional, named));
}

}  // namespace orbisk

#endif  // ORBISK_ENTRY_POINTS_H_
