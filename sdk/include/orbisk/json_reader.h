// Reading one whole JSON document into a Value, in time that grows with the
// text's length.
//
// nlohmann's own reader finds each key of an ordered map by a linear scan,
// so an object of n keys costs n^2 (100,000 keys: 20 s). read_json drives
// the same parser, with the same grammar and the same messages, through its
// event interface, and finds the keys of each large open object through a
// hash index instead.
#ifndef ORBISK_JSON_READER_H_
#define ORBISK_JSON_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "orbisk/error.h"
#include "orbisk/value.h"

namespace orbisk {

// A text that is not JSON. what() is the reader's full message,
// "[json.exception.parse_error.101] parse error at line 1, column 6: REASON";
// offset() is the 0-based index of the byte at fault (the text's length for
// an unexpected end), reason() the REASON alone.
class JsonSyntaxError : public Error {
 public:
  JsonSyntaxError(const std::string& message, std::size_t offset, std::string reason)
      : Error(ErrorKind::kJson, message), offset_(offset), reason_(std::move(reason)) {}

  std::size_t offset() const { return offset_; }
  const std::string& reason() const { return reason_; }

 private:
  std::size_t offset_;
  std::string reason_;
};

// Returns the value of `text`, which must hold exactly one JSON document and
// nothing after it but blanks. Keys keep the order of their first
// appearance; a key given twice keeps its first place and its last value
// ({"a":1,"b":2,"a":3} is {"a":3,"b":2}).
// Throws JsonSyntaxError for text that is not JSON, a NUL byte included
// (the reader would take it for the end of the text), and a JSON Error for a
// number beyond a double's range ("... number overflow parsing '1e999'") and
// for lists and maps nested deeper than kMaxJsonDepth ("JSON nested deeper
// than 512 levels").
Value read_json(std::string_view text);

}  // namespace orbisk

#endif  // ORBISK_JSON_READER_H_
