// Debug output goes to the host's standard error.

#include <windows.h>

#include "text/Utf.h"

#include <cstdio>

void OutputDebugStringW(LPCWSTR text) {
  if (!text)
    return;
  std::string bytes = platform::ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}
