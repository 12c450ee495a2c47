#include "interrupt.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "orbisk/error.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace orbisk_sim {
namespace {

volatile std::sig_atomic_t g_signal = 0;

#if !defined(_WIN32)

struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

extern "C" void on_signal(int signal) {
  if (g_signal != 0) {
    // The second signal: end now, as the signal's default would.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  g_signal = signal;
}

#else  // _WIN32

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (g_signal != 0) return FALSE;  // the second one: the system's handler ends the program
  g_signal = event == CTRL_CLOSE_EVENT ? SIGTERM : SIGINT;
  return TRUE;
}

#endif  // _WIN32

}  // namespace

InterruptCatcher::InterruptCatcher() {
  g_signal = 0;
#if !defined(_WIN32)
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the run goes on to its next table operation
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
#else
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
#endif
}

InterruptCatcher::~InterruptCatcher() {
#if !defined(_WIN32)
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
#else
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
#endif
}

int interrupt_signal() { return g_signal; }

std::string interrupt_name(int signal) { return signal == SIGINT ? "Ctrl-C (SIGINT)" : "SIGTERM"; }

int interrupted_status(int signal) { return 128 + signal; }

bool sleep_unless_interrupted(double seconds) {
  if (!(seconds > 0)) return g_signal == 0;
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  constexpr auto kSlice = std::chrono::milliseconds(50);
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    if (g_signal != 0) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, until - now));
  }
  return g_signal == 0;
}

void throw_if_interrupted() {
  if (const int signal = g_signal) throw orbisk::Error::host("interrupted by " + interrupt_name(signal));
}

}  // namespace orbisk_sim
