#include "reports/email.h"

#include <fmt/core.h>

#include <cctype>
#include <ctime>
#include <vector>

#include "orbisk/check.h"
#include "orbisk/error.h"
#include "reports/run_files.h"
#include "reports/stop_reason.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

constexpr const char* kCrlf = "\r\n";
constexpr std::size_t kMaxLine = 998;     // RFC 5322: no line longer, CRLF not counted
constexpr std::size_t kFoldAt = 78;       // RFC 5322: lines should not be longer
constexpr std::size_t kWordBytes = 39;    // text bytes per encoded word: 52 base64 digits, 64 in all
constexpr std::size_t kLabelWidth = 18;   // the body's "Label:" column

// A value as text: texts as they are, anything else as JSON (whose texts
// carry their control bytes escaped).
std::string text_of(const Value& v) { return v.is_string() ? v.get<std::string>() : orbisk::to_json_text(v); }

// CR, LF, and the line separators a mail program may also break a header
// at: NEL (U+0085), LINE SEPARATOR (U+2028) and PARAGRAPH SEPARATOR (U+2029).
bool has_line_break(const std::string& s) {
  for (const char* separator : {"\r", "\n", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
    if (s.find(separator) != std::string::npos) return true;
  return false;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The name of the value at `index` of the eleven, as messages say it.
std::string value_name(std::size_t index) {
  std::string name = kEmailFields[index];
  name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

// Refuses a control byte in any value that goes into the message: a summary
// has no use for one, and a mail program may show or act on it.
void refuse_control_bytes(const Value& v, const std::string& what) {
  if (!v.is_string()) return;
  for (unsigned char c : v.get<std::string>())
    if (is_control(c)) {
      const std::string code = fmt::format("0x{:02x}", c);
      throw orbisk::Error::host("send_email: the " + what + " " + orbisk::describe(v) + " holds the control byte " +
                                code + "; refused, a summary holds no control bytes");
    }
}

std::string header_value(const Value& v, const std::string& what) {
  std::string text = text_of(v);
  if (has_line_break(text))
    throw orbisk::Error::host("send_email: the " + what + " " + orbisk::describe(v) +
                              " holds a line break (CR, LF, U+0085, U+2028 or U+2029); refused, so that it cannot add a header "
                              "or a recipient");
  refuse_control_bytes(v, what);
  return text;
}

// One plain address, local@domain, with nothing that would make it a list, a
// display name or a comment.
bool is_one_address(const std::string& s) {
  std::size_t at = s.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == s.size() || s.find('@', at + 1) != std::string::npos)
    return false;
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f || std::string_view(",;<>()[]\\\"").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
}

std::string address(const Value& v, const std::string& what) {
  orbisk::check_text(v, "send_email: the " + what, orbisk::kHostRules);
  std::string text = header_value(v, what);
  if (std::optional<std::string> problem = address_problem(text))
    throw orbisk::Error::host("send_email: the " + what + " " + orbisk::describe(v) + " " + *problem);
  return text;
}

std::string base64(const std::string& in) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

bool is_plain_ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// Plain text folded before its blanks so that lines stay short: "" when a
// word would still leave a line longer than RFC 5322 allows.
std::string folded_plain(const std::string& field, const std::string& text) {
  std::string out = field + ":";
  std::size_t line = out.size();
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t blank; (blank = text.find(' ', start)) != std::string::npos; start = blank + 1)
    words.push_back(text.substr(start, blank - start));
  words.push_back(text.substr(start));
  bool first = true;
  for (const std::string& w : words) {
    // A word goes on with the blank before it; a new line starts with that blank.
    if (!first && line + 1 + w.size() > kFoldAt) {
      out += kCrlf;
      line = 0;
    }
    out += " " + w;
    line += 1 + w.size();
    if (line > kMaxLine) return "";
    first = false;
  }
  return out;
}

// The length of the UTF-8 character that starts with `lead`.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

// RFC 2047 encoded words of whole UTF-8 characters, one per folded line.
std::string encoded_words(const std::string& field, const std::string& text) {
  std::string out = field + ":";
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size()) {
      std::size_t next = std::min(text.size(), end + utf8_length(static_cast<unsigned char>(text[end])));
      if (next - i > kWordBytes && end > i) break;
      end = next;
    }
    if (i > 0) out += kCrlf;
    out += " =?UTF-8?B?" + base64(text.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// "Subject: ..." as it goes into the message, without its line end.
std::string subject_header(const std::string& subject) {
  if (is_plain_ascii(subject)) {
    std::string plain = folded_plain("Subject", subject);
    if (!plain.empty()) return plain;
  }
  return encoded_words("Subject", subject);
}

bool fits_lines(const std::string& body) {
  std::size_t start = 0;
  for (std::size_t end; (end = body.find(kCrlf, start)) != std::string::npos; start = end + 2)
    if (end - start > kMaxLine) return false;
  return body.size() - start <= kMaxLine;
}

// The body in quoted-printable (RFC 2045): lines of at most 76 characters,
// with soft line breaks where a line of the text is longer.
std::string quoted_printable(const std::string& body) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t line = 0;
  auto put = [&](const std::string& piece) {
    if (line + piece.size() > 75) {
      out += "=\r\n";
      line = 0;
    }
    out += piece;
    line += piece.size();
  };
  for (std::size_t i = 0; i < body.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
      out += kCrlf;
      line = 0;
      ++i;
      continue;
    }
    bool at_line_end = i + 1 == body.size() || body[i + 1] == '\r';
    bool literal = (c >= 33 && c <= 126 && c != '=') || (c == ' ' && !at_line_end);
    put(literal ? std::string(1, static_cast<char>(c)) : std::string{'=', kHex[c >> 4], kHex[c & 15]});
  }
  return out;
}

std::string body_line(const std::string& label, const std::string& text) {
  std::string line = label + ":";
  line.resize(std::max(kLabelWidth, line.size() + 1), ' ');
  return line + text + kCrlf;
}

// "Won, final balance 230 USD (+130 on the 100 it started with)".
std::string result_text(const Value& values) {
  std::string text = text_of(values[3]) + ", final balance " + text_of(values[7]) + " " + text_of(values[4]);
  std::optional<double> start = orbisk::to_number(values[6], orbisk::kHostRules),
                        end = orbisk::to_number(values[7], orbisk::kHostRules);
  if (start && end) {
    double change = *end - *start;
    text += " (" + std::string(change > 0 ? "+" : "") + amount_text(change) + " on the " + amount_text(*start) +
            " it started with)";
  }
  return text;
}

// "100 (reached at a balance of 200)", "100 (not reached: it takes a balance
// of 200)".
std::string goal_text(const Value& goal, const Value& initial, const Value& final_balance) {
  std::string text = text_of(goal);
  std::optional<double> g = orbisk::to_number(goal, orbisk::kHostRules),
                        start = orbisk::to_number(initial, orbisk::kHostRules),
                        end = orbisk::to_number(final_balance, orbisk::kHostRules);
  if (g && start) {
    const std::string target = amount_text(*start + *g);
    text += end && *end >= *start + *g ? " (reached at a balance of " + target + ")"
                                       : " (not reached: it takes a balance of " + target + ")";
  }
  return text;
}

// "1000 (no stake may take the balance below -900)".
std::string loss_limit_text(const Value& limit, const Value& initial) {
  std::string text = text_of(limit);
  std::optional<double> l = orbisk::to_number(limit, orbisk::kHostRules),
                        start = orbisk::to_number(initial, orbisk::kHostRules);
  if (l && start) text += " (no stake may take the balance below " + amount_text(*start - *l) + ")";
  return text;
}

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string body(const Value& values, const RunSummary& summary) {
  std::string b = "Summary of a " + text_of(values[10]) + " run at " + text_of(values[0]) + ", " +
                  text_of(values[1]) + kCrlf + kCrlf;
  b += body_line("Result", result_text(values));
  if (!summary.reason.empty()) b += body_line("Why it stopped", capitalised(summary.reason) + ".");
  b += body_line("Base unit", text_of(values[5]) + " " + text_of(values[4]));
  b += body_line("Goal", goal_text(values[8], values[6], values[7]));
  b += body_line("Loss limit", summary.max_loss ? loss_limit_text(*summary.max_loss, values[6])
                                                : "not known (not among the values the run hands to the host)");
  if (summary.spins) b += body_line("Spins", std::to_string(*summary.spins));
  b += body_line("Money", capitalised(summary.money_from) + ".");
  b += body_line("Time played", text_of(values[9]));
  b += kCrlf;
  b += std::string("Written to the outbox of orbisk-sim; nothing was sent over the network.") + kCrlf;
  return b;
}

}  // namespace

std::optional<std::string> address_problem(const std::string& text) {
  if (text.size() > kMaxAddressLength)
    return "is " + std::to_string(text.size()) + " characters long, longer than an e-mail address can be (" +
           std::to_string(kMaxAddressLength) + ")";
  if (!is_one_address(text)) return "is not one e-mail address";
  return std::nullopt;
}

std::string summary_email(const Value& values, const Value& from_addr, const std::string& date,
                          const std::string& message_id, const RunSummary& summary) {
  if (!values.is_array() || values.size() != 11)
    throw orbisk::Error::host("send_email takes 11 values (casino, table, to_addr, result, currency, base_unit, "
                              "initial_balance, balance, goal, total_time, strategy) and from_addr, not " +
                              std::to_string(values.is_array() ? values.size() : 1));
  std::string from = address(from_addr, "sender");
  std::string to = address(values[2], "recipient");
  std::string subject = header_value(values[10], "strategy") + ": " + header_value(values[3], "outcome") + " at " +
                        header_value(values[0], "casino") + ", " + header_value(values[1], "table");
  for (std::size_t i = 0; i < 11; ++i) refuse_control_bytes(values[i], value_name(i));
  if (summary.max_loss) refuse_control_bytes(*summary.max_loss, "loss limit");

  std::string text = body(values, summary);
  bool plain = fits_lines(text);
  std::string m;
  m += "From: " + from + kCrlf;
  m += "To: " + to + kCrlf;
  m += subject_header(subject) + kCrlf;
  m += "Date: " + date + kCrlf;
  m += "Message-ID: <" + message_id + ">" + kCrlf;
  m += std::string("MIME-Version: 1.0") + kCrlf;
  m += std::string("Content-Type: text/plain; charset=utf-8") + kCrlf;
  m += std::string("Content-Transfer-Encoding: ") + (plain ? "8bit" : "quoted-printable") + kCrlf;
  m += kCrlf;
  m += plain ? text : quoted_printable(text);
  return m;
}

std::optional<std::string> email_value_problem(const std::string& text, bool in_header) {
  if (in_header && has_line_break(text)) return "holds a line break (CR, LF, U+0085, U+2028 or U+2029)";
  for (unsigned char c : text)
    if (is_control(c)) return fmt::format("holds the control byte 0x{:02x}", c);
  return std::nullopt;
}

std::string rfc5322_date_now() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm = utc_now();
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} +0000", kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
                     tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace orbisk_sim
