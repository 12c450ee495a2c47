// orbisk-sim's own lines, formatted by fmt and written through the C stream,
// and the check that they reached their reader.
//
// Not fmt::print: on a Windows console it writes with WriteConsoleW, past the
// stream's buffer, and throws on text that is not UTF-8 (a casino name typed
// in the console's code page); fwrite hands the bytes on as they are.
//
// Every write to standard output and standard error (print, write_text,
// flush_output, and std::cout and std::cerr while run_with_checked_output
// runs) notes the first failure of each stream with its reason, so that the
// program can say at its end that its result was lost (coreutils'
// close_stdout does the same).
#ifndef ORBISK_SIM_PRINT_H_
#define ORBISK_SIM_PRINT_H_

#include <fmt/core.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace orbisk_sim {

// Writes `text` to `to`; returns false when the write failed.
bool write_text(std::FILE* to, std::string_view text);

// Flushes `to`; returns false when the flush failed.
bool flush_output(std::FILE* to);

template <typename... T>
void print(std::FILE* to, fmt::format_string<T...> format, T&&... args) {
  write_text(to, fmt::format(format, std::forward<T>(args)...));
}

// To standard output.
template <typename... T>
void print(fmt::format_string<T...> format, T&&... args) {
  write_text(stdout, fmt::format(format, std::forward<T>(args)...));
}

// Runs `program` with std::cout and std::cerr written through the checks
// above, then flushes both streams. Returns the program's status, or, when
// its result did not reach standard output, 1 (the program's own failure
// status, when it had one) after "orbisk-sim: cannot write the result:
// REASON" on standard error. A reader that went away (a broken pipe) ends
// the program quietly, as the signal that it raises would. A failed write
// to standard error makes the status 1 too, without a message.
int run_with_checked_output(const std::function<int()>& program);

}  // namespace orbisk_sim

#endif  // ORBISK_SIM_PRINT_H_
