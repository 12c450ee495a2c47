// The sender address of the run summary e-mail, a setting of the library.
#ifndef DROVIK_LIVE_RUN_SENDER_ADDRESS_H_
#define DROVIK_LIVE_RUN_SENDER_ADDRESS_H_

#include <string>

namespace drovik {

// The address built into the library: the CMake cache variable
// DROVIK_FROM_ADDR at build time ("support@drovik.example" by default).
std::string default_sender_address();

// The address the summaries are sent from: the environment variable
// DROVIK_FROM_ADDR when it is set and not empty (so a deployment can change
// it without a rebuild), else default_sender_address().
std::string sender_address();

}  // namespace drovik

#endif  // DROVIK_LIVE_RUN_SENDER_ADDRESS_H_
