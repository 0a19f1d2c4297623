// Open registry keys of this process.

#include "registry/KeyHandleTable.h"

#include <windows.h>

namespace platform {

namespace {

// Handles are kHandleBase | (serial << 4) | 2: never reused, never 0, above
// the predefined roots' 32-bit values, and never a multiple of 4 like the
// kernel's handles, so that a key passed to CloseHandle (or a kernel handle
// passed to RegCloseKey) is refused instead of closing something else.
static_assert(sizeof(uintptr_t) == 8, "key handles use the upper half of a 64-bit value");
constexpr uintptr_t kHandleBase = uintptr_t(1) << 40;
constexpr uintptr_t kHandleTag = 2;
constexpr int kSerialShift = 4;

bool PredefinedRoot(HKEY handle, KeyId* key) {
  if (handle == HKEY_CLASSES_ROOT)
    *key = RegistryDatabase::kClassesRoot;
  else if (handle == HKEY_CURRENT_USER)
    *key = RegistryDatabase::kCurrentUser;
  else if (handle == HKEY_LOCAL_MACHINE)
    *key = RegistryDatabase::kLocalMachine;
  else
    return false;
  return true;
}

}  // namespace

KeyHandleTable& KeyHandleTable::Instance() {
  static KeyHandleTable* table = new KeyHandleTable;  // lives until exit, like the handles
  return *table;
}

HKEY KeyHandleTable::Open(KeyId key) {
  std::lock_guard<std::mutex> guard(m_mutex);
  uintptr_t value = kHandleBase | (++m_lastSerial << kSerialShift) | kHandleTag;
  m_keys[value] = OpenKey{key, nullptr};
  return reinterpret_cast<HKEY>(value);
}

LONG KeyHandleTable::Resolve(HKEY handle, KeyId* key, std::shared_ptr<const ValueSnapshot>* values) {
  if (values)
    values->reset();
  if (PredefinedRoot(handle, key))
    return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(m_mutex);
  auto found = m_keys.find(reinterpret_cast<uintptr_t>(handle));
  if (found == m_keys.end())
    return ERROR_INVALID_HANDLE;
  *key = found->second.key;
  if (values)
    *values = found->second.values;
  return ERROR_SUCCESS;
}

LONG KeyHandleTable::SetValues(HKEY handle, std::shared_ptr<const ValueSnapshot> values) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto found = m_keys.find(reinterpret_cast<uintptr_t>(handle));
  if (found == m_keys.end())
    return ERROR_INVALID_HANDLE;
  found->second.values = std::move(values);
  return ERROR_SUCCESS;
}

LONG KeyHandleTable::Close(HKEY handle) {
  KeyId root;
  if (PredefinedRoot(handle, &root))
    return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_keys.erase(reinterpret_cast<uintptr_t>(handle)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void KeyHandleTable::Clear() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_keys.clear();
}

}  // namespace platform
