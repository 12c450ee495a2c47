// The C table a host hands to plug-ins, over an orbisk::Host.
#ifndef ORBISK_DETAIL_HOST_BRIDGE_H_
#define ORBISK_DETAIL_HOST_BRIDGE_H_

#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "orbisk/host.h"
#include "orbisk/plugin_abi.h"

namespace orbisk::detail {

class HostBridge {
 public:
  explicit HostBridge(Host& host);
  HostBridge(const HostBridge&) = delete;
  HostBridge& operator=(const HostBridge&) = delete;

  const orbisk_host* table() const { return &table_; }
  Host& host() { return host_; }

  // The exception the host's code raised during the current plug-in call,
  // kept so that it reaches the host unchanged; cleared by take_pending.
  void keep_pending() { pending_ = std::current_exception(); }
  std::exception_ptr take_pending() {
    std::exception_ptr p = pending_;
    pending_ = nullptr;
    return p;
  }

  // max_bets gets the same casino and table texts run after run: parsing
  // them once keeps the simulator's per-run cost down.
  const Value& parsed(const char* json, std::string& cached_text, Value& cached_value);
  std::string casino_text_, table_text_;
  Value casino_value_, table_value_;

  // The value of an Orbisk operation's argument text. A live run sends the
  // same few texts again and again (can_I_bet's casino and table, the chip
  // selections of a spin with its balance, the clicks on its numbers), so
  // the last kRecentArgs texts are kept with their values and a text seen
  // among them is not parsed again. The reference stays valid until the
  // next call.
  const Value& operation_args(const char* json);

 private:
  Host& host_;
  orbisk_host table_;
  // What table_.operations points at, while the bridge lives.
  std::vector<std::string> operation_names_;
  std::vector<const char*> operation_list_;
  std::exception_ptr pending_;

  static constexpr std::size_t kRecentArgs = 64;
  struct ParsedText {
    std::string text;
    Value value;
  };
  std::array<ParsedText, kRecentArgs> recent_args_;
  std::size_t next_recent_ = 0;  // the entry the next new text replaces
};

}  // namespace orbisk::detail

#endif  // ORBISK_DETAIL_HOST_BRIDGE_H_
