// The call trace of the reference host: one JSON object per line, in call
// order, for every host operation and every pause a plug-in asks for.
//   {"op":"result_check","args":["Demo","Table 1",1],"result":20}
#ifndef ORBISK_SIM_TRACE_H_
#define ORBISK_SIM_TRACE_H_

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "orbisk/value.h"

namespace orbisk_sim {

using orbisk::Value;

class Trace {
 public:
  Trace() = default;  // off
  // Opens `target` for writing ("-" is standard error). Throws a file error
  // naming the file when it cannot be opened.
  explicit Trace(const std::string& target);

  bool on() const { return out_ != nullptr; }
  // Writes one line; `result` and `kwargs` are left out when null.
  void write(const std::string& op, const Value& args, const Value* result = nullptr,
             const Value* kwargs = nullptr);
  void flush();

 private:
  std::unique_ptr<std::ofstream> file_;
  std::ostream* out_ = nullptr;
};

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TRACE_H_
