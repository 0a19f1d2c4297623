// What the file-type registrations under HKEY_CLASSES_ROOT say about an
// extension: ".ext" names a class, whose default value describes the type,
// whose "DefaultIcon" gives "module,-id" and whose "Shell\Open\Command"
// opens a document ("%1" standing for it).
#pragma once

#include <windows.h>

#include <string>

namespace platform::shell {

class FileTypeRegistry {
 public:
  // The extension of a path with its dot (".wav"), or "" without one.
  static std::u16string ExtensionOf(const std::u16string& path);
  // The class an extension is registered to, or "".
  static std::u16string ClassOf(const std::u16string& extension);
  // The default value of the class's key (subKey null) or of a key under
  // it; "" when missing.
  static std::u16string ClassValue(const std::u16string& className, const WCHAR* subKey);
};

}  // namespace platform::shell
