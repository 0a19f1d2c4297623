// The named exports of the "coredll.dll" pseudo-module.

#include "module/CoreDllExports.h"

#include "module/ModuleTable.h"

namespace platform {

CoreDllExports& CoreDllExports::Instance() {
  static CoreDllExports* exports = new CoreDllExports;  // lives until exit: modules may ask at any time
  return *exports;
}

bool CoreDllExports::Add(const char* name, FARPROC address) {
  if (!name || !address)
    return false;
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_exports.emplace(name, address).second;
}

FARPROC CoreDllExports::Find(const char* name) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto found = m_exports.find(name);
  return found == m_exports.end() ? nullptr : found->second;
}

bool RegisterCoreDllExport(const char* name, FARPROC address) {
  return CoreDllExports::Instance().Add(name, address);
}

}  // namespace platform
