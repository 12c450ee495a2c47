// A C++ owner for an orbisk_reply: collects the callee's value or error.
#ifndef ORBISK_DETAIL_REPLY_H_
#define ORBISK_DETAIL_REPLY_H_

#include <memory>
#include <string>

#include "orbisk/error.h"
#include "orbisk/plugin_abi.h"
#include "orbisk/value.h"

namespace orbisk::detail {

class Reply {
 public:
  Reply();
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  orbisk_reply* get() { return &c_; }

  bool has_value() const { return has_value_; }
  // The value as parsed; null when the callee set none.
  Value value() const;
  // Throws the error the callee set (a host error when it set none).
  [[noreturn]] void throw_error() const;

  int error_kind() const { return kind_; }
  const std::string& error_message() const { return message_; }

 private:
  static void set_value(orbisk_reply* self, const char* json, size_t len);
  static void set_error(orbisk_reply* self, int kind, const char* message, size_t len);

  orbisk_reply c_;
  bool has_value_ = false;
  std::string value_;
  int kind_ = 0;
  std::string message_;
};

// An orbisk_reply for a call that answers through C numbers: nothing is
// allocated unless the callee reports a failure. For hot paths.
class LazyReply {
 public:
  LazyReply() : c_{this, &LazyReply::set_value, &LazyReply::set_error} {}
  LazyReply(const LazyReply&) = delete;
  LazyReply& operator=(const LazyReply&) = delete;

  orbisk_reply* get() { return &c_; }
  [[noreturn]] void throw_error() const;

 private:
  static void set_value(orbisk_reply*, const char*, size_t) {}
  static void set_error(orbisk_reply* self, int kind, const char* message, size_t len);

  orbisk_reply c_;
  std::unique_ptr<Error> error_;
};

// Helpers for the callee's side.
void reply_value(orbisk_reply* reply, const Value& v);
void reply_text(orbisk_reply* reply, const std::string& json);
int reply_error(orbisk_reply* reply, ErrorKind kind, const std::string& message);

// Runs f, turning any exception into an error reply (ORBISK_FAILED).
// on_exception sees the exception first (the host keeps it to rethrow).
template <class F, class OnException>
int guarded(orbisk_reply* reply, F&& f, OnException&& on_exception) {
  try {
    f();
    return ORBISK_OK;
  } catch (const Error& e) {
    on_exception();
    return reply_error(reply, e.kind(), e.what());
  } catch (const std::exception& e) {
    on_exception();
    return reply_error(reply, ErrorKind::kHost, e.what());
  } catch (...) {
    on_exception();
    return reply_error(reply, ErrorKind::kHost, "unknown failure");
  }
}

template <class F>
int guarded(orbisk_reply* reply, F&& f) {
  return guarded(reply, static_cast<F&&>(f), [] {});
}

}  // namespace orbisk::detail

#endif  // ORBISK_DETAIL_REPLY_H_
