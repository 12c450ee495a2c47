// Whether the tests run under AddressSanitizer, where the slowest workloads
// are made smaller (the same case on fewer runs or states) or left to the
// normal build when only their figure, not their code, is at stake.
#ifndef DROVIK_TESTS_SUPPORT_SANITIZED_H_
#define DROVIK_TESTS_SUPPORT_SANITIZED_H_

namespace drovik::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kUnderSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kUnderSanitizer = false;
#endif

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_SANITIZED_H_
