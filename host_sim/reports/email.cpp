#include "reports/email.h"

#include <cstdio>
#include <ctime>

#include "orbisk/error.h"
#include "reports/run_files.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

constexpr const char* kCrlf = "\r\n";

// A value as text: texts as they are, anything else as JSON.
std::string text_of(const Value& v) { return v.is_string() ? v.get<std::string>() : orbisk::to_json_text(v); }

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string header_value(const Value& v, const std::string& what) {
  std::string text = text_of(v);
  if (has_line_break(text))
    throw orbisk::Error::host("send_email: the " + what + " " + orbisk::describe(v) +
                              " holds a line break (CR or LF); refused, so that it cannot add a header or a recipient");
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
  if (!v.is_string()) throw orbisk::Error::host("send_email: the " + what + " must be a text, not " + orbisk::describe(v));
  std::string text = header_value(v, what);
  if (!is_one_address(text))
    throw orbisk::Error::host("send_email: the " + what + " " + orbisk::describe(v) + " is not one e-mail address");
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

// Plain ASCII as it is; anything else as one RFC 2047 encoded word.
std::string encoded_subject(const std::string& subject) {
  for (unsigned char c : subject)
    if (c < 0x20 || c > 0x7e) return "=?UTF-8?B?" + base64(subject) + "?=";
  return subject;
}

// A body line holds no line break of its own.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

std::string summary_email(const Value& values, const Value& from_addr, const std::string& date,
                          const std::string& message_id) {
  if (!values.is_array() || values.size() != 11)
    throw orbisk::Error::host("send_email takes 11 values (casino, table, to_addr, result, currency, base_unit, "
                              "initial_balance, balance, goal, total_time, strategy) and from_addr, not " +
                              std::to_string(values.is_array() ? values.size() : 1));
  std::string from = address(from_addr, "sender");
  std::string to = address(values[2], "recipient");
  std::string subject = header_value(values[10], "strategy") + ": " + header_value(values[3], "outcome") + " at " +
                        header_value(values[0], "casino") + ", " + header_value(values[1], "table");
  std::string m;
  m += "From: " + from + kCrlf;
  m += "To: " + to + kCrlf;
  m += "Subject: " + encoded_subject(subject) + kCrlf;
  m += "Date: " + date + kCrlf;
  m += "Message-ID: <" + message_id + ">" + kCrlf;
  m += std::string("MIME-Version: 1.0") + kCrlf;
  m += std::string("Content-Type: text/plain; charset=utf-8") + kCrlf;
  m += std::string("Content-Transfer-Encoding: 8bit") + kCrlf;
  m += kCrlf;
  m += "Summary of a " + one_line(text_of(values[10])) + " run" + kCrlf + kCrlf;
  for (std::size_t i = 0; i < 11; ++i) {
    std::string label = std::string(kEmailFields[i]) + ":";
    label.resize(18, ' ');
    m += label + one_line(text_of(values[i])) + kCrlf;
  }
  m += kCrlf;
  m += std::string("Written to the outbox of orbisk-sim; nothing was sent over the network.") + kCrlf;
  return m;
}

std::string rfc5322_date_now() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm = utc_now();
  char text[48];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace orbisk_sim
