// Entry-point tables and argument binding.
//
// A plug-in lists its entry points in a table, one line each, in the manner
// of Lua's luaL_Reg:
//   {"bet_amount_per_level", {"base_unit", "level"}, Binding::kPositionOrName, &bet_amount_per_level},
// Binding turns a call's positional list and (name, value) pairs into one
// argument per parameter, in parameter order, before any work is done.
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

struct Signature {
  std::string_view name;
  const std::vector<const char*>& params;
  Binding binding;
};

// Binds `positional` (a JSON list) and `named` (a JSON list of [name, value]
// pairs) to the parameters of `sig`. Throws an argument error naming the
// entry point when there are more positional arguments than parameters, a
// parameter is left unfilled (both reported as the count taken and the
// count of positional arguments given), a name matches no parameter or is
// given twice (reported with the name), a name is not a text, or a
// position-only entry point is given a named argument. Values are not
// converted or checked.
Args bind_arguments(const Signature& sig, const Value& positional, const Value& named);

}  // namespace orbisk

#endif  // ORBISK_ENTRY_POINTS_H_
