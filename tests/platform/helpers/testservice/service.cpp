// testservice.dll: exports TSV_Init and TSV_Deinit, which count their calls
// under HKLM "Test\Service" ("Inits", "Deinits") and keep what they were
// given ("Context", "DeinitContext") and the host's process id ("Process").
// A context of 0xBAD makes TSV_Init fail. CWD_Init and CWD_Deinit do the same.

#include <windows.h>

namespace {

constexpr DWORD_PTR kFailingContext = 0xBAD;
constexpr DWORD_PTR kDeviceContext = 0x5EC;

void Record(const char16_t* counter, const char16_t* valueName, DWORD value) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Service", 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  DWORD count = 0;
  DWORD size = sizeof count;
  RegQueryValueExW(key, counter, nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size);
  ++count;
  RegSetValueExW(key, counter, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  const DWORD process = GetCurrentProcessId();
  RegSetValueExW(key, u"Process", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&process), sizeof process);
  RegFlushKey(key);
  RegCloseKey(key);
}

}  // namespace

extern "C" DWORD_PTR TSV_Init(DWORD_PTR context) {
  if (context == kFailingContext)
    return 0;
  Record(u"Inits", u"Context", static_cast<DWORD>(context));
  return kDeviceContext;
}

extern "C" BOOL TSV_Deinit(DWORD_PTR deviceContext) {
  Record(u"Deinits", u"DeinitContext", static_cast<DWORD>(deviceContext));
  return TRUE;
}

// The same entry points under the call service's prefix, so that the
// installer's tests can activate this library as "Callward.dll".
extern "C" DWORD_PTR CWD_Init(DWORD_PTR context) {
  return TSV_Init(context);
}

extern "C" BOOL CWD_Deinit(DWORD_PTR deviceContext) {
  return TSV_Deinit(deviceContext);
}
