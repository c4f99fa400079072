#pragma once

// What the tests that measure memory or time allow for a sanitizer build
// (-DKORVANE_SANITIZE_ADDRESS=ON, -DKORVANE_SANITIZE_THREAD=ON).

namespace korvane::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
inline constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool UNDER_THREAD_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool UNDER_THREAD_SANITIZER = true;
#else
inline constexpr bool UNDER_THREAD_SANITIZER = false;
#endif
#else
inline constexpr bool UNDER_THREAD_SANITIZER = false;
#endif

// Resident memory says nothing of the program's own use under AddressSanitizer: it keeps
// freed blocks in quarantine (256 MiB by default), pads every block and maps shadow memory.
// Checks of memory growth hold only without it.
inline constexpr bool RESIDENT_MEMORY_IS_MEASURABLE = !UNDER_ADDRESS_SANITIZER;

// How much slower the instrumented code runs; bounds on wall time are stretched by it.
inline constexpr int SANITIZER_SLOWDOWN = UNDER_THREAD_SANITIZER ? 8 : UNDER_ADDRESS_SANITIZER ? 3 : 1;

}  // namespace korvane::test
