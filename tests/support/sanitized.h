#pragma once
// Whether this build runs under AddressSanitizer (with UndefinedBehaviorSanitizer, as the
// sanitizer build has both), for tests whose conditions an instrumented program cannot meet.

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized_build = true;
#elif defined(__has_feature)
inline constexpr bool sanitized_build = __has_feature(address_sanitizer);
#else
inline constexpr bool sanitized_build = false;
#endif

}  // namespace test_support
