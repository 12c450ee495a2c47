#include "orbisk/json_reader.h"

#include <memory>
#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

namespace orbisk {
namespace {

using Object = Value::object_t;

// The reader's reason without its "[json.exception...] parse error at line
// L, column C: " prefix.
std::string reason_of(const std::string& what) {
  const std::size_t at = what.find("column ");
  const std::size_t colon = at == std::string::npos ? at : what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

JsonSyntaxError nul_byte_error(std::string_view text, std::size_t offset) {
  const std::size_t newline = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  std::size_t line = 1;
  for (std::size_t i = 0; i < line_start; ++i) line += text[i] == '\n';
  const std::string reason = "syntax error - unexpected NUL byte; JSON text holds none (a string writes it as \\u0000)";
  return JsonSyntaxError("[json.exception.parse_error.101] parse error at line " + std::to_string(line) +
                             ", column " + std::to_string(offset - line_start + 1) + ": " + reason,
                         offset, reason);
}

// The entries of an open map, kept apart from the map until it closes:
// the map's own entries have constant keys, so that every growth of its
// storage would copy each key.
using Entries = std::vector<std::pair<std::string, Value>>;

// The keys of one large open map, found by hash: an open-addressing table
// of positions in the entries, with each key's hash kept beside it, so that
// no key is copied and a key is compared only when the hashes agree.
class KeyIndex {
 public:
  explicit KeyIndex(const Entries& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) add(entries, i);
  }

  // The position of `key` in `entries`, or npos.
  std::size_t find(const Entries& entries, std::string_view key) const {
    const std::size_t hash = std::hash<std::string_view>()(key);
    for (std::size_t slot = hash & mask(); slots_[slot] != 0; slot = (slot + 1) & mask()) {
      const std::size_t at = slots_[slot] - 1;
      if (hashes_[at] == hash && entries[at].first == key) return at;
    }
    return std::string_view::npos;
  }

  // Adds the key at `position`, the next one after those already added.
  void add(const Entries& entries, std::size_t position) {
    hashes_.push_back(std::hash<std::string_view>()(entries[position].first));
    if (2 * hashes_.size() > slots_.size()) grow();
    else place(position);
  }

 private:
  std::size_t mask() const { return slots_.size() - 1; }

  void place(std::size_t position) {
    std::size_t slot = hashes_[position] & mask();
    while (slots_[slot] != 0) slot = (slot + 1) & mask();
    slots_[slot] = position + 1;
  }

  void grow() {
    slots_.assign(std::bit_ceil(std::max<std::size_t>(64, 4 * hashes_.size())), 0);
    for (std::size_t i = 0; i < hashes_.size(); ++i) place(i);
  }

  std::vector<std::size_t> slots_;   // position + 1, 0 for a free slot; a power of two long
  std::vector<std::size_t> hashes_;  // by position
};

// Builds the value from the parser's events. Open lists and maps are kept as
// pointers into their parents, which do not change while a child is open.
class ValueBuilder {
 public:
  Value take() { return std::move(root_); }

  bool null() { return place(Value(nullptr)); }
  bool boolean(bool v) { return place(Value(v)); }
  bool number_integer(Value::number_integer_t v) { return place(Value(v)); }
  bool number_unsigned(Value::number_unsigned_t v) { return place(Value(v)); }
  bool number_float(Value::number_float_t v, const std::string&) { return place(Value(v)); }
  bool string(std::string& v) { return place(Value(std::move(v))); }
  bool binary(Value::binary_t& v) { return place(Value::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    Frame& frame = open_.back();
    Entries& entries = frame.entries;
    if (!frame.index && entries.size() >= kIndexFrom) frame.index = std::make_unique<KeyIndex>(entries);
    std::size_t at = frame.index ? frame.index->find(entries, key) : find_linear(entries, key);
    if (at == std::string_view::npos) {
      at = entries.size();
      entries.emplace_back(std::move(key), Value());
      if (frame.index) frame.index->add(entries, at);
    }
    slot_ = &entries[at].second;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    if constexpr (std::is_same_v<Exception, Value::parse_error>)
      throw JsonSyntaxError(e.what(), e.byte == 0 ? 0 : e.byte - 1, reason_of(e.what()));
    throw Error::json(e.what());  // a number beyond a double's range
  }

 private:
  // Below this many keys a scan is quicker than building an index.
  static constexpr std::size_t kIndexFrom = 16;

  struct Frame {
    Value* value;
    Entries entries;                  // maps only: moved into the map when it closes
    std::unique_ptr<KeyIndex> index;  // maps only, once they are large
  };

  static std::size_t find_linear(const Entries& entries, std::string_view key) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].first == key) return i;
    return std::string_view::npos;
  }

  // Puts `v` where the document expects its next value; returns where it went.
  Value* put(Value&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Value& parent = *open_.back().value;
    if (!parent.is_object()) {
      parent.get_ref<Value::array_t&>().push_back(std::move(v));
      return &parent.get_ref<Value::array_t&>().back();
    }
    *slot_ = std::move(v);
    return slot_;
  }

  bool place(Value&& v) {
    put(std::move(v));
    return true;
  }

  bool open(Value&& container) {
    // Deeper values are refused: copying or printing one recurses once per level.
    if (open_.size() > static_cast<std::size_t>(kMaxJsonDepth))
      throw Error::json("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    open_.push_back(Frame{put(std::move(container)), {}, nullptr});
    return true;
  }

  bool close() {
    Frame& frame = open_.back();
    if (frame.value->is_object()) {
      Object& object = frame.value->get_ref<Object&>();
      object.reserve(frame.entries.size());
      for (auto& [key, value] : frame.entries) object.Object::Container::emplace_back(std::move(key), std::move(value));
    }
    open_.pop_back();
    return true;
  }

  Value root_;
  std::vector<Frame> open_;
  Value* slot_ = nullptr;  // the value of the key just read
};

Value parse_whole(std::string_view text) {
  ValueBuilder builder;
  Value::sax_parse(text.begin(), text.end(), &builder);
  return builder.take();
}

}  // namespace

Value read_json(std::string_view text) {
  // The parser takes a NUL for the end of its input, so what follows one
  // would go unread: parse up to it, and fail there unless an error came first.
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return parse_whole(text);
  try {
    parse_whole(text.substr(0, nul));
  } catch (const JsonSyntaxError& e) {
    if (e.offset() < nul) throw;
  }
  throw nul_byte_error(text, nul);
}

}  // namespace orbisk
