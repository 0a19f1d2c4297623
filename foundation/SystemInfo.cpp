// Facts about the platform, read once per process.

#include "foundation/GeneralHelpers.h"

namespace {

constexpr int kVgaLongSide = 640;

// FIXME: the platform's version (GetVersionExW) once the layer offers it;
// until then it counts as unreadable, which the helpers below define.
constexpr DWORD kUnreadableVersion = 0;

SystemInfo ComputeSystemInfo() {
  SystemInfo info;
  info.osVersion = kUnreadableVersion;
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  info.isVga = (width > height ? width : height) == kVgaLongSide;
  return info;
}

}  // namespace

SystemInfo GetSystemInfoCached() {
  static const SystemInfo info = ComputeSystemInfo();
  return info;
}

BOOL IsOsVersion5() {
  DWORD version = GetSystemInfoCached().osVersion;
  return version != kUnreadableVersion && version / 100 >= 5;
}

BOOL IsOsVersion4() {
  DWORD version = GetSystemInfoCached().osVersion;
  return version == kUnreadableVersion || version / 100 >= 4;
}
