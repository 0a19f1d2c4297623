// The modules of the process, by handle. An HMODULE is the address of its
// LoadedModule; the program's and the platform's own (pseudo-)modules are
// always there and are never unloaded.
#pragma once

#include "file/HostFd.h"
#include "module/LoadedModule.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace platform {

enum class LoadAs { Code, DataFile };

class ModuleList {
 public:
  static ModuleList& Instance();

  // Loads name (a device path, or a name looked up in the program's folder,
  // then "\Windows") or adds a reference to it when it is loaded already.
  // Null with *error set on failure.
  HMODULE Load(const std::u16string& name, LoadAs as, DWORD* error);
  // Drops a reference; the last one unloads the module. False for a handle
  // that is not loaded.
  bool Free(HMODULE module);
  // A loaded code module by file name or device path (null: the program).
  HMODULE Find(const WCHAR* name);

  HMODULE ProgramModule() { return Handle(m_program); }

  // Copies what the caller needs of a module while it cannot be unloaded.
  bool DevicePath(HMODULE module, std::u16string* path);
  bool FindSymbol(HMODULE module, const char* name, void** address, DWORD* error);
  // Only pseudo-modules export by ordinal.
  bool FindOrdinal(HMODULE module, WORD ordinal, void** address, DWORD* error);
  bool ResourceBytes(HMODULE module, const unsigned char** data, size_t* size, uint64_t* mapping);
  // The resource bytes of the loaded module that hold address.
  bool ResourceBytesContaining(const void* address, const unsigned char** data, size_t* size, uint64_t* mapping);

 private:
  ModuleList();

  static HMODULE Handle(LoadedModule* module) { return reinterpret_cast<HMODULE>(module); }
  LoadedModule* FindLocked(HMODULE module) const;
  LoadedModule* FindLoadedLocked(ModuleKind kind, const std::string& hostPath) const;
  // A module's file, found and opened once: what is loaded is what was
  // checked.
  struct LocatedFile {
    std::string hostPath;  // where it was found (the module's identity)
    HostFd file;           // the plain file itself, open for reading
  };
  bool Locate(const std::u16string& name, LoadAs as, LocatedFile* found, DWORD* error) const;
  LoadedModule* Open(LocatedFile& found, LoadAs as, DWORD* error) const;
  static void Unload(LoadedModule* module);
  static bool ResourceBytesOf(LoadedModule& module, const unsigned char** data, size_t* size);
  // The always-loaded pseudo-module of that name, or null.
  LoadedModule* PseudoModule(const std::u16string& name) const;
  int PseudoIndexLocked(const LoadedModule* module) const;

  std::mutex m_mutex;
  std::vector<LoadedModule*> m_modules;  // the program and the pseudo-modules first
  std::vector<LoadedModule*> m_pseudo;   // in the order of PseudoModules::Table
  LoadedModule* m_program;
};

}  // namespace platform
