// The layer's pseudo-modules: libraries of the device ("coredll.dll",
// "note_prj.dll", "aygshell.dll", "imgdecmp.dll", "ws2.dll", "bthutil.dll") whose functions the layer
// itself provides. They are always loaded, never unloaded, and answer
// GetProcAddressW by name or by ordinal from a constant table read when
// asked: a process registers nothing while it starts.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

class PseudoModules {
 public:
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

  // The export of the module at a table index: the layer's own, then those
  // added while running; null when there is none.
  static FARPROC FindNamed(int module, const char* name);
  static FARPROC FindOrdinal(int module, WORD ordinal);

  // Adds a named export of "coredll.dll" while running; false when the name
  // is taken or out of memory.
  static bool AddCoreExport(const char* name, FARPROC address);
};

}  // namespace platform
