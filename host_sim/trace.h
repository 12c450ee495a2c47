// The call trace of the reference host: one JSON object per line, in call
// order, for every host operation and every pause a plug-in asks for.
//   {"op":"result_check","args":["Demo","Table 1",1],"result":20}
//   {"op":"spin_wheel","args":[],"error":"host error: wheel script exhausted"}
// Each line is handed to the file as it is written, so that the trace of a
// run that fails or is killed ends with whole lines, and a write that fails
// (a full disk) is reported at once instead of leaving the trace cut short.
#ifndef ORBISK_SIM_TRACE_H_
#define ORBISK_SIM_TRACE_H_

#include <cstdint>
#include <exception>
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
  // Writes one line; `result` and `kwargs` are left out when null. Throws a
  // file error naming the trace file when the line cannot be written.
  void write(const std::string& op, const Value& args, const Value* result = nullptr,
             const Value* kwargs = nullptr);
  // Writes the line of an operation that failed with `error`: its "error" is
  // the failure as orbisk-sim reports it, "host error: wheel script
  // exhausted".
  void write_failure(const std::string& op, const Value& args, const Value* kwargs, const std::exception& error);

  // Runs `fn` (the operation `op`) and writes its line: with the result when
  // `keep_result` and the result is not null, or with the error that `fn`
  // throws, which is then thrown on unchanged.
  template <typename Fn>
  Value traced(const std::string& op, const Value& args, const Value* kwargs, bool keep_result, Fn&& fn) {
    Value result;
    try {
      result = fn();
    } catch (const std::exception& e) {
      write_failure(op, args, kwargs, e);
      throw;
    }
    write(op, args, keep_result && !result.is_null() ? &result : nullptr, kwargs);
    return result;
  }

  void flush();

 private:
  void put(const Value& line);

  std::string target_;
  std::unique_ptr<std::ofstream> file_;
  std::ostream* out_ = nullptr;
  std::uintmax_t whole_ = 0;  // bytes of whole lines written to the file
};

// A failure as orbisk-sim prints it: "KIND: MESSAGE" for an orbisk::Error,
// "host error: MESSAGE" for any other exception.
std::string error_text(const std::exception& error);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_TRACE_H_
