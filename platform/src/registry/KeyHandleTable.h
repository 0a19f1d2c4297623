// Open registry keys of this process: HKEY values and the keys they name.
#pragma once

#include "registry/RegistryDatabase.h"

#include <windows.h>

#include <mutex>
#include <unordered_map>

namespace platform {

class KeyHandleTable {
 public:
  static KeyHandleTable& Instance();

  // A new handle to key.
  HKEY Open(KeyId key);
  // The key of an open handle or of one of the predefined roots;
  // ERROR_INVALID_HANDLE for anything else.
  LONG Resolve(HKEY handle, KeyId* key);
  // Closing a predefined root succeeds and changes nothing.
  LONG Close(HKEY handle);
  // Forgets every open handle (the device root changes under them).
  void Clear();

 private:
  KeyHandleTable() = default;

  std::mutex m_mutex;
  std::unordered_map<uintptr_t, KeyId> m_keys;
  uintptr_t m_lastSerial = 0;
};

}  // namespace platform
