// The modules of the process.

#include "module/ModuleList.h"

#include "file/NameCompare.h"
#include "file/PathMap.h"
#include "file/PathSeparators.h"
#include "module/PseudoModules.h"
#include "module/ProgramLocation.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Keeps the modules of the process: the program, the pseudo-modules, code libraries and data
// files. Load resolves a name to an open file, then either adds a reference to the entry with the
// same kind and host path or opens a new one; Free drops a reference and unloads at zero. The
// mutex guards the list and the reference counts, and it is not held while libraries are mapped or
// unmapped, because their initialisers and finalisers may call back in here. Calls that take a
// handle first look it up in the list.
constexpr char16_t kSystemFolder[] = u"\\Windows";
constexpr char16_t kLibraryExtension[] = u".dll";

// A library's export as its ELF symbol: ELF keeps '@' for symbol versions,
// so an export name that holds one (a decorated C++ member) is exported
// with '$' in its place.
std::string ElfExportName(const char* name) {
  std::string symbol(name);
  // For example, "?Run@@YAXXZ" is looked up as "?Run$$YAXXZ".
  std::replace(symbol.begin(), symbol.end(), '@', '$');
  return symbol;
}

// A dot anywhere in the file name counts, so "my.tool" gets no ".dll" added, while a dot in a
// folder's name does not matter.
bool HasExtension(const std::u16string& path) {
  return FileNamePart(path).find(u'.') != std::u16string::npos;
}

// The whole file open at fd, for a data-file module.
bool ReadWholeFile(int fd, std::vector<unsigned char>* bytes, DWORD* error) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = ERROR_MOD_NOT_FOUND;
    return false;
  }
  bytes->resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  // A read may return less than asked, so the loop goes on until the size from fstat is reached.
  // If the file has shrunk meanwhile, read returns 0 and the count falls short, which is reported
  // as ERROR_READ_FAULT.
  while (done < bytes->size()) {
    ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    done += static_cast<size_t>(got);
  }
  if (done != bytes->size()) {
    *error = ERROR_READ_FAULT;
    return false;
  }
  return true;
}

}  // namespace

ModuleList& ModuleList::Instance() {
  static ModuleList* list = new ModuleList;  // lives until exit: handles outlive static destructors
  return *list;
}

ModuleList::ModuleList()
    : m_program(new LoadedModule(ModuleKind::Program, std::u16string(), std::string(), dlopen(nullptr, RTLD_NOW),
                                 std::vector<unsigned char>())) {
  m_modules.push_back(m_program);
  size_t count = 0;
  const PseudoModules::Entry* table = PseudoModules::Table(&count);
  for (size_t i = 0; i < count; ++i) {
    LoadedModule* module = new LoadedModule(ModuleKind::Pseudo, table[i].devicePath, std::string(), nullptr,
                                            std::vector<unsigned char>());
    // Keeps the order of the table, because a position in m_pseudo is also the index passed to
    // PseudoModules.
    m_pseudo.push_back(module);
    m_modules.push_back(module);
  }
}

// Called without the lock: m_pseudo is filled in the constructor and not changed afterwards.
LoadedModule* ModuleList::PseudoModule(const std::u16string& name) const {
  int index = PseudoModules::IndexOf(name);
  return index < 0 ? nullptr : m_pseudo[static_cast<size_t>(index)];
}

int ModuleList::PseudoIndexLocked(const LoadedModule* module) const {
  auto found = std::find(m_pseudo.begin(), m_pseudo.end(), module);
  return found == m_pseudo.end() ? -1 : static_cast<int>(found - m_pseudo.begin());
}

LoadedModule* ModuleList::FindLocked(HMODULE module) const {
  // The handle is only compared with the list's pointers and not dereferenced, so a stale or
  // made-up one gives null.
  auto found = std::find(m_modules.begin(), m_modules.end(), reinterpret_cast<LoadedModule*>(module));
  return found == m_modules.end() ? nullptr : *found;
}

LoadedModule* ModuleList::FindLoadedLocked(ModuleKind kind, const std::string& hostPath) const {
  for (LoadedModule* module : m_modules) {
    // The kind is part of the key: one file can be listed both as a code library and as a data
    // file.
    if (module->Kind() == kind && module->HostPath() == hostPath)
      return module;
  }
  return nullptr;
}

// Finds the file for a name and leaves it open in found. A rooted path is the one candidate; other
// names are tried in the program's folder, then in the system folder. With the program in \App,
// the code library "tools" is looked for as \App\tools.dll and then \Windows\tools.dll.
bool ModuleList::Locate(const std::u16string& name, LoadAs as, LocatedFile* found, DWORD* error) const {
  std::u16string fileName = name;
  if (as == LoadAs::Code && !HasExtension(fileName))
    fileName += kLibraryExtension;
  std::vector<std::u16string> candidates;
  if (!fileName.empty() && IsPathSeparator(fileName[0])) {
    candidates.push_back(fileName);
  } else {
    candidates.push_back(DeviceFolderOf(ProgramDevicePath()) + u"\\" + fileName);
    candidates.push_back(std::u16string(kSystemFolder) + u"\\" + fileName);
  }
  for (const std::u16string& candidate : candidates) {
    MappedPath mapped;
    DWORD ignored;
    if (!ResolveDevicePath(candidate.c_str(), LastComponent::Name, &mapped, &ignored) ||
        mapped.kind != EntryKind::File)
      continue;
    // Opened now, through the folders' descriptors: the module is made from
    // this very file, whatever replaces a folder on the way meanwhile.
    DWORD openError = ERROR_SUCCESS;
    found->file.Reset(OpenMappedFileForReading(mapped, &openError));
    // A file that exists but cannot be opened ends the search; the next candidate is not tried.
    if (!found->file.IsOpen()) {
      *error = openError == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
      return false;
    }
    found->hostPath = mapped.hostPath;
    return true;
  }
  *error = ERROR_MOD_NOT_FOUND;
  return false;
}

// Maps or reads the module outside the list's lock: a library's
// initialisers may load further modules. A library is mapped through the
// kernel's name of its open descriptor, never by its path again.
LoadedModule* ModuleList::Open(LocatedFile& found, LoadAs as, DWORD* error) const {
  const std::u16string devicePath = DevicePathFromHost(found.hostPath);
  LoadedModule* module = nullptr;
  if (as == LoadAs::Code) {
    // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL keeps
    // the library's symbols out of the lookups of libraries loaded later.
    void* library = dlopen(DescriptorPath(found.file.Get()).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      *error = ERROR_BAD_EXE_FORMAT;  // the file exists: it is not a library this host can load
      return nullptr;
    }
    // std::move is only a cast: when the allocation fails no constructor runs, and found.file
    // still holds the descriptor for the cleanup below.
    module = new (std::nothrow) LoadedModule(devicePath, found.hostPath, library, std::move(found.file));
    if (!module) {
      // Unloaded as a module would be, keeping the descriptor if need be.
      LoadedModule(devicePath, found.hostPath, library, std::move(found.file)).Unmap();
    }
  } else {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(found.file.Get(), &bytes, error))
      return nullptr;
    module = new (std::nothrow)
        LoadedModule(ModuleKind::DataFile, devicePath, found.hostPath, nullptr, std::move(bytes));
  }
  if (!module)
    *error = ERROR_NOT_ENOUGH_MEMORY;
  return module;
}

// Must be called without the lock and with a module that is not in the list, as the pointer is
// dead afterwards.
void ModuleList::Unload(LoadedModule* module) {
  module->Unmap();
  delete module;
}

HMODULE ModuleList::Load(const std::u16string& name, LoadAs as, DWORD* error) {
  // Pseudo-modules come before any file of the same name, but only for code; their references are
  // not counted.
  if (LoadedModule* pseudo = as == LoadAs::Code ? PseudoModule(name) : nullptr)
    return Handle(pseudo);
  LocatedFile found;
  if (!Locate(name, as, &found, error))
    return nullptr;
  const ModuleKind kind = as == LoadAs::Code ? ModuleKind::Code : ModuleKind::DataFile;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (LoadedModule* loaded = FindLoadedLocked(kind, found.hostPath)) {
      ++loaded->m_references;
      return Handle(loaded);
    }
  }
  LoadedModule* opened = Open(found, as, error);
  if (!opened)
    return nullptr;
  std::unique_lock<std::mutex> guard(m_mutex);
  // The lock was free during Open, so the same file may have been added since the first look. The
  // earlier entry wins, which keeps one handle per kind and path.
  if (LoadedModule* loaded = FindLoadedLocked(kind, found.hostPath)) {  // another thread was quicker
    ++loaded->m_references;
    // Unloading may run finalisers that call Free, which would block on this lock.
    guard.unlock();
    Unload(opened);
    return Handle(loaded);
  }
  m_modules.push_back(opened);
  return Handle(opened);
}

bool ModuleList::Free(HMODULE handle) {
  LoadedModule* module;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    module = FindLocked(handle);
    if (!module)
      return false;
    // The decrement stands last, so the program and the pseudo-modules are never counted down. A
    // library loaded twice has 2 references: the first Free leaves 1 and returns here, the second
    // reaches 0 and goes on to unload.
    if (module == m_program || module->Kind() == ModuleKind::Pseudo || --module->m_references > 0)
      return true;
    // Taken off the list before the unload, so that no other thread can find the module while it
    // is going away.
    m_modules.erase(std::find(m_modules.begin(), m_modules.end(), module));
  }
  Unload(module);  // a library's finalisers may free further modules
  return true;
}

// Adds no reference: the handle is good only as long as the loads that hold the module. Code
// libraries are matched by name; a file loaded only as data is not found.
HMODULE ModuleList::Find(const WCHAR* name) {
  if (!name)
    return ProgramModule();
  const std::u16string wanted = WithBackslashes(name);
  if (LoadedModule* pseudo = PseudoModule(wanted))
    return Handle(pseudo);
  // A name with a separator is compared with the whole device path, a bare one with the file name
  // alone. If two folders hold libraries of the same name, the one loaded first is returned.
  const bool byPath = HasPathSeparator(wanted);
  const std::u16string withExtension = HasExtension(wanted) ? wanted : wanted + kLibraryExtension;
  std::lock_guard<std::mutex> guard(m_mutex);
  for (LoadedModule* module : m_modules) {
    if (module->Kind() != ModuleKind::Code)
      continue;
    const std::u16string candidate = byPath ? module->DevicePath() : FileNamePart(module->DevicePath());
    if (NamesEqual(candidate, withExtension))
      return Handle(module);
  }
  return nullptr;
}

// The program's entry was made with an empty path, so its path is asked from ProgramDevicePath
// instead.
bool ModuleList::DevicePath(HMODULE handle, std::u16string* path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  LoadedModule* module = FindLocked(handle);
  if (!module)
    return false;
  *path = module == m_program ? ProgramDevicePath() : module->DevicePath();
  return true;
}

bool ModuleList::FindSymbol(HMODULE handle, const char* name, void** address, DWORD* error) {
  // Held over the whole lookup, so that a Free on another thread cannot delete the module in the
  // middle of it.
  std::lock_guard<std::mutex> guard(m_mutex);
  LoadedModule* module = FindLocked(handle);
  if (!module) {
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  int pseudo = PseudoIndexLocked(module);
  *address = pseudo >= 0 ? reinterpret_cast<void*>(PseudoModules::FindNamed(pseudo, name))
                         : module->FindOwnSymbol(ElfExportName(name).c_str());
  if (!*address)
    *error = ERROR_PROC_NOT_FOUND;
  return *address != nullptr;
}

bool ModuleList::FindOrdinal(HMODULE handle, WORD ordinal, void** address, DWORD* error) {
  std::lock_guard<std::mutex> guard(m_mutex);
  LoadedModule* module = FindLocked(handle);
  if (!module) {
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  // Ordinals exist for pseudo-modules only; for other modules the lookup ends in
  // ERROR_PROC_NOT_FOUND.
  int pseudo = PseudoIndexLocked(module);
  *address = pseudo >= 0 ? reinterpret_cast<void*>(PseudoModules::FindOrdinal(pseudo, ordinal)) : nullptr;
  if (!*address)
    *error = ERROR_PROC_NOT_FOUND;
  return *address != nullptr;
}

// A null handle means the program. The bytes are not copied: *data points into the module and is
// valid only while that stays loaded. The mapping number lets a caller tell a reloaded module from
// the earlier one at the same address.
bool ModuleList::ResourceBytes(HMODULE handle, const unsigned char** data, size_t* size, uint64_t* mapping) {
  std::lock_guard<std::mutex> guard(m_mutex);
  LoadedModule* module = FindLocked(handle ? handle : ProgramModule());
  if (!module || !ResourceBytesOf(*module, data, size))
    return false;
  *mapping = module->Mapping();
  return true;
}

bool ModuleList::ResourceBytesContaining(const void* address, const unsigned char** data, size_t* size,
                                         uint64_t* mapping) {
  std::lock_guard<std::mutex> guard(m_mutex);
  const unsigned char* at = static_cast<const unsigned char*>(address);
  for (LoadedModule* module : m_modules) {
    const unsigned char* bytes = nullptr;
    size_t length = 0;
    // The end is exclusive: an address just past the last byte does not belong to this module.
    if (ResourceBytesOf(*module, &bytes, &length) && at >= bytes && at < bytes + length) {
      *data = bytes;
      *size = length;
      *mapping = module->Mapping();
      return true;
    }
  }
  return false;
}

bool ModuleList::ResourceBytesOf(LoadedModule& module, const unsigned char** data, size_t* size) {
  // A data file offers its whole contents, also when it is empty.
  if (module.Kind() == ModuleKind::DataFile) {
    *data = module.Bytes().data();
    *size = module.Bytes().size();
    return true;
  }
  // Looks only at what the module itself defines; a plain dlsym could return the resources of a
  // library it depends on. Pseudo-modules have no library, so both lookups give null and they
  // offer no resources.
  const void* blob = module.FindOwnSymbol("VocelResources");
  const void* blobSize = module.FindOwnSymbol("VocelResourcesSize");
  if (!blob || !blobSize)
    return false;
  *data = static_cast<const unsigned char*>(blob);
  *size = *static_cast<const size_t*>(blobSize);
  return true;
}

}  // namespace platform
