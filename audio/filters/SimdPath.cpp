#include "audio/filters/SimdPath.h"

#ifdef VOCEL_SIMD_X86
#include <sys/platform/x86.h>
#endif

namespace {

#ifdef VOCEL_SIMD_X86
// Asked of what the loader found out about the processor (usable by this
// system, not only present): the compiler's own check would bring a
// constructor that asks the processor again at every start of the program.
bool HasAvx2() {
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
}

bool HasAvx512() {
  static const bool has =
      HasAvx2() && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512VL);
  return has;
}
#else
bool HasAvx2() { return false; }
bool HasAvx512() { return false; }
#endif

}  // namespace

bool SimdPathRuns(SimdPath path) {
  switch (path) {
    case SimdPath::Fastest:
    case SimdPath::Scalar:
      return true;
    case SimdPath::Avx2:
      return HasAvx2();
    case SimdPath::Avx512:
      return HasAvx512();
  }
  return false;
}

SimdPath ResolveSimdPath(SimdPath path) {
  if (path == SimdPath::Fastest) {
    if (HasAvx512()) return SimdPath::Avx512;
    return HasAvx2() ? SimdPath::Avx2 : SimdPath::Scalar;
  }
  return SimdPathRuns(path) ? path : SimdPath::Scalar;
}
