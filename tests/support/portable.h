// The few system calls the tests need, on Linux and on Windows alike.
#ifndef DROVIK_TESTS_SUPPORT_PORTABLE_H_
#define DROVIK_TESTS_SUPPORT_PORTABLE_H_

#include <filesystem>
#include <random>
#include <string>

#include <cstdlib>

namespace drovik::test {

// Sets (or, with overwrite false, keeps) an environment variable.
inline void set_env(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void unset_env(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

// Creates a new, empty folder under the system's temporary folder.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 gen(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(gen()));
    if (std::filesystem::create_directory(dir)) return dir;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_PORTABLE_H_
