// Facts about the platform, read once per process.

#include "foundation/GeneralHelpers.h"

namespace {

constexpr int kVgaLongSide = 640;

// A version the platform would not tell; the helpers below define what it
// counts as.
constexpr DWORD kUnreadableVersion = 0;

DWORD ReadOsVersion() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version))
    return kUnreadableVersion;
  return version.dwMajorVersion * 100 + version.dwMinorVersion;
}

SystemInfo ComputeSystemInfo() {
  SystemInfo info;
  info.osVersion = ReadOsVersion();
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
