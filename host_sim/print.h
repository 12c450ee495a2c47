// orbisk-sim's own lines, formatted by fmt and written through the C stream.
//
// Not fmt::print: on a Windows console it writes with WriteConsoleW, past the
// stream's buffer, and throws on text that is not UTF-8 (a casino name typed
// in the console's code page); fwrite hands the bytes on as they are.
#ifndef ORBISK_SIM_PRINT_H_
#define ORBISK_SIM_PRINT_H_

#include <fmt/core.h>

#include <cstdio>
#include <string>
#include <utility>

namespace orbisk_sim {

inline void write_text(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

template <typename... T>
void print(std::FILE* to, fmt::format_string<T...> format, T&&... args) {
  write_text(to, fmt::format(format, std::forward<T>(args)...));
}

// To standard output.
template <typename... T>
void print(fmt::format_string<T...> format, T&&... args) {
  write_text(stdout, fmt::format(format, std::forward<T>(args)...));
}

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_PRINT_H_
