#include "trace.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "orbisk/error.h"

namespace orbisk_sim {

Trace::Trace(const std::string& target) {
  if (target == "-") {
    out_ = &std::cerr;
    return;
  }
  file_ = std::make_unique<std::ofstream>(target, std::ios::out | std::ios::trunc);
  if (!*file_) throw orbisk::Error::file("cannot open the trace file " + target + ": " + std::strerror(errno));
  out_ = file_.get();
}

void Trace::write(const std::string& op, const Value& args, const Value* result, const Value* kwargs) {
  if (!out_) return;
  Value line = {{"op", op}, {"args", args}};
  if (kwargs) line["kwargs"] = *kwargs;
  if (result) line["result"] = *result;
  *out_ << orbisk::to_json_text(line) << '\n';
}

void Trace::flush() {
  if (out_) out_->flush();
}

}  // namespace orbisk_sim
