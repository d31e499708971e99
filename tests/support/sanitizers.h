// Which sanitizer the tests run under, for the few tests whose subject it changes.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define XELT_TEST_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define XELT_TEST_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XELT_TEST_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define XELT_TEST_TSAN 1
#endif
#endif
