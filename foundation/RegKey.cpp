/*
 * Works on one registry key at a time. The constructor merely stores root and path; Open joins
 * them with an optional sub-key and obtains m_key, and the value methods then work through that
 * handle, returning FALSE while it is null. The typed queries go through QueryValue, which also
 * records the value's type in m_lastType. Open with create asks for KEY_WRITE alone, so a caller
 * that wants to read afterwards opens the key again without it.
 */
#include "foundation/RegKey.h"

#include <vocel/registry.h>

#include <new>

namespace {

constexpr WCHAR kSeparator = u'\\';
constexpr DWORD kMaxPathChars = MAX_PATH - 1;

}  // namespace

RegKey::RegKey(const WCHAR* path, HKEY root)
    : m_root(root), m_key(nullptr), m_lastType(0), m_openError(ERROR_FILE_NOT_FOUND) {
  m_path[0] = 0;
  if (path) {
    // wcsncpy writes no terminator when path has 259 or more characters, so the last element is
    // set by hand; the excess is dropped.
    wcsncpy(m_path, path, kMaxPathChars);
    m_path[kMaxPathChars] = 0;
  }
  // BuildFullPath puts its own separator before a sub-key, so a stored one would be doubled. A
  // path of nothing but separators becomes empty.
  for (size_t length = wcslen(m_path); length > 0 && m_path[length - 1] == kSeparator; --length)
    m_path[length - 1] = 0;
}

RegKey::~RegKey() { Close(); }

BOOL RegKey::BuildFullPath(const WCHAR* subKey, WCHAR* out) const {
  size_t pathLength = wcslen(m_path);
  size_t subKeyLength = subKey ? wcslen(subKey) : 0;
  // The separator counts only with a sub-key: a path of 8 and a sub-key of 5 characters need 14.
  // The limit of 259 leaves room for the terminator, so out must hold MAX_PATH characters.
  size_t total = pathLength + (subKeyLength ? subKeyLength + 1 : 0);
  if (total == 0 || total > kMaxPathChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  wcscpy(out, m_path);
  if (subKeyLength) {
    out[pathLength] = kSeparator;
    wcscpy(out + pathLength + 1, subKey);
  }
  return TRUE;
}

BOOL RegKey::Open(const WCHAR* subKey, BOOL create) {
  // The old handle must go before m_key is overwritten. A path that BuildFullPath refuses returns
  // before m_openError is set; GetLastError tells that case.
  Close();
  WCHAR fullPath[MAX_PATH];
  if (!BuildFullPath(subKey, fullPath))
    return FALSE;
  LONG result;
  if (create) {
    DWORD disposition = 0;
    result = RegCreateKeyExW(m_root, fullPath, 0, nullptr, 0, KEY_WRITE, nullptr, &m_key,
                             &disposition);
    // The disposition tells a new key from an existing one; the next successful query overwrites
    // it.
    if (result == ERROR_SUCCESS)
      m_lastType = disposition;
  } else {
    result = RegOpenKeyExW(m_root, fullPath, 0, KEY_READ, &m_key);
  }
  m_openError = result;
  if (result != ERROR_SUCCESS) {
    // The other methods take a non-null m_key as an open key, so a failed call must leave null.
    m_key = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL RegKey::DeleteSubKey(const WCHAR* name) {
  if (!m_path[0])
    return RegDeleteKeyW(m_root, name) == ERROR_SUCCESS;
  HKEY parent = nullptr;
  // A separate handle is used, so the key held in m_key stays open and unchanged.
  if (RegOpenKeyExW(m_root, m_path, 0, KEY_SET_VALUE, &parent) != ERROR_SUCCESS)
    return FALSE;
  BOOL deleted = RegDeleteKeyW(parent, name) == ERROR_SUCCESS;
  RegCloseKey(parent);
  return deleted;
}

BOOL RegKey::EnumSubKey(DWORD index, WCHAR* name, DWORD* nameChars) {
  if (!m_key)
    return FALSE;
  // The end of the list and a real error both give FALSE. The call overwrites *nameChars, so a
  // caller that loops sets it again before each index.
  return RegEnumKeyExW(m_key, index, name, nameChars, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

BOOL RegKey::Close() {
  if (!m_key)
    return TRUE;
  if (RegCloseKey(m_key) != ERROR_SUCCESS)
    return FALSE;
  m_key = nullptr;
  return TRUE;
}

BOOL RegKey::ReadAllValues() { return m_key && device::ReadKeyValuesAtOnce(m_key) == ERROR_SUCCESS; }

BOOL RegKey::WriteValues(const device::KeyValueWrite* values, DWORD count) {
  return m_key && device::WriteKeyValuesAtOnce(m_key, values, count) == ERROR_SUCCESS;
}

BOOL RegKey::Flush() { return m_key && RegFlushKey(m_key) == ERROR_SUCCESS; }

BOOL RegKey::QueryValue(const WCHAR* name, void* data, DWORD* size) {
  if (!m_key)
    return FALSE;
  DWORD type = 0;
  // size holds the room in bytes on entry and the value's bytes on return. The type goes through a
  // local, so a failed query leaves m_lastType alone.
  if (RegQueryValueExW(m_key, name, nullptr, &type, static_cast<BYTE*>(data), size) !=
      ERROR_SUCCESS)
    return FALSE;
  m_lastType = type;
  return TRUE;
}

BOOL RegKey::SetBinary(const WCHAR* name, const void* data, const DWORD* size) {
  return m_key && RegSetValueExW(m_key, name, 0, REG_BINARY, static_cast<const BYTE*>(data),
                                 *size) == ERROR_SUCCESS;
}

BOOL RegKey::DeleteValue(const WCHAR* name) {
  return m_key && RegDeleteValueW(m_key, name) == ERROR_SUCCESS;
}

BOOL RegKey::QueryString(const WCHAR* name, WCHAR* buffer, DWORD maxChars) {
  if (!buffer) {
    DWORD size = 0;
    return QueryValue(name, nullptr, &size);
  }
  if (maxChars == 0)
    return FALSE;
  buffer[0] = 0;
  DWORD size = 0;
  if (!QueryValue(name, nullptr, &size))
    return FALSE;
  // One character is held back for the terminator. With maxChars 4 the room is 6 bytes; a stored
  // "abc" with its zero takes 8, so it goes through the heap copy, which keeps 3 characters.
  DWORD room = (maxChars - 1) * sizeof(WCHAR);
  DWORD readChars = 0;
  if (size <= room) {
    if (!QueryValue(name, buffer, &size))
      return FALSE;
    readChars = size / sizeof(WCHAR);
  } else {
    // Longer than the buffer: read it whole and keep what fits.
    BYTE* whole = new (std::nothrow) BYTE[size];
    if (!whole)
      return FALSE;
    // The registry gives no partial value for a buffer that is too small, hence the read of the
    // whole value before cutting it.
    BOOL read = QueryValue(name, whole, &size);
    if (read) {
      readChars = size / sizeof(WCHAR) < maxChars - 1 ? size / sizeof(WCHAR) : maxChars - 1;
      memcpy(buffer, whole, readChars * sizeof(WCHAR));
    }
    delete[] whole;
    if (!read)
      return FALSE;
  }
  // Data stored without a terminating zero still ends here; when it had one, this adds a harmless
  // second.
  buffer[readChars] = 0;
  return TRUE;
}

BOOL RegKey::SetString(const WCHAR* name, const WCHAR* text) {
  if (!m_key || !text)
    return FALSE;
  DWORD size = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
  return RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) ==
         ERROR_SUCCESS;
}

BOOL RegKey::QueryDword(const WCHAR* name, DWORD* value) {
  DWORD read = 0;
  DWORD size = sizeof read;
  // size is both limit and check: a longer value does not fit and fails, a shorter one returns a
  // size below 4.
  if (!QueryValue(name, &read, &size) || size != sizeof read)
    return FALSE;
  *value = read;
  return TRUE;
}

BOOL RegKey::SetDword(const WCHAR* name, DWORD value) {
  return m_key && RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
}

BOOL ReadRegString(HKEY root, const WCHAR* keyPath, const WCHAR* valueName, WCHAR* buffer,
                   DWORD maxChars) {
  RegKey key(keyPath, root);
  return key.Open(nullptr, FALSE) && key.QueryString(valueName, buffer, maxChars);
}

BOOL WriteRegString(HKEY root, const WCHAR* keyPath, const WCHAR* valueName, const WCHAR* text) {
  RegKey key(keyPath, root);
  return key.Open(nullptr, TRUE) && key.SetString(valueName, text);
}
