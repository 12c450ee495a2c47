// Tests of read_json: the same values and the same messages as nlohmann's
// own reader, a NUL byte refused wherever it stands, and the depth bound.
#include "orbisk/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/expect_error.h"

namespace orbisk {
namespace {

using drovik::test::RaisesError;

// A random document: maps of up to 60 keys drawn from a small set, so that
// keys repeat and large maps take the indexed path; lists; and every scalar.
class DocumentMaker {
 public:
  // The generator is fixed by the seed, so a failure comes back on the next run of the same build.
  explicit DocumentMaker(unsigned seed) : rng_(seed) {}

  // Builds one value as JSON text, calling itself for the members of maps and lists. Depths 0 to 3
  // choose among all seven cases; from depth 4 the choice is 2 + pick(5), that is 2 to 6, which
  // leaves only scalars and so ends the recursion.
  std::string make(int depth = 0) {
    switch (depth > 3 ? 2 + pick(5) : pick(7)) {
      case 0: {
        std::string text = "{";
        // One map in three draws 0 to 59 keys, the others 0 to 4. With only 40 names to draw from,
        // a map of more than 40 keys is certain to repeat one.
        const int n = pick(3) == 0 ? pick(60) : pick(5);
        for (int i = 0; i < n; ++i)
          text += (i ? ", " : "") + std::string("\"k") + std::to_string(pick(40)) + "\": " + make(depth + 1);
        return text + "}";
      }
      case 1: {
        std::string text = "[";
        for (int i = 0, n = pick(5); i < n; ++i) text += (i ? "," : "") + make(depth + 1);
        return text + "]";
      }
      case 2: return std::to_string(static_cast<int>(pick(2000)) - 1000);
      // The first is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one; the
      // second has to be read as floating point.
      case 3: return pick(2) ? "18446744073709551615" : "-2.5e-3";
      case 4: return pick(2) ? "\"t\\u00e9xt\"" : "\"\"";
      case 5: return pick(2) ? "true" : "false";
      default: return "null";
    }
  }

 private:
  // Gives 0 to n - 1; n must be above zero, as it is the divisor.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::mt19937 rng_;
};

TEST(ReadJsonTest, GivesWhatNlohmannsReaderGives) {
  DocumentMaker maker(12345);
  for (int i = 0; i < 2000; ++i) {
    const std::string text = maker.make();
    const Value expected = Value::parse(text);
    const Value got = read_json(text);
    ASSERT_EQ(got, expected) << text;
    ASSERT_EQ(to_json_text(got), to_json_text(expected)) << text;  // the order of keys too
  }
}

// "a" is doubled while the map holds two keys, "n5" and "b" only after a hundred more, so both a
// small and a large map must find the earlier entry. The size is 102: a, b and n0 to n99.
TEST(ReadJsonTest, DoubledKeyKeepsItsFirstPlaceAndItsLastValue) {
  std::string text = "{\"a\":1,\"b\":2,\"a\":3";
  for (int i = 0; i < 100; ++i) text += ",\"n" + std::to_string(i) + "\":" + std::to_string(i);
  text += ",\"n5\":{\"x\":1,\"x\":[true]},\"b\":null}";
  const Value v = read_json(text);
  EXPECT_EQ(v, Value::parse(text));
  EXPECT_EQ(v.size(), 102u);
  EXPECT_EQ(v.begin().key(), "a");
  EXPECT_EQ(v["a"], 3);
  EXPECT_EQ(std::next(v.begin()).key(), "b");
  EXPECT_TRUE(v["b"].is_null());
  EXPECT_EQ(to_json_text(v["n5"]), "{\"x\":[true]}");
}

// The expected message is taken from nlohmann's reader at run time; only the offsets are written
// out. They count bytes from zero: in the third case the newline is byte 8 and the x byte 15. Text
// that ends too early is reported at its length.
TEST(ReadJsonTest, SyntaxErrorsCarryTheReadersMessageAndTheirOffset) {
  struct Case {
    std::string text;
    std::size_t offset;
  };
  const std::vector<Case> cases = {
      {"", 0}, {"\n", 1}, {"{\"a\": 1,\n \"b\": x}", 15}, {"{\"a\":1}{", 7}, {"[1,]", 3}, {"\"\x01\"", 1},
  };
  for (const auto& c : cases) {
    std::string expected;
    try {
      const Value parsed = Value::parse(c.text);
      ADD_FAILURE() << "nlohmann accepted " << c.text << ": " << to_json_text(parsed);
    } catch (const Value::parse_error& e) {
      expected = e.what();
    }
    try {
      const Value parsed = read_json(c.text);
      ADD_FAILURE() << "no error for " << c.text << ": " << to_json_text(parsed);
    } catch (const JsonSyntaxError& e) {
      EXPECT_EQ(e.what(), expected);
      EXPECT_EQ(e.offset(), c.offset) << c.text;
      // Puts the fixed prefix before what follows the first "line ", so the test also fails if the
      // library's own prefix changes.
      EXPECT_EQ("[json.exception.parse_error.101] parse error at line " + expected.substr(expected.find("line ") + 5),
                e.what());
      EXPECT_TRUE(expected.ends_with(": " + e.reason())) << e.reason();
    }
  }
}

TEST(ReadJsonTest, NulByteIsAnErrorWhereItStands) {
  using namespace std::string_literals;
  const std::string nul_reason =
      "syntax error - unexpected NUL byte; JSON text holds none (a string writes it as \\u0000)";
  struct Case {
    std::string text;
    std::size_t offset;
    std::string reason;
  };
  // The s suffix keeps the bytes after a NUL, where a plain literal would be cut off on becoming a
  // std::string. In the last case the x at byte 1 is reported, not the NUL at byte 3.
  const std::vector<Case> cases = {
      {"{\"a\":1}\0garbage"s, 7, nul_reason},   // the reader would stop at the NUL and accept
      {"\0"s, 0, nul_reason},
      {"{\"a\":\n\0}"s, 6, nul_reason},         // line 2, column 1
      {"[\"a\0b\"]"s, 3, nul_reason},           // inside a text
      {"[x,\0]"s, 1, "syntax error while parsing value - invalid literal; last read: '[x'"},  // an earlier fault
  };
  for (const auto& c : cases) {
    try {
      const Value parsed = read_json(c.text);
      ADD_FAILURE() << "no error: " << to_json_text(parsed);
    } catch (const JsonSyntaxError& e) {
      EXPECT_EQ(e.offset(), c.offset);
      EXPECT_EQ(e.reason(), c.reason);
    }
  }
  EXPECT_THAT(
      [] { read_json("{\"a\":\n\0}"s); },
      RaisesError(ErrorKind::kJson, "[json.exception.parse_error.101] parse error at line 2, column 1: " + nul_reason));
  EXPECT_THAT(
      [] { from_json_text("1\0"s); },
      RaisesError(ErrorKind::kJson, "[json.exception.parse_error.101] parse error at line 1, column 2: " + nul_reason));
}

TEST(ReadJsonTest, NestingIsBoundedAsBefore) {
  // The deepest text accepted has kMaxJsonDepth + 1 lists, one inside the other; one more is
  // refused.
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_EQ(read_json(nested(kMaxJsonDepth + 1)), Value::parse(nested(kMaxJsonDepth + 1)));
  EXPECT_THAT([&] { read_json(nested(kMaxJsonDepth + 2)); },
              RaisesError(ErrorKind::kJson, "JSON nested deeper than 512 levels"));
  EXPECT_THAT([&] { read_json("{\"a\":" + nested(kMaxJsonDepth + 2) + "}"); },
              RaisesError(ErrorKind::kJson, "JSON nested deeper than 512 levels"));
  // Well-formed JSON, but too large for a double: the library's out_of_range error must also
  // arrive as kJson.
  EXPECT_THAT([] { read_json("[1e999]"); },
              RaisesError(ErrorKind::kJson, "[json.exception.out_of_range.406] number overflow parsing '1e999'"));
}

}  // namespace
}  // namespace orbisk
