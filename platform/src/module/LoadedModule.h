// One module of the process: the program, the platform's own library, a
// loaded code library or a language module read as a data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/HostFd.h"

namespace platform {

enum class ModuleKind {
  Program,      // the running executable
  Pseudo,       // a library of the device that the platform itself provides ("coredll.dll")
  Code,         // a library mapped with dlopen
  DataFile,     // a file read into memory, a source of resources only
};

class LoadedModule {
 public:
  // library: the dlopen handle (Program and Code); bytes: the file (DataFile).
  LoadedModule(ModuleKind kind, const std::u16string& devicePath, const std::string& hostPath, void* library,
               std::vector<unsigned char>&& bytes);
  // A code library mapped through its file's descriptor (file, taken over).
  LoadedModule(const std::u16string& devicePath, const std::string& hostPath, void* library, HostFd&& file);
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  ModuleKind Kind() const { return m_kind; }
  const std::u16string& DevicePath() const { return m_devicePath; }
  const std::string& HostPath() const { return m_hostPath; }
  void* Library() const { return m_library; }
  const std::vector<unsigned char>& Bytes() const { return m_bytes; }
  // Unique to this loading in the process: a module loaded again, perhaps
  // at the same address, is a new mapping whose resources are checked anew.
  uint64_t Mapping() const { return m_mapping; }

  // The address of a symbol that this module itself defines. A library's
  // dependencies (the platform, the C library) are not searched, as the
  // platform's own loader would not search them.
  void* FindOwnSymbol(const char* name) const;

  // Unmaps a code library (dlclose). The loader names a library mapped
  // through its descriptor "/proc/self/fd/<n>" and finds libraries by name
  // first, so the descriptor stays open while that name is in the loader's
  // list: after the unload, or for good when the loader keeps the library.
  void Unmap();

  int m_references = 1;  // under the module list's lock

 private:
  const ModuleKind m_kind;
  const std::u16string m_devicePath;
  const std::string m_hostPath;
  void* const m_library;
  const std::vector<unsigned char> m_bytes;
  HostFd m_file;
  const uint64_t m_mapping;
};

}  // namespace platform
