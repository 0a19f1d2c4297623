// Whether this build runs under a sanitizer: its allocator and shadow memory
// change what a process's resident size and address space say, so tests
// that measure them measure only the plain build.
#pragma once

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

}  // namespace testing_support
