// The exports of the layer's pseudo-modules: libraries of the device
// ("coredll.dll", "note_prj.dll", "aygshell.dll", "imgdecmp.dll") whose functions the layer
// itself provides. They are always loaded, never unloaded, and answer
// GetProcAddressW by name or by ordinal from what the layer registered.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {

class PseudoModules {
 public:
  // Usable from static initialisers of the layer's other files.
  static PseudoModules& Instance();

  // The pseudo-modules by file name (without folder, lower case) and the
  // device path each one has.
  struct Entry {
    const char16_t* fileName;
    const char16_t* devicePath;
  };
  static const Entry* Table(size_t* count);
  // The table index of a module name: a file name with or without ".dll",
  // or its full device path, without regard to case; -1 when none.
  static int IndexOf(const std::u16string& name);

  bool AddNamed(int module, const char* name, FARPROC address);
  bool AddOrdinal(int module, WORD ordinal, FARPROC address);
  FARPROC FindNamed(int module, const char* name);
  FARPROC FindOrdinal(int module, WORD ordinal);

 private:
  PseudoModules() = default;

  struct Exports {
    std::unordered_map<std::string, FARPROC> byName;
    std::map<WORD, FARPROC> byOrdinal;
  };

  std::mutex m_mutex;
  std::map<int, Exports> m_exports;
};

}  // namespace platform
