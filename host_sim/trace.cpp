#include "trace.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "orbisk/error.h"

namespace orbisk_sim {

std::string error_text(const std::exception& error) {
  if (const auto* e = dynamic_cast<const orbisk::Error*>(&error)) return e->to_string();
  return std::string("host error: ") + error.what();
}

Trace::Trace(const std::string& target) : target_(target) {
  if (target == "-") {
    out_ = &std::cerr;
    return;
  }
  file_ = std::make_unique<std::ofstream>(target, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!*file_) throw orbisk::Error::file("cannot open the trace file " + target + ": " + std::strerror(errno));
  out_ = file_.get();
}

void Trace::put(const Value& line) {
  std::string text = orbisk::to_json_text(line) + '\n';
  errno = 0;
  out_->write(text.data(), static_cast<std::streamsize>(text.size()));
  out_->flush();
  if (*out_) {
    whole_ += text.size();
    return;
  }
  int saved = errno;
  out_->clear();  // a later line (the one of the failure this causes) tries again
  if (file_) {
    // The part of the line that reached the file is cut off again, so that
    // the trace ends with its last whole line; a fresh stream drops the
    // buffer that could not be written.
    file_.reset();
    std::error_code ec;
    std::filesystem::resize_file(target_, whole_, ec);
    file_ = std::make_unique<std::ofstream>(target_, std::ios::out | std::ios::app | std::ios::binary);
    out_ = file_.get();
  }
  throw orbisk::Error::file("cannot write the trace file " + (target_ == "-" ? "(standard error)" : target_) + ": " +
                            (saved ? std::strerror(saved) : "the write failed"));
}

void Trace::write(const std::string& op, const Value& args, const Value* result, const Value* kwargs) {
  if (!out_) return;
  Value line = {{"op", op}, {"args", args}};
  if (kwargs) line["kwargs"] = *kwargs;
  if (result) line["result"] = *result;
  put(line);
}

void Trace::write_failure(const std::string& op, const Value& args, const Value* kwargs, const std::exception& error) {
  if (!out_) return;
  Value line = {{"op", op}, {"args", args}};
  if (kwargs) line["kwargs"] = *kwargs;
  line["error"] = error_text(error);
  put(line);
}

void Trace::flush() {
  if (out_) out_->flush();
}

}  // namespace orbisk_sim
