// Small helpers of the file tests: handles that close themselves and whole
// device files written and read through the platform's own calls.
#pragma once

#include <vocel/device.h>
#include <windows.h>

#include <string>
#include <sys/stat.h>

namespace file_test {

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
  ~ScopedHandle() {
    if (IsValid())
      CloseHandle(m_handle);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return m_handle; }
  bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  void Close() {
    if (IsValid())
      CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle;
};

inline HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
}

// Creates (or replaces) a device file holding bytes.
inline bool WriteDeviceFile(const char16_t* path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  ScopedHandle file(Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS, attributes));
  DWORD written = 0;
  return file.IsValid() && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// The whole contents of a device file; "<missing>" when it cannot be opened.
inline std::string ReadDeviceFile(const char16_t* path) {
  ScopedHandle file(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  if (!file.IsValid())
    return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  return bytes;
}

// Whether the host has an entry (of any kind, a link itself) at path.
inline bool HostExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A folder beside fs/ in the device root: outside the device's "\" but
// where an escape would land.
inline std::string OutsideFolder() {
  return device::Root() + "/outside";
}

}  // namespace file_test
