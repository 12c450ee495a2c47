// Tests of the settings file: reading, the settings record, the hand-over
// of the file, the whole-number normalisation and the style resolution.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "orbisk/error.h"
#include "settings/hand_over.h"
#include "settings/resolution.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/fake_host.h"
#include "support/expect_error.h"
#include "support/portable.h"

namespace drovik {
namespace {

namespace fs = std::filesystem;
using orbisk::ErrorKind;
using orbisk::Value;

using test::RaisesError;
using ::testing::AllOf;
using ::testing::Lt;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Binary mode keeps line ends and single bytes exactly as given, which the column checks and the
// code page test depend on. Truncation lets a test write the same path again and again, and the
// stream closes on return, so the next read sees the whole text.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Reads in binary so that a comparison is byte for byte. A file that cannot be opened gives an
// empty text too, so only an expected text that is not empty also proves that the file is there.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh temporary folder, removed at the end of the test.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::make_temp_dir("drovik_settings_");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// ---- read_data_from_file ----

using ReadDataTest = TempDir;

TEST_F(ReadDataTest, EmptyFileIsNoValue) {
  // Zero bytes mean "no settings" and are no parse error, whereas a lone newline or two spaces
  // are, as the invalid JSON cases below expect. The hand-over leaves a consumed file in just this
  // state.
  write_file(dir_ / "f.txt", "");
  EXPECT_TRUE(read_data_from_file((dir_ / "f.txt").string()).is_null());
}

TEST_F(ReadDataTest, ParsesAnyJsonKind) {
  // Each pair is the file's text and its compact form. Comparing serialised text instead of values
  // also pins the order of the keys: "b" must stay ahead of "a".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"5", "5"},
      {" [1, 2.5, \"x\"]\n", "[1,2.5,\"x\"]"},
      {"null", "null"},
      {"{\"b\": 1, \"a\": {\"c\": true}}", "{\"b\":1,\"a\":{\"c\":true}}"},
  };
  for (const auto& [text, parsed] : cases) {
    write_file(dir_ / "f.txt", text);
    EXPECT_EQ(orbisk::to_json_text(read_data_from_file((dir_ / "f.txt").string())), parsed) << text;
  }
}

TEST_F(ReadDataTest, MissingFileIsFileErrorNamingThePath) {
  std::string path = (dir_ / "form_data.txt").string();
  EXPECT_THAT([&] { read_data_from_file(path); },
              RaisesError(ErrorKind::kFile, "No such file or directory: '" + path + "'"));
}

TEST_F(ReadDataTest, InvalidJsonGivesFileLineColumnAndCaret) {
  std::string path = (dir_ / "f.txt").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\n", ":2:1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
             "literal\n\n^"},
      {"  ", ":1:3: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
             "literal\n  \n  ^"},
      {"{\"a\": 1,\n \"b\": x}\n", ":2:7: syntax error while parsing value - invalid literal; last read: "
                                   "'\"b\": x'\n \"b\": x}\n      ^"},
      {"{\"a\":1}{", ":1:8: syntax error while parsing value - unexpected '{'; expected end of input\n"
                     "{\"a\":1}{\n       ^"},
  };
  for (const auto& [text, message] : cases) {
    write_file(path, text);
    EXPECT_THAT([&] { read_data_from_file(path); }, RaisesError(ErrorKind::kJson, path + message));
  }
}

// A message whose second line is an excerpt that starts with "..." and
// whose third and last line puts a caret under `under`.
MATCHER_P(ShowsAnExcerptWithTheCaretUnder, under,
          "shows an excerpt that starts with \"...\" with the caret under '" + std::string(1, under) + "'") {
  // When a newline is missing, find() gives npos, and adding 1 wraps it to 0, which the next line
  // tests for. The caret's offset in the last line is then added to the start of the excerpt: in
  // "e\n...x\n   ^" the excerpt starts at 2 and the caret has offset 3, so index 5 is checked, the
  // x.
  const std::size_t shown = arg.find('\n') + 1, caret_line = arg.find('\n', shown) + 1;
  // The test of shown comes first because back() on an empty message would be undefined.
  if (shown == 0 || caret_line == 0 || arg.back() != '^') return false;
  const std::size_t caret_at = shown + (arg.size() - 1 - caret_line);
  // The bound against caret_line keeps the looked-up character within the excerpt, so a caret that
  // stands beyond the end of its line fails the match.
  return arg.compare(shown, 3, "...") == 0 && caret_at < caret_line && arg[caret_at] == under;
}

TEST_F(ReadDataTest, LongLineIsShownAsAWindowAroundTheColumn) {
  // A whole file on one line, broken near its end: the message shows the
  // part of the line around the fault, not megabytes of it.
  const std::string path = (dir_ / "f.txt").string();
  std::string text = "{";
  for (int i = 0; i < 100000; ++i) text += "\"key_" + std::to_string(i) + "\": \"value\", ";
  // The length before the x is appended is the x's index counted from 0. The message counts
  // columns from 1, hence fault + 1 below.
  const std::size_t fault = text.size();
  text += "x, \"last\": \"value\"}";
  write_file(path, text);
  // The limit of 400 characters covers the whole message, path included, while the line itself
  // runs to about two million.
  EXPECT_THAT([&] { read_data_from_file(path); },
              RaisesError(ErrorKind::kJson, AllOf(StartsWith(path + ":1:" + std::to_string(fault + 1) + ": "),
                                                  SizeIs(Lt(400u)), ShowsAnExcerptWithTheCaretUnder('x'))));
}

TEST_F(ReadDataTest, WholeContentIsParsedEvenAfterANulByte) {
  const std::string path = (dir_ / "f.txt").string();
  // The explicit length of 17 is 8 for the object, 1 for the NUL, 7 for the word and 1 for the
  // newline. Without it the string would end at the NUL, and the file would hold nothing but a
  // valid object.
  write_file(path, std::string("{\"a\": 1}\0garbage\n", 17));
  // The NUL is the ninth character, right after the closing brace. The excerpt shows it as a
  // space, so the text after it keeps its columns and the caret lines up.
  EXPECT_THAT(
      [&] { read_data_from_file(path); },
      RaisesError(ErrorKind::kJson,
                  path + ":1:9: syntax error - unexpected NUL byte; JSON text holds none (a string writes it as "
                         "\\u0000)\n{\"a\": 1} garbage\n        ^"));
}

TEST_F(ReadDataTest, DoubledKeyKeepsItsFirstPlaceAndItsLastValue) {
  const std::string path = (dir_ / "f.txt").string();
  std::string text = "{\"drovik_number_1\": \"5\"";
  for (int i = 0; i < 1000; ++i) text += ", \"other_" + std::to_string(i) + "\": " + std::to_string(i);
  // Both repeated keys come after 1001 distinct ones, so the size must stay 1001. The key other_3
  // sits at index 4, behind drovik_number_1 and other_0 to other_2, and must keep that place
  // although its value becomes null.
  write_file(path, text + ", \"drovik_number_1\": \"7\", \"other_3\": null}");
  const Value data = read_data_from_file(path);
  ASSERT_EQ(data.size(), 1001u);
  EXPECT_EQ(data.begin().key(), "drovik_number_1");
  EXPECT_EQ(data["drovik_number_1"], "7");
  EXPECT_EQ(std::next(data.begin(), 4).key(), "other_3");
  EXPECT_TRUE(data["other_3"].is_null());
  // Index 3 is drovik_number_1, after the style and the two dozens, so the later "7" also reaches
  // the record.
  EXPECT_EQ(process_data(data)[3], "7");
}

#ifndef _WIN32
// A FIFO would block the open until a writer came, a device would never end.
TEST_F(ReadDataTest, FileThatIsNotRegularIsAFileErrorWithoutBlocking) {
  const fs::path fifo = dir_ / "form_data.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read runs on a thread of its own so that a blocked open shows up as a timeout here instead
  // of stopping the whole test program.
  auto read = std::async(std::launch::async, [&] {
    EXPECT_THAT([&] { read_data_from_file(fifo.string()); },
                RaisesError(ErrorKind::kFile, "Not a regular file but a FIFO: '" + fifo.string() + "'"));
  });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // The future of std::async waits for its thread when destroyed, so returning with the reader
    // still blocked would hang. Opening the write end releases its open, and closing it at the end
    // of this block gives it the end of the file.
    std::ofstream unblock(fifo);  // lets the reader go, so that the test can end
    FAIL() << "reading a FIFO blocked";
  }
  read.get();
  EXPECT_THAT([] { read_data_from_file("/dev/zero"); },
              RaisesError(ErrorKind::kFile, "Not a regular file but a character device: '/dev/zero'"));
  EXPECT_THAT([&] { read_data_from_file(dir_.string()); },
              RaisesError(ErrorKind::kFile, "Not a regular file but a directory: '" + dir_.string() + "'"));
}
#else
TEST(PosixOnly, SettingsFileThatIsAFifo) {
  GTEST_SKIP() << "a settings file that is a FIFO or a device: Windows has none in its file system";
}
#endif

#ifdef _WIN32
// Other programs write their keys in the system's ANSI code page.
TEST_F(ReadDataTest, FileIsReadInTheAnsiCodePage) {
  // The bytes written below have their expected meaning only in code page 1252, so the test has
  // nothing to check under another one.
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << ::GetACP() << ", not 1252";
  const std::string path = (dir_ / "f.txt").string();
  // In code page 1252 the byte E9 is an accented e and 80 is the euro sign. The expected value
  // spells the same characters in UTF-8, as C3 A9 and E2 82 AC, so both the key and the value must
  // have been converted.
  write_file(path, "{\"caf\xE9\": \"\x80 5\",\r\n \"drovik_number_1\": \"5\"}\r\n");
  const Value data = read_data_from_file(path);
  EXPECT_EQ(data, Value::parse("{\"caf\xC3\xA9\": \"\xE2\x82\xAC 5\", \"drovik_number_1\": \"5\"}"));
}
#endif

TEST_F(ReadDataTest, PathMustBeAText) {
  // A number is accepted at compile time, so the kind of the argument has to be checked at run
  // time.
  EXPECT_THAT([] { read_data_from_file(5); }, RaisesError(ErrorKind::kType, "file_path must be a text, not number 5"));
}

// ---- process_data ----

TEST(ProcessDataTest, KeysInRecordOrder) {
  // These positions are the contract between the steps: the record of process_data uses the same
  // ones, and later steps address fields by index. Number i sits at 2 + i, so the 24 numbers fill
  // 3 to 26 and the record has 27 fields.
  const auto& keys = settings_keys();
  EXPECT_STREQ(keys[0], "option_menu_drovik_style");
  EXPECT_STREQ(keys[1], "drovik_first_dozen_bet");
  EXPECT_STREQ(keys[2], "drovik_second_dozen_bet");
  for (int i = 1; i <= 24; ++i) EXPECT_EQ(keys[2 + i], "drovik_number_" + std::to_string(i));
}

TEST(ProcessDataTest, EmptyObjectGivesTwentySevenNoValues) {
  Value record = process_data(Value::object());
  ASSERT_EQ(record.size(), kSettingsFieldCount);
  for (const auto& v : record) EXPECT_TRUE(v.is_null());
}

TEST(ProcessDataTest, TakesValuesUnchangedAndIgnoresOtherKeys) {
  // The keys are given out of record order, so each value's place must come from its key and not
  // from its position in the input.
  Value data = {{"other", 1},
                {"drovik_number_24", " 7"},
                {"drovik_first_dozen_bet", "12"},
                {"option_menu_drovik_style", "Drovik Custom"},
                {"drovik_number_1", 3.5},
                {"drovik_second_dozen_bet", false}};
  Value record = process_data(data);
  ASSERT_EQ(record.size(), kSettingsFieldCount);
  EXPECT_EQ(record[0], "Drovik Custom");
  EXPECT_EQ(record[1], "12");
  EXPECT_EQ(record[2], false);
  EXPECT_EQ(orbisk::to_json_text(record[3]), "3.5");
  EXPECT_EQ(record[26], " 7");
  // An absent key becomes null rather than an empty text, and it still takes its place in the
  // record.
  for (std::size_t i = 4; i < 26; ++i) EXPECT_TRUE(record[i].is_null()) << i;
}

TEST(ProcessDataTest, NonObjectIsTypeError) {
  EXPECT_THAT([] { process_data(Value::array({1})); },
              RaisesError(ErrorKind::kType, "the settings must be a JSON object, not array [1]"));
  EXPECT_THAT([] { process_data(5); },
              RaisesError(ErrorKind::kType, "the settings must be a JSON object, not number 5"));
  EXPECT_THAT([] { process_data(Value()); },
              RaisesError(ErrorKind::kType, "the settings must be a JSON object, not null"));
}

// ---- normalisation ----

TEST(NormaliseFieldTest, BlanksAndWholeNumbers) {
  // The result -1 stands for a blank. Numeric zero, false, null, "" and a single space are blank,
  // but the text "0" is a real 0. A fraction is cut toward zero, so 0.5 gives 0 and is not blank,
  // and an entered -1 cannot be told from a blank afterwards.
  const std::vector<std::pair<Value, std::int64_t>> cases = {
      {0, -1},        {0.0, -1},       {-0.0, -1},     {false, -1},   {"", -1},   {" ", -1},
      {Value(), -1},  {"0", 0},        {"7", 7},       {" 12 ", 12},  {"\t-3\n", -3},
      {"+4", 4},      {"007", 7},      {12.9, 12},     {-12.9, -12},  {0.5, 0},   {true, 1},
      {36, 36},       {-1, -1},        {"-1", -1},     {"9223372036854775807", INT64_MAX},
  };
  for (const auto& [value, whole] : cases) {
    Value n = normalise_field(value, "drovik_number_1");
    EXPECT_TRUE(n.is_number_integer()) << orbisk::describe(value);
    EXPECT_EQ(n.get<std::int64_t>(), whole) << orbisk::describe(value);
  }
}

TEST(NormaliseFieldTest, TextsThatAreNotWholeNumbersAreInvalidValues) {
  // Space around a number is accepted, as " 12 " above shows, but not inside it or after a sign.
  // Two spaces are an error although one space is a blank.
  for (const char* text : {"  ", "abc", "1.5", "1 2", "- 5", "+", "-", "12a", "1_000", "0x10"}) {
    EXPECT_THAT([&] { normalise_field(text, "drovik_number_2"); },
                RaisesError(ErrorKind::kInvalidValue,
                            "drovik_number_2 holds " + orbisk::describe(text) + ", which is not a whole number"));
  }
}

TEST(NormaliseFieldTest, NumbersBeyondSixtyFourBitsAreInvalidValues) {
  // The values exceed the largest signed 64-bit number, about 9.22e18, as a text, a real and an
  // unsigned integer. The last is 2^64 - 1, which an unchecked conversion would turn into -1, the
  // mark of a blank.
  for (const Value& v : {Value("99999999999999999999"), Value(1e19), Value(18446744073709551615u)}) {
    EXPECT_THAT([&] { normalise_field(v, "drovik_first_dozen_bet"); },
                RaisesError(ErrorKind::kInvalidValue, "drovik_first_dozen_bet holds " + orbisk::describe(v) +
                                                          ", which does not fit a 64-bit whole number"));
  }
}

TEST(NormaliseFieldTest, ListsAndObjectsAreTypeErrors) {
  EXPECT_THAT([] { normalise_field(Value::array({1}), "drovik_number_3"); },
              RaisesError(ErrorKind::kType, "drovik_number_3 must be a text, a number or true/false, not array [1]"));
  EXPECT_THAT([] { normalise_field(Value::object(), "drovik_number_3"); },
              RaisesError(ErrorKind::kType, "drovik_number_3 must be a text, a number or true/false, not object {}"));
}

TEST(NormaliseSettingsTest, EmptySettingsBecomeBlanksAndStyleStaysNoValue) {
  Value normalised = normalise_settings(process_data(Value::object()));
  ASSERT_EQ(normalised.size(), kSettingsFieldCount);
  EXPECT_TRUE(normalised[0].is_null());
  // The loop starts at 1 because index 0 is the style, which keeps its null instead of becoming
  // -1.
  for (std::size_t i = 1; i < kSettingsFieldCount; ++i) EXPECT_EQ(normalised[i], -1) << i;
}

TEST(NormaliseSettingsTest, StyleIsNotConverted) {
  // The same text in a number field would become 12; the style must keep its spaces, since it is
  // later compared as a text.
  Value normalised = normalise_settings(process_data({{"option_menu_drovik_style", " 12 "}}));
  EXPECT_EQ(normalised[0], " 12 ");
}

TEST(NormaliseSettingsTest, FieldErrorComesBeforeTheStyleIsLookedAt) {
  // Both the style and the last number are wrong. The style raises nothing at this stage, as
  // resolve_style judges it later, and the error about number 24 shows that the fields are
  // converted through to the end.
  Value record = process_data({{"option_menu_drovik_style", "no such style"}, {"drovik_number_24", "x"}});
  EXPECT_THAT([&] { normalise_settings(record); },
              RaisesError(ErrorKind::kInvalidValue, "drovik_number_24 holds \"x\", which is not a whole number"));
}

// ---- style resolution ----

Value resolve(const Value& data, test::FakeHost& host) {
  // The order matters: resolve_style expects fields already turned into whole numbers, with -1 for
  // blanks. Its answer is a list of the style, the first dozen, the second dozen and the winning
  // numbers.
  return resolve_style(normalise_settings(process_data(data)), host);
}

TEST(ResolveStyleTest, KexStyleUsesItsOwnDozensAndNumbers) {
  test::FakeHost host;
  Value resolved = resolve({{"option_menu_drovik_style", "Drovik KEX Style"},
                            {"drovik_first_dozen_bet", "2"},
                            {"drovik_second_dozen_bet", "3"},
                            {"drovik_number_1", "17"}},
                           host);
  // The dozens 2 and 3 and the number 17 from the settings are all ignored. The fixed list holds 0
  // and every number of the first and third dozens except 10, 24 in all, and the comparison as
  // text pins its order too.
  EXPECT_EQ(orbisk::to_json_text(resolved),
            "[\"Drovik KEX Style\",1,3,[0,1,2,34,3,35,36,26,32,12,28,4,7,25,29,6,9,27,31,11,33,30,5,8]]");
}

TEST(ResolveStyleTest, CustomStyleKeepsNonBlankNumbersInOrder) {
  test::FakeHost host;
  Value data = {{"option_menu_drovik_style", "Drovik Custom"},
                {"drovik_first_dozen_bet", "1"},
                {"drovik_second_dozen_bet", 2},
                {"drovik_number_1", "5"},
                {"drovik_number_2", " "},
                {"drovik_number_3", "17"},
                {"drovik_number_4", ""},
                {"drovik_number_6", 0},
                {"drovik_number_24", "0"}};
  // Numbers 2 and 4 are blank texts, 5 is absent and 6 is a numeric 0, so all four drop out.
  // Number 24 is the text "0" and stays as a real zero at the end.
  EXPECT_EQ(orbisk::to_json_text(resolve(data, host)), "[\"Drovik Custom\",1,2,[5,17,0]]");
}

TEST(ResolveStyleTest, CustomStyleChecksNothingElse) {
  test::FakeHost host;
  Value data = {{"option_menu_drovik_style", "Drovik Custom"},
                {"drovik_number_1", "40"},
                {"drovik_number_2", "40"}};
  // The number 40, which is on no wheel, and its repetition both pass through, and the dozens that
  // were not given stay at -1.
  EXPECT_EQ(orbisk::to_json_text(resolve(data, host)), "[\"Drovik Custom\",-1,-1,[40,40]]");
}

TEST(ResolveStyleTest, RandomStyleDrawsTwoDozensAndTheirNumbers) {
  std::set<std::pair<int, int>> pairs_seen;
  for (int seed = 0; seed < 60; ++seed) {
    test::FakeHost host;
    host.rng.seed(seed);
    // The first dozen in the settings must not bind the draw; the count of pairs after the loop
    // would fall short of six if it did.
    Value resolved = resolve({{"option_menu_drovik_style", "Drovik Random"}, {"drovik_first_dozen_bet", 1}},
                             host);
    int first = resolved[1].get<int>(), second = resolved[2].get<int>();
    ASSERT_NE(first, second);
    ASSERT_TRUE(first >= 1 && first <= 3 && second >= 1 && second <= 3);
    pairs_seen.insert({first, second});
    // Multisets ignore the order of the drawn numbers but still catch a number that is missing or
    // doubled. Dozen d runs from 12 * (d - 1) + 1 to 12 * d, so dozen 2 is 13 to 24.
    std::multiset<int> got, want;
    for (const auto& n : resolved[3]) got.insert(n.get<int>());
    for (int d : {first, second})
      for (int n = 12 * (d - 1) + 1; n <= 12 * d; ++n) want.insert(n);
    EXPECT_EQ(got, want);
  }
  // Three choices for the first dozen times two for a different second one make six ordered pairs.
  EXPECT_EQ(pairs_seen.size(), 6u);  // every ordered pair turns up
}

TEST(ResolveStyleTest, AnyOtherStyleLeavesWinningNumbersUnset) {
  // The names match exactly: other letter case or a trailing space is enough to miss. The null
  // entry stands for a settings object without the key, which is why it is not stored below.
  for (const Value& style : {Value("drovik kex style"), Value(""), Value(), Value(1), Value("Drovik Custom ")}) {
    test::FakeHost host;
    Value data = Value::object();
    if (!style.is_null()) data["option_menu_drovik_style"] = style;
    EXPECT_THAT([&] { resolve(data, host); },
                RaisesError(ErrorKind::kUnsetValue,
                            "winning_numbers has no value: the style " + orbisk::describe(style) +
                                " is none of \"Drovik KEX Style\", \"Drovik Random\" and \"Drovik Custom\""));
  }
}

// ---- the settings hand-over ----

// Points APPDATA at a fresh temporary folder and restores it afterwards.
class HandOverTest : public TempDir {
 protected:
  void SetUp() override {
    // The base class must run first, because the paths below are built on the folder it makes.
    TempDir::SetUp();
    // The value is copied into a string because the pointer from getenv may no longer hold once
    // the variable is changed. A variable that was unset leaves the optional empty, which differs
    // from one set to an empty text.
    if (const char* old = std::getenv("APPDATA")) old_appdata_ = old;
    test::set_env("APPDATA", dir_.string().c_str());
    folder_ = dir_ / "Quillfen_Roulette";
    file_ = folder_ / "form_data.txt";
  }
  void TearDown() override {
    // A variable that did not exist before is removed again rather than set to "", so later tests
    // find the environment as it was.
    if (old_appdata_) {
      test::set_env("APPDATA", old_appdata_->c_str());
    } else {
      test::unset_env("APPDATA");
    }
    TempDir::TearDown();
  }
  void write_settings(const std::string& text) {
    // SetUp only computes the folder's path. Creating it here leaves the tests of a missing or
    // blocked folder free to start without one.
    fs::create_directories(folder_);
    write_file(file_, text);
  }

  std::optional<std::string> old_appdata_;
  fs::path folder_, file_;
};

const char* const kCustomSettings =
    "{\"option_menu_drovik_style\": \"Drovik Custom\", \"drovik_first_dozen_bet\": \"1\", "
    "\"drovik_second_dozen_bet\": \"2\", \"drovik_number_1\": \"5\", \"drovik_number_2\": \"17\"}";

TEST_F(HandOverTest, PathsComeFromAppdata) {
  SettingsPaths paths = settings_paths();
  EXPECT_EQ(paths.user_data_path, folder_);
  EXPECT_EQ(paths.file_path, file_);
}

TEST_F(HandOverTest, UnsetAppdataIsFileErrorBeforeAnythingIsCreated) {
  for (bool empty : {false, true}) {
    if (empty) {
      test::set_env("APPDATA", "");
    } else {
      test::unset_env("APPDATA");
    }
    EXPECT_THAT([] { hand_over_settings(); },
                RaisesError(ErrorKind::kFile,
                            "the environment variable APPDATA is not set: it names the folder that holds the "
                            "settings folder Quillfen_Roulette"));
    // With an empty APPDATA, joining the paths would give a relative one, so a stray folder would
    // turn up in the working directory.
    EXPECT_FALSE(fs::exists("Quillfen_Roulette"));
  }
}

TEST_F(HandOverTest, SettingsFoundAreConsumed) {
  write_settings(kCustomSettings);
  // The callback runs between reads while the hand-over waits for settings, so a call here means
  // that the first read did not count.
  Value data = hand_over_settings([](int) { FAIL() << "waited although settings were there"; });
  EXPECT_EQ(data["drovik_number_2"], "17");
  // Consuming settings empties the file but does not delete it. A missing file is an error, while
  // an empty one makes the next hand-over wait.
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(fs::file_size(file_), 0u);
}

TEST_F(HandOverTest, MissingParentsAreCreatedAndMissingFileFails) {
  fs::path appdata = dir_ / "a" / "b";
  test::set_env("APPDATA", appdata.string().c_str());
  fs::path file = appdata / "Quillfen_Roulette" / "form_data.txt";
  EXPECT_THAT([] { hand_over_settings(); },
              RaisesError(ErrorKind::kFile, "No such file or directory: '" + file.string() + "'"));
  // The settings folder and its parents are created before the read fails, but the file itself is
  // not: a missing file ends the call instead of starting a wait.
  EXPECT_TRUE(fs::is_directory(appdata / "Quillfen_Roulette"));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(HandOverTest, FolderThatCannotBeCreatedIsFileError) {
  // A regular file takes the folder's own path, so the folder cannot be created there.
  write_file(folder_, "a file where the folder should be");
  EXPECT_THAT([] { hand_over_settings(); },
              RaisesError(ErrorKind::kFile, "Not a directory: '" + folder_.string() + "'"));
}

TEST_F(HandOverTest, EmptyFileWaitsUntilAnotherThreadWritesSettings) {
  write_settings("");
  // Two promises fix the order without any sleeping: the writer starts once the reader has surely
  // waited, and the reader goes on once the file is in place.
  std::promise<void> reader_waiting, written;
  std::thread writer([&] {
    reader_waiting.get_future().wait();
    // Written whole and then renamed into place, as a form would save it.
    write_file(dir_ / "form_data.tmp", kCustomSettings);
    // The rename puts the finished file in place in one step, so a read cannot meet half of the
    // text.
    fs::rename(dir_ / "form_data.tmp", file_);
    written.set_value();
  });
  std::vector<int> reads;
  std::future<void> written_future = written.get_future();
  Value data = hand_over_settings([&](int n) {
    reads.push_back(n);
    // The third call releases the writer and then blocks until the rename is done, so the next
    // read must find the settings and no fourth call follows. A promise can be set only once,
    // hence the test for exactly 3.
    if (n == 3) {
      reader_waiting.set_value();
      written_future.wait();
    }
  });
  // The writer uses both promises by reference, so it must have finished before they go out of
  // scope.
  writer.join();
  EXPECT_EQ(reads, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(data["option_menu_drovik_style"], "Drovik Custom");
  EXPECT_EQ(read_file(file_), kCustomSettings);  // read during the wait: left in place
}

TEST_F(HandOverTest, NullDocumentCountsAsNoSettings) {
  write_settings("null");
  std::vector<int> reads;
  Value data = hand_over_settings([&](int n) {
    reads.push_back(n);
    // The first call writes null again and the wait must continue; the second writes an object,
    // which ends it. That gives exactly the calls 1 and 2.
    write_file(file_, n == 1 ? "null" : "{\"x\": 1}");
  });
  EXPECT_EQ(reads, (std::vector<int>{1, 2}));
  EXPECT_EQ(data, Value({{"x", 1}}));
}

TEST_F(HandOverTest, SecondHandOverAfterConsumedSettingsWaits) {
  write_settings(kCustomSettings);
  // This call empties the file, so the second hand-over starts from zero bytes and has to wait
  // until its callback writes something new.
  hand_over_settings();
  int waited = 0;
  Value data = hand_over_settings([&](int) {
    ++waited;
    write_file(file_, "{\"y\": 2}");
  });
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(data, Value({{"y", 2}}));
}

TEST_F(HandOverTest, InvalidJsonOnFirstReadLeavesTheFileAsItWas) {
  write_settings("{\"a\": ");
  // Emptying must come after successful parsing: were it done first, the broken text would be lost
  // to whoever has to mend it.
  EXPECT_THAT([] { hand_over_settings(); }, RaisesError(ErrorKind::kJson));
  EXPECT_EQ(read_file(file_), "{\"a\": ");
}

TEST_F(HandOverTest, InvalidJsonWhileWaitingStaysInTheFile) {
  write_settings("");
  // A parse error during the wait ends the call at once; it is not taken for a file still being
  // written. The input ends after one brace, hence column 2.
  EXPECT_THAT([&] { hand_over_settings([&](int) { write_file(file_, "{"); }); },
              RaisesError(ErrorKind::kJson,
                          file_.string() + ":1:2: syntax error while parsing object key - unexpected end of input; "
                                           "expected string literal\n{\n ^"));
  EXPECT_EQ(read_file(file_), "{");
}

TEST_F(HandOverTest, SettingsFromFileResolveTheStyle) {
  write_settings(kCustomSettings);
  test::FakeHost host;
  // The whole chain runs here, from the file to the resolved list. The blank numbers 3 to 24 drop
  // out, and as the settings were there on the first read, the file ends up empty.
  EXPECT_EQ(orbisk::to_json_text(settings_from_file(host)), "[\"Drovik Custom\",1,2,[5,17]]");
  EXPECT_EQ(fs::file_size(file_), 0u);
  EXPECT_TRUE(host.calls.empty());  // no host operation before the settings are resolved
}

TEST_F(HandOverTest, NonObjectDocumentFailsInProcessData) {
  // The hand-over takes any document that is not null as settings, so the array gets through it
  // and is refused only when the record is built.
  write_settings("[1, 2]");
  test::FakeHost host;
  EXPECT_THAT([&] { settings_from_file(host); },
              RaisesError(ErrorKind::kType, "the settings must be a JSON object, not array [1,2]"));
}

TEST_F(TempDir, DeeplyNestedSettingsAreAJsonError) {
  const fs::path file = dir_ / "form_data.txt";
  // The brackets balance, so this is well-formed JSON and is refused for its depth alone. The
  // message names the file but, unlike the syntax errors, gives no line, column or excerpt.
  write_file(file, std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_THAT([&] { read_data_from_file(file.string()); },
              RaisesError(ErrorKind::kJson, file.string() + ": JSON nested deeper than 512 levels"));
}

}  // namespace
}  // namespace drovik
