#include "audio/filters/SimdPath.h"

namespace {

#ifdef VOCEL_SIMD_X86
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasAvx512() {
  static const bool has = HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl");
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
