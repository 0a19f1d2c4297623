// Open registry keys of this process: HKEY values and the keys they name.
#pragma once

#include "registry/RegistryDatabase.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

class KeyHandleTable {
 public:
  static KeyHandleTable& Instance();

  // A new handle to key.
  HKEY Open(KeyId key);
  // The key of an open handle or of one of the predefined roots;
  // ERROR_INVALID_HANDLE for anything else. *values (when asked) is the
  // handle's reading of every value, or null when it has none.
  LONG Resolve(HKEY handle, KeyId* key, std::shared_ptr<const ValueSnapshot>* values = nullptr);
  // Gives an open handle a reading of its key's values (null: none); later
  // queries through the handle answer from it.
  LONG SetValues(HKEY handle, std::shared_ptr<const ValueSnapshot> values);
  // Closing a predefined root succeeds and changes nothing.
  LONG Close(HKEY handle);
  // Forgets every open handle (the device root changes under them).
  void Clear();

 private:
  KeyHandleTable() = default;

  struct OpenKey {
    KeyId key;
    std::shared_ptr<const ValueSnapshot> values;
  };

  std::mutex m_mutex;
  std::unordered_map<uintptr_t, OpenKey> m_keys;
  uintptr_t m_lastSerial = 0;
};

}  // namespace platform
