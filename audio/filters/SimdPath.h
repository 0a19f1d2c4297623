// Which code runs a signal kernel that has vector forms: the widest the
// processor has, or one chosen by name (the tests hold every vector form to
// the plain scalar code, which is the reference and runs everywhere).
//
// The vector forms are compiled for processors newer than the build's
// baseline, each in a region that enables its instructions, and run only
// where the processor says it has them.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VOCEL_SIMD_X86 1
#endif

// Regions of a source file compiled for one form's instructions (the
// instructions SimdPathRuns checks for). The compiler's own 512-bit headers
// leave lanes undefined on purpose, which its warnings would report.
#define VOCEL_SIMD_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VOCEL_SIMD_AVX2_END _Pragma("GCC pop_options")
#define VOCEL_SIMD_AVX512_BEGIN                                           \
  _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,avx512f,avx512bw,avx512vl\")") \
      _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define VOCEL_SIMD_AVX512_END _Pragma("GCC diagnostic pop") _Pragma("GCC pop_options")

enum class SimdPath {
  Fastest,  // the widest form this processor runs
  Scalar,   // the plain code: the reference
  Avx2,     // 256-bit registers
  Avx512,   // 512-bit registers (AVX-512 F, BW and VL)
};

// Whether this processor runs path (Fastest and Scalar always run).
bool SimdPathRuns(SimdPath path);

// The form that runs for a request: Fastest becomes the widest form the
// processor has, and a form it lacks becomes Scalar.
SimdPath ResolveSimdPath(SimdPath path);
