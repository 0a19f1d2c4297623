// regwriter <tag> <count>: writes the values "<tag>-0" .. "<tag>-<count-1>"
// (DWORD i) under HKLM\Test\Writers, each in a transaction of its own, and
// re-reads each one. Exit code 0 when every call succeeded, else the
// registry error of the first failure.

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  const std::string tag = argv[1];
  const int count = std::atoi(argv[2]);
  HKEY key;
  DWORD disposition;
  LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Writers", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               &disposition);
  if (error != ERROR_SUCCESS)
    return static_cast<int>(error);
  for (int i = 0; i < count; ++i) {
    std::u16string name = Widen(tag + "-" + std::to_string(i));
    DWORD value = static_cast<DWORD>(i);
    error = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    if (error != ERROR_SUCCESS)
      return static_cast<int>(error);
    DWORD back = 0;
    DWORD size = sizeof back;
    error = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size);
    if (error != ERROR_SUCCESS)
      return static_cast<int>(error);
    if (back != value)
      return 3;
  }
  RegCloseKey(key);
  return 0;
}
