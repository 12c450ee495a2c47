#include "print.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace orbisk_sim {
namespace {

// The first failure of standard output and of standard error: the error
// number, or 0.
struct Failures {
  int out = 0;
  int err = 0;
};

Failures& failures() {
  static Failures f;
  return f;
}

void note_failure(std::FILE* stream, int error) {
  if (error == 0) error = EIO;
  int* slot = stream == stdout ? &failures().out : stream == stderr ? &failures().err : nullptr;
  if (slot && *slot == 0) *slot = error;
}

// A stream buffer that hands every byte to a C stream at once, through the
// checked writes: std::cout and std::cerr keep their order with the C
// stream's own writes, and a failure is noted with its reason.
class CheckedBuffer : public std::streambuf {
 public:
  explicit CheckedBuffer(std::FILE* to) : to_(to) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return write_text(to_, std::string_view(&byte, 1)) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return write_text(to_, std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
  }
  int sync() override { return flush_output(to_) ? 0 : -1; }

 private:
  std::FILE* to_;
};

// Puts the checked buffers under std::cout and std::cerr for its lifetime.
class CheckedStreams {
 public:
  CheckedStreams() : out_(stdout), err_(stderr) {
    old_out_ = std::cout.rdbuf(&out_);
    old_err_ = std::cerr.rdbuf(&err_);
  }
  ~CheckedStreams() {
    std::cout.rdbuf(old_out_);
    std::cerr.rdbuf(old_err_);
  }
  CheckedStreams(const CheckedStreams&) = delete;
  CheckedStreams& operator=(const CheckedStreams&) = delete;

 private:
  CheckedBuffer out_, err_;
  std::streambuf* old_out_;
  std::streambuf* old_err_;
};

// The failure of `stream` once everything is flushed: the noted one, or
// one that a write outside these functions left behind.
int final_failure(std::FILE* stream) {
  flush_output(stream);
  int noted = stream == stdout ? failures().out : failures().err;
  if (noted == 0 && std::ferror(stream)) noted = EIO;
  return noted;
}

}  // namespace

bool write_text(std::FILE* to, std::string_view text) {
  if (text.empty()) return true;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), to) == text.size()) return true;
  note_failure(to, errno);
  return false;
}

bool flush_output(std::FILE* to) {
  errno = 0;
  if (std::fflush(to) == 0) return true;
  note_failure(to, errno);
  return false;
}

int run_with_checked_output(const std::function<int()>& program) {
  int status;
  {
    CheckedStreams streams;
    status = program();
  }
  const int out = final_failure(stdout);
  if (out != 0 && out != EPIPE) {
    const std::string line = std::string("orbisk-sim: cannot write the result: ") + std::strerror(out) + "\n";
    write_text(stderr, line);
    if (status == 0) status = 1;
  }
  if (final_failure(stderr) != 0 && status == 0) status = 1;
  return status;
}

}  // namespace orbisk_sim
