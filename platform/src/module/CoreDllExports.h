// The named exports of the "coredll.dll" pseudo-module.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {

class CoreDllExports {
 public:
  // Usable from static initialisers of the layer's other files.
  static CoreDllExports& Instance();

  bool Add(const char* name, FARPROC address);
  FARPROC Find(const char* name);

 private:
  CoreDllExports() = default;

  std::mutex m_mutex;
  std::unordered_map<std::string, FARPROC> m_exports;
};

}  // namespace platform
