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
// and a body listing the eleven values, one per line. A subject with
// letters beyond ASCII is written as an RFC 2047 encoded word.
#ifndef ORBISK_SIM_REPORTS_EMAIL_H_
#define ORBISK_SIM_REPORTS_EMAIL_H_

#include <string>

#include "orbisk/value.h"

namespace orbisk_sim {

// The eleven values of send_email, in order.
inline constexpr const char* kEmailFields[11] = {
    "Casino",        "Table", "Recipient", "Outcome",  "Currency", "Base unit",
    "Initial balance", "Final balance", "Goal", "Duration", "Strategy"};

// The message for send_email(values..., from_addr=from_addr). Throws a host
// error when there are not eleven values, when the sender or the recipient
// is not one e-mail address, or when a header value (the sender, the
// recipient, the subject's strategy, outcome, casino and table) holds a CR
// or LF: no value can add a header or a recipient.
std::string summary_email(const orbisk::Value& values, const orbisk::Value& from_addr, const std::string& date,
                          const std::string& message_id);

// The current time as an RFC 5322 date, "Fri, 07 Mar 2025 10:15:05 +0000".
std::string rfc5322_date_now();

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_REPORTS_EMAIL_H_
