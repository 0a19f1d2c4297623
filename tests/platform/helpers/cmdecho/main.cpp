// cmdecho: writes its command line and its module's path under
// HKLM\Test\Child ("CommandLine", "Module", REG_SZ) and ends with exit code
// 7, or 1 when the registry refused.

#include <windows.h>

#include <string>

namespace {

LONG SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
  DWORD size = static_cast<DWORD>((std::char_traits<WCHAR>::length(text) + 1) * sizeof(WCHAR));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  WCHAR module[MAX_PATH];
  if (!instance || GetModuleFileNameW(nullptr, module, MAX_PATH) == 0)
    return 1;
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Child", 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 1;
  LONG error = SetText(key, u"CommandLine", commandLine);
  if (error == ERROR_SUCCESS)
    error = SetText(key, u"Module", module);
  RegCloseKey(key);
  return error == ERROR_SUCCESS ? 7 : 1;
}
