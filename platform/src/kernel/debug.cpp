// Debug output goes to the host's standard error.

#include <windows.h>

#include "device/DeviceProcessSupport.h"
#include "text/Utf.h"

#include <cstdio>

void OutputDebugStringW(LPCWSTR text) {
  if (!text)
    return;
  std::string bytes = platform::ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  // In a device process, standard error is its log (a service's output
  // lands there too).
  platform::KeepDeviceLogWithinCap();
}
