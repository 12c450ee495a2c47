// Fuzz target: arbitrary bytes as the host's settings file, through
// read_data_from_file, process_data, the normalisation and the style
// resolution. Every input either resolves to settings that keep the rules
// of the three styles or fails with an orbisk::Error of the kind its step
// may raise; the normalised fields are checked against a reading of the
// conversion rules written independently of the library's, and the value
// read against nlohmann's own reader.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/random_source.h"
#include "orbisk/error.h"
#include "settings/resolution.h"
#include "settings/settings_file.h"

namespace drovik::fuzz {
namespace {

using orbisk::ErrorKind;
using orbisk::Value;

std::string g_path;  // the settings file of this process

// The host's random source alone: the code under test takes nothing else
// of the host.
class RandomOnlyHost : public RandomSource {
 public:
  explicit RandomOnlyHost(std::uint64_t seed) : random_(seed) {}

  std::uint64_t random_below(std::uint64_t n) override {
    require(n > 0, "random_below asked for a draw below 0");
    ++draws;
    return random_.next() % n;  // the bias of % does not matter here
  }

  int draws = 0;

 private:
  SplitMix random_;
};

const char* const kStyles[] = {"Drovik KEX Style", "Drovik Random", "Drovik Custom"};

std::vector<std::string> keys() {
  std::vector<std::string> k = {"option_menu_drovik_style", "drovik_first_dozen_bet",
                                "drovik_second_dozen_bet"};
  for (int i = 1; i <= 24; ++i) k.push_back("drovik_number_" + std::to_string(i));
  return k;
}

const std::vector<std::string>& settings_key_list() {
  static const std::vector<std::string> k = keys();
  return k;
}

void write_file(const std::uint8_t* data, std::size_t size) {
  int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  require(fd >= 0, "cannot open the fuzz settings file");
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    require(n > 0, "cannot write the fuzz settings file");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// ---- the normalisation, read from its rules ----

// The outcome of normalising one field: a whole number, or the kind of
// error it must fail with.
struct Expected {
  std::optional<std::int64_t> value;
  ErrorKind kind = ErrorKind::kInvalidValue;
};

Expected invalid() { return {std::nullopt, ErrorKind::kInvalidValue}; }

bool blank_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

Expected from_text(const std::string& t) {
  if (t.empty() || t == " ") return {-1};
  std::size_t b = 0, e = t.size();
  while (b < e && blank_char(t[b])) ++b;
  while (e > b && blank_char(t[e - 1])) --e;
  std::string core = t.substr(b, e - b);
  std::size_t digits = (!core.empty() && (core[0] == '+' || core[0] == '-')) ? 1 : 0;
  if (core.size() == digits) return invalid();
  if (!std::all_of(core.begin() + static_cast<long>(digits), core.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return invalid();
  errno = 0;
  long long n = std::strtoll(core.c_str(), nullptr, 10);
  if (errno == ERANGE) return invalid();
  return {n};
}

Expected expected_field(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return {-1};
    case Value::value_t::boolean: return {v.get<bool>() ? 1 : -1};
    case Value::value_t::number_integer: {
      std::int64_t n = v.get<std::int64_t>();
      return {n == 0 ? -1 : n};
    }
    case Value::value_t::number_unsigned: {
      std::uint64_t u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return invalid();
      return {u == 0 ? -1 : static_cast<std::int64_t>(u)};
    }
    case Value::value_t::number_float: {
      double d = v.get<double>();
      if (d == 0.0) return {-1};
      double t = std::trunc(d);
      if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return invalid();
      return {static_cast<std::int64_t>(t)};
    }
    case Value::value_t::string: return from_text(v.get<std::string>());
    default: return {std::nullopt, ErrorKind::kType};
  }
}

// ---- the steps ----

void check_json_error(const orbisk::Error& e, const std::string& text) {
  require(e.kind() == ErrorKind::kJson, "read_data_from_file failed with " + e.to_string());
  // PATH:LINE:COLUMN: REASON, the line, and a caret under the column. A
  // message is a C text, so a NUL byte in the line shown cuts it short.
  const std::string m = e.what();
  if (text.find('\0') != std::string::npos) return;
  const std::string head = g_path + ":";
  require(m.compare(0, head.size(), head) == 0, "JSON error without the path: " + m);
  // A failure without a place of its own (a number beyond the range of a
  // double) gives just its reason after the path.
  if (m.compare(head.size(), 1, " ") == 0) {
    require(m.size() > head.size() + 1, "JSON error without a reason: " + m);
    return;
  }
  char* end = nullptr;
  long line = std::strtol(m.c_str() + head.size(), &end, 10);
  require(line >= 1 && *end == ':', "JSON error without a line: " + m);
  long column = std::strtol(end + 1, &end, 10);
  require(column >= 1 && *end == ':', "JSON error without a column: " + m);
  std::size_t caret_start = m.rfind('\n');
  require(caret_start != std::string::npos, "JSON error without its caret line: " + m);
  const std::string caret_line = m.substr(caret_start + 1);
  require(!caret_line.empty() && caret_line.back() == '^' &&
              caret_line.find_first_not_of(' ') == caret_line.size() - 1,
          "JSON error whose caret line is not spaces and a caret: " + m);
  const std::size_t caret = caret_line.size() - 1;
  std::size_t shown_start = m.rfind('\n', caret_start - 1);
  require(shown_start != std::string::npos, "JSON error without the line shown: " + m);
  std::string shown = m.substr(shown_start + 1, caret_start - shown_start - 1);
  std::size_t at = 0;
  for (long l = 1; l < line; ++l) {
    at = text.find('\n', at);
    require(at != std::string::npos, "JSON error names line " + std::to_string(line) + " of a shorter text");
    ++at;
  }
  std::string actual = text.substr(at, text.find('\n', at) == std::string::npos ? std::string::npos
                                                                               : text.find('\n', at) - at);
  // The column counts a CR that ends the line; the line shown leaves it out.
  require(static_cast<std::size_t>(column) <= actual.size() + 1, "JSON error column beyond its line");
  if (!actual.empty() && actual.back() == '\r') actual.pop_back();
  if (actual.size() <= 80) {
    // A short line is shown whole, the caret under its column.
    require(shown == actual, "JSON error shows another line than line " + std::to_string(line));
    require(caret == static_cast<std::size_t>(column - 1), "caret not under column " + std::to_string(column) + ": " + m);
    return;
  }
  // A long line is shown as a window around the column, "..." where cut.
  require(shown.size() <= 90, "JSON error shows too much of a long line: " + m);
  // shown = [...]PART[...]: a "..." before exactly when PART does not start
  // the line, after exactly when it does not end it, and the caret under
  // the column's character.
  bool fits = false;
  for (std::size_t before : {0, 3})
    for (std::size_t after : {0, 3}) {
      if (fits || shown.size() < before + after || caret < before) continue;
      const std::size_t from = static_cast<std::size_t>(column - 1) + before - caret;
      const std::size_t length = shown.size() - before - after;
      if (from > actual.size() || from + length > actual.size()) continue;
      fits = (before == 3) == (from > 0) && (after == 3) == (from + length < actual.size()) &&
             shown == std::string(before ? "..." : "") + actual.substr(from, length) + (after ? "..." : "");
    }
  require(fits, "JSON error's window is not the part of line " + std::to_string(line) + " under its caret: " + m);
}

void check_record(const Value& data, const Value& record) {
  require(record.is_array() && record.size() == 27, "process_data must give 27 fields");
  for (std::size_t i = 0; i < 27; ++i) {
    auto it = data.find(settings_key_list()[i]);
    const Value want = it == data.end() ? Value() : *it;
    require(record[i] == want, "field " + settings_key_list()[i] + " not taken unchanged");
  }
}

// Returns the normalised record, or nothing when it failed as it should.
std::optional<Value> normalise(const Value& record) {
  std::optional<ErrorKind> first_failure;
  for (std::size_t i = 1; i < 27 && !first_failure; ++i) {
    Expected x = expected_field(record[i]);
    if (!x.value) first_failure = x.kind;
  }
  Value normalised;
  try {
    normalised = normalise_settings(record);
  } catch (const orbisk::Error& e) {
    require(first_failure.has_value(), "normalisation failed on convertible fields: " + e.to_string());
    require(e.kind() == *first_failure, "normalisation failed with the wrong kind: " + e.to_string());
    return std::nullopt;
  }
  require(!first_failure, "normalisation accepted a field that does not convert");
  require(normalised.is_array() && normalised.size() == 27, "normalisation must keep 27 fields");
  require(normalised[0] == record[0], "normalisation changed the style");
  for (std::size_t i = 1; i < 27; ++i) {
    require(normalised[i].is_number_integer() && normalised[i].get<std::int64_t>() == *expected_field(record[i]).value,
            "field " + settings_key_list()[i] + " normalised to " + orbisk::describe(normalised[i]));
  }
  return normalised;
}

Value dozen_numbers(std::int64_t d) {
  Value n = Value::array();
  for (std::int64_t i = 12 * (d - 1) + 1; i <= 12 * d; ++i) n.push_back(i);
  return n;
}

std::vector<std::int64_t> sorted_ints(const Value& list) {
  std::vector<std::int64_t> out;
  for (const Value& v : list) {
    require(v.is_number_integer(), "a winning number that is not a whole number");
    out.push_back(v.get<std::int64_t>());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void check_resolved(const Value& normalised, const Value& resolved, int draws) {
  require(resolved.is_array() && resolved.size() == 4, "the resolved settings must have four entries");
  const Value& style = resolved[0];
  require(style == normalised[0], "the resolved style is not the style read");
  const Value& numbers = resolved[3];
  require(numbers.is_array(), "winning_numbers must be a list");
  if (style == Value(kStyles[0])) {
    const Value kex = Value::array({0, 1, 2, 34, 3, 35, 36, 26, 32, 12, 28, 4, 7, 25, 29, 6, 9, 27, 31, 11, 33, 30, 5, 8});
    require(resolved[1] == Value(1) && resolved[2] == Value(3), "KEX style must bet dozens 1 and 3");
    require(numbers == kex, "KEX style must play its fixed list");
    require(draws == 0, "KEX style drew from the random source");
  } else if (style == Value(kStyles[1])) {
    require(resolved[1].is_number_integer() && resolved[2].is_number_integer(), "Random style dozens must be whole");
    std::int64_t a = resolved[1].get<std::int64_t>(), b = resolved[2].get<std::int64_t>();
    require(a >= 1 && a <= 3 && b >= 1 && b <= 3 && a != b, "Random style must draw two different dozens");
    Value both = dozen_numbers(a);
    for (const Value& n : dozen_numbers(b)) both.push_back(n);
    require(numbers.size() == 24 && sorted_ints(numbers) == sorted_ints(both),
            "Random style must play the 24 numbers of its dozens");
  } else {
    require(style == Value(kStyles[2]), "a style none of the three resolved");
    require(resolved[1] == normalised[1] && resolved[2] == normalised[2], "Custom style must keep its dozens");
    Value want = Value::array();
    for (std::size_t i = 3; i < 27; ++i)
      if (normalised[i] != Value(-1)) want.push_back(normalised[i]);
    require(numbers == want, "Custom style must play its non-blank numbers in order");
    require(draws == 0, "Custom style drew from the random source");
  }
}

// nlohmann's own reader, whose values and refusals read_data_from_file
// keeps; nothing for a text it refuses or one with a NUL byte, which it
// would take for the end of the text.
std::optional<Value> reference_reading(const std::string& text) {
  if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
  try {
    return Value::parse(text);
  } catch (const Value::exception&) {
    return std::nullopt;
  }
}

void run_one(const std::uint8_t* data, std::size_t size) {
  write_file(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<Value> reference = reference_reading(text);
  Value document;
  try {
    document = read_data_from_file(Value(g_path));
  } catch (const orbisk::Error& e) {
    require(size > 0, "an empty file failed to read");
    check_json_error(e, text);
    require(!reference || std::string(e.what()).ends_with(": JSON nested deeper than 512 levels"),
            "read_data_from_file refused what nlohmann's reader takes: " + e.to_string());
    return;
  }
  if (size == 0) require(document.is_null(), "an empty file must read as no value");
  if (size > 0) {
    require(reference.has_value(), "read_data_from_file took what nlohmann's reader refuses");
    require(*reference == document && orbisk::to_json_text(*reference) == orbisk::to_json_text(document),
            "read_data_from_file gave another value (or key order) than nlohmann's reader");
  }
  if (document.is_null()) return;  // no settings yet: the hand-over reads again

  Value record;
  try {
    record = process_data(document);
  } catch (const orbisk::Error& e) {
    require(e.kind() == ErrorKind::kType && !document.is_object(), "process_data failed with " + e.to_string());
    return;
  }
  require(document.is_object(), "process_data accepted a document that is not an object");
  check_record(document, record);

  std::optional<Value> normalised = normalise(record);
  if (!normalised) return;

  RandomOnlyHost host(seed_of(data, size));
  Value resolved;
  try {
    resolved = resolve_style(*normalised, host);
  } catch (const orbisk::Error& e) {
    const Value& style = (*normalised)[0];
    bool known = std::any_of(std::begin(kStyles), std::end(kStyles), [&](const char* s) { return style == Value(s); });
    require(!known && e.kind() == ErrorKind::kUnsetValue, "style resolution failed with " + e.to_string());
    require(std::string(e.what()).rfind("winning_numbers has no value", 0) == 0,
            "the unset-value error must say that winning_numbers has no value: " + std::string(e.what()));
    return;
  }
  check_resolved(*normalised, resolved, host.draws);
}

}  // namespace
}  // namespace drovik::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string dir = (std::filesystem::temp_directory_path() / "drovik_fuzz_settings_XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) drovik::fuzz::fail("cannot make a folder for the settings file");
  drovik::fuzz::g_path = dir + "/form_data.txt";
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(drovik::fuzz::g_path).parent_path(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drovik::fuzz::run_one(data, size);
  return 0;
}
