/*
 * Chooses the sender address anew on each call, so a changed environment value counts at once and
 * the built-in one is the fallback.
 */
#include "live_run/sender_address.h"

#include <cstdlib>

#ifndef DROVIK_FROM_ADDR
#define DROVIK_FROM_ADDR "support@drovik.example"
#endif

namespace drovik {

std::string default_sender_address() { return DROVIK_FROM_ADDR; }

std::string sender_address() {
  const char* configured = std::getenv("DROVIK_FROM_ADDR");
  if (configured != nullptr && *configured != '\0') return configured;
  return default_sender_address();
}

}  // namespace drovik
