// Reading file-type registrations.

#include "shell/FileTypeRegistry.h"

#include "file/PathSeparators.h"

namespace platform::shell {

namespace {

// Looks up file types through the default values of registry keys. A path gives an extension, the
// extension a class and the class its values; each step turns an empty input into an empty result,
// so a chain of lookups needs no check in between.
constexpr DWORD kMaxValueChars = 1024;

std::u16string DefaultValue(const std::u16string& keyName) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, 0, &key) != ERROR_SUCCESS)
    return std::u16string();
  WCHAR value[kMaxValueChars + 1] = {};
  // A value over 1024 characters, its terminator included, fails the query and reads as missing,
  // not cut short.
  DWORD size = kMaxValueChars * sizeof(WCHAR);
  DWORD type = 0;
  const LONG result = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::u16string();
  // The stored bytes need not end in a terminator: only what was read counts.
  const size_t characters = size / sizeof(WCHAR);
  std::u16string text(value, characters);
  const size_t end = text.find(u'\0');
  return end == std::u16string::npos ? text : text.substr(0, end);
}

}  // namespace

std::u16string FileTypeRegistry::ExtensionOf(const std::u16string& path) {
  const size_t slash = LastPathSeparator(path);
  const size_t dot = path.rfind(u'.');
  // The dot must come after the last separator and have something behind it: "\a.b\c" and "name."
  // have no extension, while ".wav" alone is one.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || dot + 1 == path.size())
    return std::u16string();
  return path.substr(dot);
}

std::u16string FileTypeRegistry::ClassOf(const std::u16string& extension) {
  if (extension.empty())
    return std::u16string();
  // A class name is one key: a path in it would reach another key.
  const std::u16string className = DefaultValue(extension);
  return className.find(u'\\') == std::u16string::npos ? className : std::u16string();
}

std::u16string FileTypeRegistry::ClassValue(const std::u16string& className, const WCHAR* subKey) {
  if (className.empty())
    return std::u16string();
  return DefaultValue(subKey ? className + u"\\" + subKey : className);
}

}  // namespace platform::shell
