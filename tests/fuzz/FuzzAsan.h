#pragma once

// Defines QM_FUZZ_ASAN when AddressSanitizer is on: gcc says so by
// __SANITIZE_ADDRESS__, clang only by __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define QM_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_FUZZ_ASAN 1
#endif
#endif
