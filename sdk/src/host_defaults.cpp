/*
 * Supplies Host's default clock, sleep, local date and random numbers from the standard library.
 * The random numbers come from one generator shared by the process and guarded by a mutex, so
 * different Host objects draw from the same sequence.
 */
#include <chrono>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>

#include "orbisk/error.h"
#include "orbisk/host.h"

namespace orbisk {
namespace {

struct ProcessRandom {
  std::mutex mu;
  bool seeded = false;
  std::mt19937_64 gen;
};

ProcessRandom& process_random() {
  static ProcessRandom r;
  return r;
}

}  // namespace

void seed_process_random(std::uint64_t seed) {
  ProcessRandom& r = process_random();
  std::lock_guard<std::mutex> lock(r.mu);
  r.gen.seed(seed);
  r.seeded = true;
}

std::uint64_t process_random_below(std::uint64_t n) {
  // Refused here because n - 1 below would wrap to the largest 64-bit value.
  if (n == 0) throw Error::invalid_value("random_below needs a positive bound");
  ProcessRandom& r = process_random();
  std::lock_guard<std::mutex> lock(r.mu);
  // Seeded on the first draw; an earlier seed_process_random has set the flag, so its chosen seed
  // survives.
  if (!r.seeded) {
    std::random_device dev;
    std::seed_seq seq{dev(), dev(), dev(), dev()};
    r.gen.seed(seq);
    r.seeded = true;
  }
  // Both bounds are inclusive: n = 6 gives 0 to 5.
  return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(r.gen);
}

double Host::now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Host::sleep(double seconds) {
  // Zero, negative and NaN values fail this test and return at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void Host::today(int* year, int* month, int* day) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
}

std::uint64_t Host::random_below(std::uint64_t n) { return process_random_below(n); }

}  // namespace orbisk
