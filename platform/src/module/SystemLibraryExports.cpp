// The named exports of the system libraries the platform stands for.

#include "module/SystemLibraryExports.h"

#include "file/NameCompare.h"
#include "module/ModuleTable.h"

namespace platform {

// Keeps one map of named exports per system library, filled by registration and read by lookup
// under a shared mutex. A library's position in this array is also its index into those maps, so
// the order and kSystemLibraryCount must agree with it. Registration starts from a library name,
// while lookup takes the index directly.
const char16_t* const kSystemLibraryNames[kSystemLibraryCount] = {u"coredll.dll", u"aygshell.dll", u"imgdecmp.dll"};

int SystemLibraryIndex(const char16_t* fileName) {
  if (!fileName)
    return -1;
  for (int i = 0; i < kSystemLibraryCount; ++i) {
    if (NamesEqual(fileName, kSystemLibraryNames[i]))
      return i;
  }
  return -1;
}

SystemLibraryExports& SystemLibraryExports::Instance() {
  static SystemLibraryExports* exports = new SystemLibraryExports;  // lives until exit: modules may ask at any time
  return *exports;
}

bool SystemLibraryExports::Add(const char16_t* library, const char* name, FARPROC address) {
  const int index = SystemLibraryIndex(library);
  // An unknown library gives -1, which must be turned away before it indexes m_exports.
  if (index < 0 || !name || !address)
    return false;
  std::lock_guard<std::mutex> guard(m_mutex);
  // The first registration of a name wins; a second one returns false and changes nothing.
  return m_exports[index].emplace(name, address).second;
}

FARPROC SystemLibraryExports::Find(int library, const char* name) {
  // The index comes from the caller, so both ends of its range are checked; a null name could not
  // become a std::string key.
  if (library < 0 || library >= kSystemLibraryCount || !name)
    return nullptr;
  std::lock_guard<std::mutex> guard(m_mutex);
  auto found = m_exports[library].find(name);
  return found == m_exports[library].end() ? nullptr : found->second;
}

bool RegisterSystemExport(const char16_t* library, const char* name, FARPROC address) {
  return SystemLibraryExports::Instance().Add(library, name, address);
}

bool RegisterCoreDllExport(const char* name, FARPROC address) {
  return RegisterSystemExport(u"coredll.dll", name, address);
}

}  // namespace platform
