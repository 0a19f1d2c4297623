// Registry API: argument checks and the platform's buffer protocols over the
// store and the handle table.

#include "registry/KeyHandleTable.h"
#include "registry/KeyName.h"
#include "registry/RegistryDatabase.h"
#include "registry/RegistryStamp.h"

#include <vocel/device.h>
#include <vocel/registry.h>

#include <cstring>

using platform::KeyHandleTable;
using platform::KeyId;
using platform::RegistryDatabase;

namespace {

// Handles and the open database belong to one device root.
void DropRootState() {
  // Key ids held by handles are row ids of the database being closed; under another root the same
  // number could name a different key or none, so the handles go together with the connection.
  RegistryDatabase::Instance().Close();
  KeyHandleTable::Instance().Clear();
}

// The initializer runs the registration while statics are set up, before any root change can be
// missed later; the comma expression only gives the constant a value to hold, and nothing reads
// it.
[[maybe_unused]] const bool s_rootHookAdded = (device::AddRootChangeHook(DropRootState), true);

// A null name and an empty one both become the empty string, which names the key's default value.
std::u16string ValueName(LPCWSTR name) {
  return name ? std::u16string(name) : std::u16string();
}

// The limit holds for one component, not for the whole path, so a long path of short names passes,
// as does an empty path.
bool NamesFitLimit(const platform::KeyPath& path) {
  for (const std::u16string& component : path) {
    if (component.size() > platform::kMaxKeyNameLength)
      return false;
  }
  return true;
}

// Copies name with its NUL into a buffer of *capacity characters; on
// success *capacity becomes the name's length. False (nothing written) when
// it does not fit.
bool CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD capacity) {
  // The added one is the NUL. "Run" needs a capacity of 4: with 3 the call fails and leaves
  // *capacity as it was, with 4 it succeeds and *capacity becomes 3.
  if (name.size() + 1 > *capacity)
    return false;
  std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  *capacity = static_cast<DWORD>(name.size());
  return true;
}

// A write through a handle ends its reading of the values, which would no
// longer hold what the handle wrote.
void ForgetValues(HKEY handle) {
  // With a null snapshot in place, RegQueryValueExW goes back to the database for this handle.
  KeyHandleTable::Instance().SetValues(handle, nullptr);
}

// The size protocol shared by RegQueryValueExW and RegEnumValueW.
LONG AnswerData(const std::string& data, LPBYTE buffer, LPDWORD capacity) {
  // Without a size pointer the caller wants only the type or whether the value exists; both
  // callers have already refused a buffer that comes without one.
  if (!capacity)
    return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  // For 10 bytes of data and a capacity of 4, nothing is copied, *capacity becomes 10 and the
  // answer is ERROR_MORE_DATA. A null buffer also gets 10 but with ERROR_SUCCESS, whatever the
  // capacity held, which is how a caller asks for the size first.
  if (buffer && *capacity < size) {
    *capacity = size;
    return ERROR_MORE_DATA;
  }
  if (buffer && size)
    std::memcpy(buffer, data.data(), size);
  *capacity = size;
  return ERROR_SUCCESS;
}

// The store keeps no class for a key, so it reads as an empty string: a NUL when there is room for
// one, and a length of 0.
void ClearClass(LPWSTR buffer, LPDWORD capacity) {
  if (buffer && capacity && *capacity > 0)
    buffer[0] = 0;
  if (capacity)
    *capacity = 0;
}

// No write time comes back from the store, so callers get zero instead of whatever their variable
// held.
void ClearTime(PFILETIME time) {
  if (time)
    *time = FILETIME{0, 0};
}

}  // namespace

// --- RegCreateKeyExW ---------------------------------------------------------
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult)
    return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  KeyId start;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &start); error != ERROR_SUCCESS)
    return error;
  platform::KeyPath path = platform::SplitKeyPath(lpSubKey);
  // Checked before the store is called, so a path with one name too long creates none of its
  // leading keys.
  if (!NamesFitLimit(path))
    return ERROR_INVALID_PARAMETER;
  KeyId key;
  bool created;
  if (LONG error = RegistryDatabase::Instance().CreateKey(start, path, &key, &created); error != ERROR_SUCCESS)
    return error;
  *phkResult = KeyHandleTable::Instance().Open(key);
  // Written only on success; after an error the caller's variable keeps its old content, while
  // *phkResult is null.
  if (lpdwDisposition)
    *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// --- RegOpenKeyExW -----------------------------------------------------------
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  if (!phkResult)
    return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  KeyId start;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &start); error != ERROR_SUCCESS)
    return error;
  KeyId key;
  // Name lengths are not checked here as they are in RegCreateKeyExW: the lookup alone decides.
  LONG error = RegistryDatabase::Instance().OpenKey(start, platform::SplitKeyPath(lpSubKey), &key);
  if (error != ERROR_SUCCESS)
    return error;
  *phkResult = KeyHandleTable::Instance().Open(key);
  return ERROR_SUCCESS;
}

// --- RegCloseKey -------------------------------------------------------------
LONG RegCloseKey(HKEY hKey) {
  return KeyHandleTable::Instance().Close(hKey);
}

// --- RegFlushKey -------------------------------------------------------------
LONG RegFlushKey(HKEY hKey) {
  KeyId key;
  // The id is needed only to refuse a bad handle; the flush covers the whole database, not one
  // key.
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &key); error != ERROR_SUCCESS)
    return error;
  return RegistryDatabase::Instance().Flush();
}

// --- RegDeleteKeyW -----------------------------------------------------------
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  KeyId start;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &start); error != ERROR_SUCCESS)
    return error;
  // A path without components deletes the handle's own key and everything below it. No handle is
  // closed here; that remains the caller's task.
  return RegistryDatabase::Instance().DeleteKey(start, platform::SplitKeyPath(lpSubKey));
}

// --- RegQueryValueExW --------------------------------------------------------
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData)
    return ERROR_INVALID_PARAMETER;
  KeyId key;
  // Sharing ownership keeps the snapshot alive for this call even if a write on another thread
  // detaches it from the handle meanwhile.
  std::shared_ptr<const platform::ValueSnapshot> values;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &key, &values); error != ERROR_SUCCESS)
    return error;
  platform::StoredValue value;
  if (values) {
    // A snapshot answers alone: a name missing from it is reported as not found without asking the
    // database. Its keys are folded names, so the name must be folded before the search.
    auto found = values->find(platform::FoldName(ValueName(lpValueName)));
    if (found == values->end())
      return ERROR_FILE_NOT_FOUND;
    value = found->second;
  } else if (LONG error = RegistryDatabase::Instance().QueryValue(key, ValueName(lpValueName), &value.type, &value.data);
             error != ERROR_SUCCESS) {
    return error;
  }
  // Set before the size check, so a caller that gets ERROR_MORE_DATA still learns the type.
  if (lpType)
    *lpType = value.type;
  return AnswerData(value.data, lpData, lpcbData);
}

// --- RegSetValueExW ----------------------------------------------------------
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  // Null data with a size of 0 is allowed and stores an empty value.
  if (!lpData && cbData > 0)
    return ERROR_INVALID_PARAMETER;
  std::u16string name = ValueName(lpValueName);
  if (name.size() > platform::kMaxValueNameLength)
    return ERROR_INVALID_PARAMETER;
  KeyId key;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &key); error != ERROR_SUCCESS)
    return error;
  // Dropped before the write, so no query after the commit can be answered from the old values. If
  // the write then fails, the only cost is that queries read the database again.
  ForgetValues(hKey);
  return RegistryDatabase::Instance().SetValue(key, name, dwType, lpData, cbData);
}

// --- RegDeleteValueW ---------------------------------------------------------
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  KeyId key;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &key); error != ERROR_SUCCESS)
    return error;
  ForgetValues(hKey);
  return RegistryDatabase::Instance().DeleteValue(key, ValueName(lpValueName));
}

// --- RegEnumKeyExW -----------------------------------------------------------
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName)
    return ERROR_INVALID_PARAMETER;
  KeyId key;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &key); error != ERROR_SUCCESS)
    return error;
  std::u16string name;
  if (LONG error = RegistryDatabase::Instance().EnumKey(key, dwIndex, &name); error != ERROR_SUCCESS)
    return error;
  // Here *lpcchName is left unchanged, so the caller does not learn the length it needs; the class
  // and time outputs are untouched too.
  if (!CopyName(name, lpName, lpcchName))
    return ERROR_MORE_DATA;
  ClearClass(lpClass, lpcchClass);
  ClearTime(lpftLastWriteTime);
  return ERROR_SUCCESS;
}

// --- RegEnumValueW -----------------------------------------------------------
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
    return ERROR_INVALID_PARAMETER;
  KeyId key;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &key); error != ERROR_SUCCESS)
    return error;
  std::u16string name;
  DWORD type;
  std::string data;
  if (LONG error = RegistryDatabase::Instance().EnumValue(key, dwIndex, &name, &type, &data); error != ERROR_SUCCESS)
    return error;
  // The name is delivered before the data is checked, so ERROR_MORE_DATA for the data leaves
  // *lpcchValueName already reduced. "Path" with a capacity of 16 leaves 4, and a retry needs at
  // least 5, so the caller must set the capacity again.
  if (!CopyName(name, lpValueName, lpcchValueName))
    return ERROR_MORE_DATA;
  if (lpType)
    *lpType = type;
  return AnswerData(data, lpData, lpcbData);
}

// --- RegQueryInfoKeyW --------------------------------------------------------
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcchMaxSubKeyLen, LPDWORD lpcchMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcchMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime) {
  KeyId key;
  if (LONG error = KeyHandleTable::Instance().Resolve(hKey, &key); error != ERROR_SUCCESS)
    return error;
  platform::KeyInfo info;
  if (LONG error = RegistryDatabase::Instance().QueryInfo(key, &info); error != ERROR_SUCCESS)
    return error;
  // Each of these outputs is optional, and a null pointer skips it.
  auto answer = [](LPDWORD out, DWORD value) {
    if (out)
      *out = value;
  };
  ClearClass(lpClass, lpcchClass);
  answer(lpcSubKeys, info.subKeys);
  answer(lpcchMaxSubKeyLen, info.maxSubKeyNameLength);
  answer(lpcchMaxClassLen, 0);
  answer(lpcValues, info.values);
  answer(lpcchMaxValueNameLen, info.maxValueNameLength);
  answer(lpcbMaxValueLen, info.maxValueSize);
  answer(lpcbSecurityDescriptor, 0);
  ClearTime(lpftLastWriteTime);
  return ERROR_SUCCESS;
}

// --- device::ReadKeyValuesAtOnce ---------------------------------------------
namespace device {

bool ReadKeyStamp(HKEY key, RegistryStamp* stamp) {
  KeyId id;
  // The order of the tests matters: id is set only once Resolve succeeds. The three roots, ids 1
  // to 3, get no stamp, matching RegistryStampHolds, which refuses them as well.
  return stamp && KeyHandleTable::Instance().Resolve(key, &id) == ERROR_SUCCESS && id > RegistryDatabase::kLocalMachine &&
         platform::ReadStampOfKey(id, stamp, platform::StampRead::Taking);
}

LONG ReadKeyValuesAtOnce(HKEY key) {
  KeyId id;
  if (LONG error = KeyHandleTable::Instance().Resolve(key, &id); error != ERROR_SUCCESS)
    return error;
  // Filled completely before the handle gets it, so no query sees half a snapshot, and a failed
  // read leaves the handle as it was.
  auto values = std::make_shared<platform::ValueSnapshot>();
  if (LONG error = RegistryDatabase::Instance().ReadValues(id, values.get()); error != ERROR_SUCCESS)
    return error;
  return KeyHandleTable::Instance().SetValues(key, std::move(values));
}

LONG WriteKeyValuesAtOnce(HKEY key, const KeyValueWrite* values, DWORD count) {
  return ChangeKeyValuesAtOnce(key, values, count, nullptr, 0);
}

LONG ChangeKeyValuesAtOnce(HKEY key, const KeyValueWrite* values, DWORD count, const LPCWSTR* removed,
                           DWORD removedCount) {
  if ((!values && count > 0) || (!removed && removedCount > 0))
    return ERROR_INVALID_PARAMETER;
  std::vector<platform::ValueWrite> writes(count);
  // The whole batch is checked before the handle is resolved or the store touched, so one bad
  // entry among ten means none is written.
  for (DWORD i = 0; i < count; ++i) {
    if (!values[i].data && values[i].size > 0)
      return ERROR_INVALID_PARAMETER;
    writes[i].name = ValueName(values[i].name);
    if (writes[i].name.size() > platform::kMaxValueNameLength)
      return ERROR_INVALID_PARAMETER;
    writes[i].type = values[i].type;
    // Only the pointer is taken, so the caller's bytes must stay valid until this call returns.
    writes[i].data = values[i].data;
    writes[i].size = values[i].size;
  }
  std::vector<std::u16string> removals(removedCount);
  for (DWORD i = 0; i < removedCount; ++i) {
    removals[i] = ValueName(removed[i]);
    if (removals[i].size() > platform::kMaxValueNameLength)
      return ERROR_INVALID_PARAMETER;
  }
  KeyId id;
  if (LONG error = KeyHandleTable::Instance().Resolve(key, &id); error != ERROR_SUCCESS)
    return error;
  // Once for the whole batch, and even when both counts are 0.
  ForgetValues(key);
  return RegistryDatabase::Instance().ChangeValues(id, writes, removals);
}

}  // namespace device
