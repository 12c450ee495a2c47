// The run summary e-mail as a standard message (RFC 5322 with a MIME
// text/plain UTF-8 body, CRLF line ends), written to the outbox instead of
// being sent:
//   From: support@drovik.example
//   To: player@example.org
//   Subject: KEX Drovik: Won at Demo, Table 1
//   Date: Fri, 07 Mar 2025 10:15:05 +0000
//   Message-ID: <20250307-101500-3fa2c1@orbisk-sim.invalid>
//   MIME-Version: 1.0
//   Content-Type: text/plain; charset=utf-8
//   Content-Transfer-Encoding: 8bit
// The body says what a player reads it for, each of the eleven values once:
// the strategy, the casino and the table, the result (the outcome, the final
// and the initial balance in the currency), why the run stopped, the base
// unit, the goal (reached or not) and the loss limit, the spins and the time
// played. The recipient is the To header.
//
// Every line stays within RFC 5322's 998 characters: a subject longer than a
// line, or with letters beyond ASCII, is written as RFC 2047 encoded words
// on folded lines, and a body with a longer line is sent quoted-printable.
#ifndef ORBISK_SIM_REPORTS_EMAIL_H_
#define ORBISK_SIM_REPORTS_EMAIL_H_

#include <optional>
#include <string>

#include "orbisk/value.h"
#include "reports/history.h"

namespace orbisk_sim {

// The eleven values of send_email, in order.
inline constexpr const char* kEmailFields[11] = {
    "Casino",        "Table", "Recipient", "Outcome",  "Currency", "Base unit",
    "Initial balance", "Final balance", "Goal", "Duration", "Strategy"};

// The longest e-mail address there can be (RFC 5321's path of 256 less its
// angle brackets).
inline constexpr std::size_t kMaxAddressLength = 254;

// What is wrong with `text` as the one address of a sender or a recipient
// ("is not one e-mail address", "is 300 characters long, longer than an
// e-mail address can be (254)", ...), or nothing when it is one.
std::optional<std::string> address_problem(const std::string& text);

// The message for send_email(values..., from_addr=from_addr), with what the
// host knows beyond the eleven values from `summary`. Throws a host error
// naming the value when there are not eleven values, when the sender or the
// recipient is not one e-mail address, when a header value (the sender, the
// recipient, the subject's strategy, outcome, casino and table) holds a CR,
// an LF or a Unicode line separator (U+0085, U+2028, U+2029: no value can
// add a header or a recipient), or when any value holds
// another control byte (NUL, ESC, ...).
std::string summary_email(const orbisk::Value& values, const orbisk::Value& from_addr, const std::string& date,
                          const std::string& message_id, const RunSummary& summary = {});

// Why `text` cannot stand as a value of the summary e-mail (in its subject
// when `in_header`), as summary_email refuses it: "holds a line break (CR,
// LF, U+0085, U+2028 or U+2029)" or "holds the control byte 0x1b";
// nothing when it can.
std::optional<std::string> email_value_problem(const std::string& text, bool in_header);

// The current time as an RFC 5322 date, "Fri, 07 Mar 2025 10:15:05 +0000".
std::string rfc5322_date_now();

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_EMAIL_H_
