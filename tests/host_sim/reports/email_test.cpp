// The run summary e-mail of orbisk-sim's outbox: what it tells the player,
// and that it stays a sound RFC 5322 message whatever values reach it.
#include "reports/email.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orbisk/error.h"
#include "support/expect_error.h"

namespace orbisk_sim {
namespace {

using drovik::test::RaisesError;
using orbisk::Value;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::StartsWith;

// Checks summary_email by building messages from one array of eleven good values and reading the
// text that comes back. The tests copy that array, swap single entries by position (0 casino, 2
// recipient, 3 outcome, 7 final balance, 10 strategy) and pass the sender, date and id separately.
// Most then go through the small parsers below: split cuts header from body, lines_of cuts at
// CRLF, header undoes folding. The base64 and quoted-printable decoders are local too, so an
// encoding error in the message cannot be cancelled out by a matching error in decoding.
Value summary_values() {
  return Value::array({"Demo", "Table 1", "player@example.org", "Won", "USD", 1, 100, 230, 100, "0:01:00", "KEX Drovik"});
}

// The figures fit summary_values: 100 at the start plus a goal of 100 makes 200, which the final
// 230 passes. The reason starts in lower case and has no full stop; the message is expected to add
// both.
RunSummary known_run() {
  RunSummary s;
  s.reason = "it reached the goal: the balance 230 is at least 200 (100 plus the goal of 100)";
  s.max_loss = 1000;
  s.spins = 3;
  return s;
}

// Cuts at CRLF alone, so a bare CR or LF stays inside its line and counts towards its length.
// "a\r\nb\r\n" gives "a" and "b". Text after the last CRLF is not returned but fails the check at
// the end.
std::vector<std::string> lines_of(const std::string& message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = message.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(message.substr(start, end - start));
  // start stands just past the last CRLF, so it equals the size only when nothing follows.
  EXPECT_EQ(start, message.size()) << "the message ends with CRLF";
  return lines;
}

// The header lines (up to the blank line), and the body after it.
std::pair<std::vector<std::string>, std::string> split(const std::string& message) {
  // The first blank line ends the header; the body has blank lines of its own, which stay in it.
  std::size_t blank = message.find("\r\n\r\n");
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_NE(blank, std::string::npos);
  // Two of the four characters stay with the header part, so that its last line still ends with
  // CRLF as lines_of demands.
  return {lines_of(message.substr(0, blank + 2)), message.substr(blank + 4)};
}

// A header field's value with its folding undone (RFC 5322 unfolding).
std::string header(const std::string& message, const std::string& field) {
  std::vector<std::string> lines = split(message).first;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // rfind from position 0 can match only at the start of the line, so a field name inside
    // another field's value is not taken for the field.
    if (lines[i].rfind(field + ":", 0) != 0) continue;
    // The blank after the colon stays in the value, which is why callers compare with " 8bit" and
    // " quoted-printable".
    std::string value = lines[i].substr(field.size() + 1);
    while (i + 1 < lines.size() && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t')) value += lines[++i];
    return value;
  }
  // Marks the test as failed but lets it go on, with an empty value.
  ADD_FAILURE() << "no " << field;
  return "";
}

// Each digit brings six bits, and a byte leaves as soon as eight are waiting, so four digits give
// three bytes: "Q2Fm" gives "Caf". The input may hold base64 digits and padding only.
std::string base64_decoded(const std::string& in) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : in) {
    // Padding carries no data; the fewer than eight bits still waiting are fill and are dropped.
    if (c == '=') break;
    bits = (bits << 6) | static_cast<unsigned>(kDigits.find(c));
    // count changes twice here: it grows by six in the condition, then shrinks by eight to become
    // the shift. For "Q2" it goes 6, 12, 4, and 1078 >> 4 is 67, the letter C. The mask removes
    // bits that have already gone out.
    if ((count += 6) >= 8) out += static_cast<char>((bits >> (count -= 8)) & 0xff);
  }
  return out;
}

// An unfolded header value of RFC 2047 encoded words (B encoding, UTF-8),
// decoded; blanks between encoded words are not part of the text.
std::string decoded_words(const std::string& value) {
  std::string out;
  for (std::size_t at = 0; (at = value.find("=?UTF-8?B?", at)) != std::string::npos;) {
    // The opening "=?UTF-8?B?" is 10 characters long. Base64 has no question mark, so the next
    // "?=" is the end of this word.
    std::size_t end = value.find("?=", at + 10);
    EXPECT_NE(end, std::string::npos);
    // Each word is decoded alone, since each carries its own padding.
    out += base64_decoded(value.substr(at + 10, end - at - 10));
    at = end + 2;
  }
  return out;
}

// Undoes both uses of the equals sign: before CRLF it is a soft break and vanishes, before two hex
// digits it stands for one byte, so "=C3=A9" gives the two bytes of an accented e. Real line
// breaks are copied as they are.
std::string quoted_printable_decoded(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '=') {
      out += in[i];
    } else if (in.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;  // a soft line break
    } else {
      // stoi throws when no hex digit follows, which fails the test.
      out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

// Pins the whole message, header order and column widths included, so a change to any label or
// blank shows here. The derived figures are 230 - 100 = +130, 100 + 100 = 200 for the goal and 100
// - 1000 = -900 for the loss limit. Date and id are passed in, which keeps the text the same on
// every run.
TEST(Email, TellsThePlayerTheResultWhyItStoppedTheLimitsTheSpinsAndTheTime) {
  std::string m = summary_email(summary_values(), "support@drovik.example", "Fri, 07 Mar 2025 10:15:05 +0000",
                                "run-1@orbisk-sim.invalid", known_run());
  EXPECT_EQ(m,
            "From: support@drovik.example\r\n"
            "To: player@example.org\r\n"
            "Subject: KEX Drovik: Won at Demo, Table 1\r\n"
            "Date: Fri, 07 Mar 2025 10:15:05 +0000\r\n"
            "Message-ID: <run-1@orbisk-sim.invalid>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "Summary of a KEX Drovik run at Demo, Table 1\r\n"
            "\r\n"
            "Result:           Won, final balance 230 USD (+130 on the 100 it started with)\r\n"
            "Why it stopped:   It reached the goal: the balance 230 is at least 200 (100 plus the goal of 100).\r\n"
            "Base unit:        1 USD\r\n"
            "Goal:             100 (reached at a balance of 200)\r\n"
            "Loss limit:       1000 (no stake may take the balance below -900)\r\n"
            "Spins:            3\r\n"
            "Money:            The strategy's books as it saved them, not compared with the table's balance.\r\n"
            "Time played:      0:01:00\r\n"
            "\r\n"
            "Written to the outbox of orbisk-sim; nothing was sent over the network.\r\n");
}

// A goal that the run did not reach is not said to be reached, and each
// value is said once.
TEST(Email, ALostRunsGoalIsNotReachedAndEachValueIsSaidOnce) {
  Value values = summary_values();
  values[3] = "Lost";
  // 88.5 is below the 200 that the goal takes, in line with the outcome "Lost".
  values[7] = 88.5;
  std::string body = split(summary_email(values, "support@drovik.example", "d", "id")).second;
  EXPECT_NE(body.find("\r\nGoal:             100 (not reached: it takes a balance of 200)\r\n"), std::string::npos)
      << body;
  for (const char* label : {"Goal:", "Base unit:", "Result:", "Time played:"}) {
    const std::size_t first = body.find(label);
    EXPECT_NE(first, std::string::npos) << label;
    // Searching on from first + 1 finds a second occurrence, if there is one.
    EXPECT_EQ(body.find(label, first + 1), std::string::npos) << label << " twice in\n" << body;
  }
  EXPECT_EQ(body.find("Outcome:"), std::string::npos) << body;
}

// No RunSummary is passed here. The loss limit then keeps its line and says that it is not known,
// while the lines for the reason and the spins are left out altogether. The change is 88.5 - 100 =
// -11.5.
TEST(Email, WhatTheHostDoesNotKnowItSays) {
  Value values = summary_values();
  values[3] = "Lost";
  values[7] = 88.5;
  std::string body = split(summary_email(values, "support@drovik.example", "d", "id")).second;
  EXPECT_NE(body.find("\r\nResult:           Lost, final balance 88.5 USD (-11.5 on the 100 it started with)\r\n"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("\r\nLoss limit:       not known (not among the values the run hands to the host)\r\n"),
            std::string::npos);
  EXPECT_EQ(body.find("Why it stopped"), std::string::npos);
  EXPECT_EQ(body.find("Spins:"), std::string::npos);
}

// Each case spoils one value of an otherwise good set and expects the full error text. Line breaks
// get the wording about headers in the values that go into From, To or Subject: sender, recipient,
// casino, table, outcome and strategy. The currency stands only in the body, so its line feed is
// reported as a control byte.
TEST(Email, ValuesCannotAddAHeaderOrARecipientNorCarryControlBytes) {
  const std::string refused =
      " holds a line break (CR, LF, U+0085, U+2028 or U+2029); refused, so that it cannot add a header or a recipient";
  const std::string control = "; refused, a summary holds no control bytes";
  struct Case {
    int index;  // into the eleven values; -1 for the sender
    // A Value, not a string, so that a number and null can be tried as addresses too.
    Value value;
    std::string message;
  };
  const std::string long_local(243, 'a');  // 243 + "@example.org" = 255 characters
  // Some literals are cut in two, as in "\xA8" "1", because a hex escape would otherwise swallow
  // the digits or letters A to F that follow it. The text with a zero byte is given its length of
  // 5, or it would end at that byte.
  const Case cases[] = {
      {2, "player@example.org\r\nBcc: all@example.org",
       "send_email: the recipient \"player@example.org\\r\\nBcc: all@example.org\"" + refused},
      {-1, "support@drovik.example\nBcc: x@example.org",
       "send_email: the sender \"support@drovik.example\\nBcc: x@example.org\"" + refused},
      {0, "Demo\r\nX-Evil: 1", "send_email: the casino \"Demo\\r\\nX-Evil: 1\"" + refused},
      {1, "Table\n1", "send_email: the table \"Table\\n1\"" + refused},
      {3, "Won\r", "send_email: the outcome \"Won\\r\"" + refused},
      {0, "Demo\xC2\x85X-Evil: 1", "send_email: the casino \"Demo\xC2\x85X-Evil: 1\"" + refused},
      {1, "Table\xE2\x80\xA8" "1", "send_email: the table \"Table\xE2\x80\xA8" "1\"" + refused},
      {10, "KEX\xE2\x80\xA9" "Drovik", "send_email: the strategy \"KEX\xE2\x80\xA9" "Drovik\"" + refused},
      {10, "KEX\nDrovik", "send_email: the strategy \"KEX\\nDrovik\"" + refused},
      {2, "player@example.org, all@example.org",
       "send_email: the recipient \"player@example.org, all@example.org\" is not one e-mail address"},
      {2, "Player <player@example.org>",
       "send_email: the recipient \"Player <player@example.org>\" is not one e-mail address"},
      {2, "nobody", "send_email: the recipient \"nobody\" is not one e-mail address"},
      {2, 5, "send_email: the recipient must be a text, not number 5"},
      {-1, nullptr, "send_email: the sender must be a text, not null"},
      {0, std::string("De\0mo", 5), "send_email: the casino \"De\\u0000mo\" holds the control byte 0x00" + control},
      {1, "Table\x1b[2J", "send_email: the table \"Table\\u001b[2J\" holds the control byte 0x1b" + control},
      {4, "US\nD", "send_email: the currency \"US\\nD\" holds the control byte 0x0a" + control},
      {9, "0:01\t:00", "send_email: the duration \"0:01\\t:00\" holds the control byte 0x09" + control},
      {10, "KEX\x7f", "send_email: the strategy \"KEX\x7f\" holds the control byte 0x7f" + control},
  };
  for (const Case& c : cases) {
    Value values = summary_values();
    // Made anew for each case, like the values, so that one case's bad value cannot reach the
    // next.
    Value from = "support@drovik.example";
    (c.index < 0 ? from : values[static_cast<std::size_t>(c.index)]) = c.value;
    EXPECT_THAT([&] { summary_email(values, from, "d", "id"); }, RaisesError(orbisk::ErrorKind::kHost, c.message));
  }
  // 255 characters are one too many. Only the start and end of the message are matched, since the
  // address itself stands between them.
  Value too_long = summary_values();
  too_long[2] = long_local + "@example.org";
  EXPECT_THAT([&] { summary_email(too_long, "a@b.c", "d", "id"); },
              RaisesError(orbisk::ErrorKind::kHost,
                          AllOf(StartsWith("send_email: the recipient \"aaaa"),
                                EndsWith(" is 255 characters long, longer than an e-mail address can be (254)"))));

  // The loss limit comes in through RunSummary, not through the eleven values, and must be checked
  // as well. The length 3 keeps the zero byte in the string.
  RunSummary bad_limit;
  bad_limit.max_loss = std::string("10\0", 3);
  EXPECT_THAT([&] { summary_email(summary_values(), "a@b.c", "d", "id", bad_limit); },
              RaisesError(orbisk::ErrorKind::kHost,
                          "send_email: the loss limit \"10\\u0000\" holds the control byte 0x00" + control));

  Value longest = summary_values();
  longest[2] = std::string(242, 'a') + "@example.org";  // 254 characters: as long as an address can be
  // The address must also stay on one line: folding it would break this match.
  EXPECT_NE(summary_email(longest, "a@b.c", "d", "id").find("\r\nTo: " + longest[2].get<std::string>() + "\r\n"),
            std::string::npos);

  Value ten = summary_values();
  // Takes the strategy off the end; the error then lists the expected values in their order.
  ten.erase(ten.size() - 1);
  EXPECT_THAT(
      [&] { summary_email(ten, "support@drovik.example", "d", "id"); },
      RaisesError(orbisk::ErrorKind::kHost,
                  "send_email takes 11 values (casino, table, to_addr, result, currency, base_unit, initial_balance, "
                  "balance, goal, total_time, strategy) and from_addr, not 10"));
}

// However long the casino and table, no line of the message is longer than
// RFC 5322 allows, and a mail reader gets the subject back whole.
TEST(Email, EveryLineStaysWithinTheLimitAndTheSubjectComesBackWhole) {
  struct Case {
    const char* what;
    std::string casino;
    bool encoded;  // the subject goes as encoded words
  };
  // 300 words make 2890 characters, far beyond one line, but with blanks at which the subject can
  // be folded.
  std::string words;
  for (int i = 0; i < 300; ++i) words += "Casino" + std::to_string(i) + " ";
  std::string accents;
  for (int i = 0; i < 700; ++i) accents += "Caf\xc3\xa9\xe2\x82\xac";  // two- and three-byte letters
  // The word of 2000 letters is plain ASCII, yet it offers no blank to fold at, so it has to go as
  // encoded words like the accented text.
  const Case cases[] = {
      {"short", "Demo", false},
      {"long, with blanks", words + "end", false},
      {"one long word", std::string(2000, 'x'), true},
      {"long, beyond ASCII", accents, true},
  };
  for (const Case& c : cases) {
    Value values = summary_values();
    values[0] = c.casino;
    values[1] = c.casino;
    std::string m = summary_email(values, "support@drovik.example", "d", "id", known_run());
    // 998 characters without the CRLF is the hard limit of RFC 5322; the header lines are held to
    // the 78 it recommends.
    for (const std::string& line : lines_of(m)) EXPECT_LE(line.size(), 998u) << c.what;
    for (const std::string& line : split(m).first) EXPECT_LE(line.size(), 78u) << c.what << ": " << line;
    std::string subject = "KEX Drovik: Won at " + c.casino + ", " + c.casino;
    std::string value = header(m, "Subject");
    if (c.encoded) {
      EXPECT_EQ(decoded_words(value), subject) << c.what;
      // The body leaves at two short of the word's end, and the step of 2 then brings it just past
      // the word.
      for (std::size_t at = 0; (at = value.find("=?", at)) != std::string::npos; at += 2) {
        std::size_t end = value.find("?=", at + 10) + 2;
        EXPECT_LE(end - at, 75u) << "an encoded word is at most 75 characters";
        // 12 is the 10 characters of the opening and the 2 of the close, so only the base64 text
        // is decoded.
        std::string part = base64_decoded(value.substr(at + 10, end - at - 12));
        // In UTF-8 a byte of the form 10xxxxxx continues a letter. A word starting with 0xc3
        // passes (0xc3 & 0xc0 is 0xc0); one starting with 0xa9 would give 0x80, the second half of
        // a letter.
        EXPECT_NE(static_cast<unsigned char>(part[0]) & 0xc0, 0x80) << "a letter is not split between words";
        at = end - 2;
      }
    } else {
      // Folding may only put a line break before a blank that is already there, so unfolding must
      // give the very same text.
      EXPECT_EQ(value, " " + subject) << c.what;
    }
  }
}

TEST(Email, ABodyWithALineTooLongIsSentQuotedPrintable) {
  Value values = summary_values();
  // The 1500 letters exceed the 998 allowed in a line, which rules out 8bit; the accented letter
  // makes the encoder write bytes as hex too.
  values[0] = std::string(1500, 'x') + " Caf\xc3\xa9";
  RunSummary summary = known_run();
  std::string m = summary_email(values, "support@drovik.example", "d", "id", summary);
  EXPECT_EQ(header(m, "Content-Transfer-Encoding"), " quoted-printable");
  std::string body = split(m).second;
  // Quoted-printable allows 76 characters in a line, the equals sign of a soft break included.
  for (const std::string& line : lines_of(body)) EXPECT_LE(line.size(), 76u) << line;
  Value plain_values = summary_values();
  std::string decoded = quoted_printable_decoded(body);
  // Found only after decoding, because soft breaks cut the long name in the raw body.
  EXPECT_NE(decoded.find(" run at " + values[0].get<std::string>() + ", Table 1\r\n"), std::string::npos);
  EXPECT_NE(decoded.find("\r\nWhy it stopped:   It reached the goal"), std::string::npos);
  // The same call with short values stays 8bit, so the encoding follows the length of the lines.
  EXPECT_EQ(header(summary_email(plain_values, "a@b.c", "d", "id"), "Content-Transfer-Encoding"), " 8bit");
}

// The header has to stay ASCII, so the whole subject becomes one encoded word, while the body,
// declared as 8bit UTF-8, carries the two bytes C3 A9 as they are.
TEST(Email, ASubjectBeyondAsciiIsAnEncodedWordAndTheBodyStaysUtf8) {
  Value values = summary_values();
  values[0] = "Caf\xc3\xa9";
  std::string m = summary_email(values, "support@drovik.example", "d", "id");
  EXPECT_NE(m.find("\r\nSubject: =?UTF-8?B?S0VYIERyb3ZpazogV29uIGF0IENhZsOpLCBUYWJsZSAx?=\r\n"), std::string::npos) << m;
  EXPECT_NE(m.find(" run at Caf\xc3\xa9, Table 1\r\n"), std::string::npos);
}

// address_problem gives nothing for a good address, otherwise the end of a sentence that the
// caller starts with whose address it is. The last case is 300 + 4 = 304 characters and is refused
// for its length alone.
TEST(Email, AddressProblemsAreNamed) {
  EXPECT_EQ(address_problem("player@example.org"), std::nullopt);
  EXPECT_EQ(address_problem("not an email"), "is not one e-mail address");
  EXPECT_EQ(address_problem(std::string(300, 'a') + "@b.c"),
            "is 304 characters long, longer than an e-mail address can be (254)");
}

}  // namespace
}  // namespace orbisk_sim
