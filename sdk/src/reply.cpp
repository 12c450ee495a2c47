/*
 * Carries results and errors across the C boundary. The calling side passes the C struct inside a
 * Reply or LazyReply, whose callbacks find their owner through the opaque pointer; the answering
 * side uses the reply_ functions to invoke them.
 */
#include "orbisk/detail/reply.h"

namespace orbisk::detail {

// The struct holds this object's own address, so the Reply must stay in place while a callee can
// use it.
Reply::Reply() : c_{this, &Reply::set_value, &Reply::set_error} {}

void Reply::set_value(orbisk_reply* self, const char* json, size_t len) {
  auto* r = static_cast<Reply*>(self->opaque);
  // Copied, so the callee may free its buffer on return.
  r->value_.assign(json, len);
  r->has_value_ = true;
}

void Reply::set_error(orbisk_reply* self, int kind, const char* message, size_t len) {
  auto* r = static_cast<Reply*>(self->opaque);
  r->kind_ = kind;
  r->message_.assign(message, len);
}

void LazyReply::set_error(orbisk_reply* self, int kind, const char* message, size_t len) {
  static_cast<LazyReply*>(self->opaque)->error_ = std::make_unique<Error>(kind_from_code(kind), std::string(message, len));
}

void LazyReply::throw_error() const {
  if (!error_) throw Error::host("the call failed without saying why");
  throw *error_;
}

// A success without a value reads as null, not as a parse error.
Value Reply::value() const { return has_value_ ? from_json_text(value_) : Value(); }

void Reply::throw_error() const {
  if (kind_ == 0) throw Error::host("the call failed without saying why");
  throw Error(kind_from_code(kind_), message_);
}

void reply_value(orbisk_reply* reply, const Value& v) { reply_text(reply, to_json_text(v)); }

void reply_text(orbisk_reply* reply, const std::string& json) {
  if (reply && reply->set_value) reply->set_value(reply, json.data(), json.size());
}

// Returns the failure status even when no reply can take the message, so callers can return it
// directly.
int reply_error(orbisk_reply* reply, ErrorKind kind, const std::string& message) {
  if (reply && reply->set_error) reply->set_error(reply, static_cast<int>(kind), message.data(), message.size());
  return ORBISK_FAILED;
}

}  // namespace orbisk::detail
