// All registry access of the program: a key named by root and path, opened
// for reading or for writing, with typed queries and sets. Usually a local
// object: constructed, opened, used, closed by its destructor.
#pragma once

#include <windows.h>

#include <vocel/registry.h>

class RegKey {
 public:
  // path may be null (empty); trailing '\' characters are removed.
  RegKey(const WCHAR* path, HKEY root);
  virtual ~RegKey();

  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // Closes an open key, then opens path (+ '\' + subKey when subKey is not
  // empty): created with KEY_WRITE when create is set (the disposition goes
  // to LastType), else opened with KEY_READ. Fails when the whole path is
  // empty (the root itself is never opened this way) or longer than 259
  // characters.
  BOOL Open(const WCHAR* subKey, BOOL create);
  // The registry's answer to the last Open (ERROR_FILE_NOT_FOUND: no such
  // key), so that a key that is missing can be told from one that could
  // not be read.
  LONG OpenError() const { return m_openError; }
  // Deletes the named sub-key of path (of the root when path is empty),
  // independent of Open.
  BOOL DeleteSubKey(const WCHAR* name);
  BOOL EnumSubKey(DWORD index, WCHAR* name, DWORD* nameChars);
  // Succeeds when no key is open; when closing fails the handle is kept.
  BOOL Close();
  BOOL Flush();
  // Reads every value of the open key in one registry transaction; the
  // queries that follow, until Close, answer from that reading and see no
  // writes made meanwhile by others. A failure leaves the queries reading
  // value by value.
  BOOL ReadAllValues();
  // Writes count values into the open key in one registry transaction: all
  // of them or, when it fails (or the program ends meanwhile), none.
  BOOL WriteValues(const device::KeyValueWrite* values, DWORD count);

  // Raw read of any type; LastType = the value's type.
  BOOL QueryValue(const WCHAR* name, void* data, DWORD* size);
  BOOL SetBinary(const WCHAR* name, const void* data, const DWORD* size);
  BOOL DeleteValue(const WCHAR* name);
  // Reads at most maxChars - 1 characters and always terminates after what
  // was read; the type is not checked. A null buffer only tests that the
  // value exists. name null = the default value.
  BOOL QueryString(const WCHAR* name, WCHAR* buffer, DWORD maxChars);
  // REG_SZ with its terminating zero; a null text fails without writing.
  BOOL SetString(const WCHAR* name, const WCHAR* text);
  // Succeeds only when exactly 4 bytes are read (of any type); otherwise
  // *value is left as it was.
  BOOL QueryDword(const WCHAR* name, DWORD* value);
  BOOL SetDword(const WCHAR* name, DWORD value);

  // The type of the last query, or the disposition of the last create.
  DWORD LastType() const { return m_lastType; }
  HKEY Handle() const { return m_key; }

 private:
  BOOL BuildFullPath(const WCHAR* subKey, WCHAR* out) const;

  WCHAR m_path[MAX_PATH];
  HKEY m_root;
  HKEY m_key;
  DWORD m_lastType;
  LONG m_openError;
};

// Opens root\keyPath for reading and returns RegKey::QueryString.
BOOL ReadRegString(HKEY root, const WCHAR* keyPath, const WCHAR* valueName, WCHAR* buffer,
                   DWORD maxChars);
// Opens root\keyPath with create and returns RegKey::SetString; a null text
// only creates the key (and returns FALSE).
BOOL WriteRegString(HKEY root, const WCHAR* keyPath, const WCHAR* valueName, const WCHAR* text);
