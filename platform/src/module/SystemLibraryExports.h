// The named exports of the system libraries the platform itself stands for:
// "coredll.dll", "aygshell.dll" and "imgdecmp.dll". They are never files:
// LoadLibraryW answers a pseudo-module, GetProcAddressW this table.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {

// The system libraries by file name, in lower case; each is reached under
// "\Windows\" + its name, its name alone, or its name without ".dll".
extern const char16_t* const kSystemLibraryNames[];
const int kSystemLibraryCount = 3;

class SystemLibraryExports {
 public:
  // Usable from static initialisers of the layer's other files.
  static SystemLibraryExports& Instance();

  // False for an unknown library, a taken name or a null argument.
  bool Add(const char16_t* library, const char* name, FARPROC address);
  FARPROC Find(int library, const char* name);

 private:
  SystemLibraryExports() = default;

  std::mutex m_mutex;
  std::unordered_map<std::string, FARPROC> m_exports[kSystemLibraryCount];
};

// The index of a system library in kSystemLibraryNames, or -1.
int SystemLibraryIndex(const char16_t* fileName);

}  // namespace platform
