/*
 * Turns a list of host names, already matched by the caller, into find data one entry at a time.
 * Start reports the first usable name before it makes a handle, and Next goes on from there. Both
 * run through Advance, which moves the index under the mutex and has Describe look at the entry at
 * that moment, so entries show their present state rather than that of the listing.
 */
#include "file/FolderFind.h"

#include "file/file_private.h"
#include "text/Utf.h"

#include <cstring>
#include <fcntl.h>
#include <new>
#include <utility>

namespace platform {

FolderFind::FolderFind(SharedHostFd folder, bool folderIsRoot, std::vector<std::string> names)
    : m_folder(std::move(folder)), m_folderIsRoot(folderIsRoot), m_names(std::move(names)) {}

HANDLE FolderFind::Start(SharedHostFd folder, bool folderIsRoot, std::vector<std::string> names, WIN32_FIND_DATAW* data,
                         DWORD noEntryError, const struct stat* firstInfo) {
  FolderFind* find = new (std::nothrow) FolderFind(std::move(folder), folderIsRoot, std::move(names));
  DWORD error = ERROR_NOT_ENOUGH_MEMORY;
  HANDLE handle = nullptr;
  // Advance has set its own last error by now; the caller's noEntryError replaces it below. A
  // failed InsertHandle leaves the out-of-memory error in place.
  if (find && !find->Advance(data, firstInfo))
    error = noEntryError;
  else if (find)
    handle = InsertHandle(find);
  if (!handle) {
    if (find)
      find->Release();
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

bool FolderFind::Next(WIN32_FIND_DATAW* data) { return Advance(data, nullptr); }

bool FolderFind::Advance(WIN32_FIND_DATAW* data, const struct stat* firstInfo) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // Entries removed since the listing was taken are skipped.
  while (m_next < m_names.size()) {
    // firstInfo describes index 0 only; if that name is skipped, the following ones are looked up
    // afresh.
    const struct stat* stated = m_next == 0 ? firstInfo : nullptr;
    if (Describe(m_folder, m_folderIsRoot, m_names[m_next++], data, stated))
      return true;
  }
  SetLastError(ERROR_NO_MORE_FILES);
  return false;
}

bool FolderFind::Describe(const SharedHostFd& folder, bool folderIsRoot, const std::string& name, WIN32_FIND_DATAW* data,
                          const struct stat* stated) {
  // Names the device could not hand back to us (a "\", bytes that are not
  // UTF-8, over-long names) are left out rather than listed unusable.
  std::u16string deviceName = FromUtf8(name);
  // At most 259 units pass, which leaves room in cFileName for the ending zero that the memset
  // below provides.
  if (deviceName.empty() || deviceName.size() >= MAX_PATH || deviceName.find(u'\\') != std::u16string::npos ||
      ToUtf8(deviceName) != name)
    return false;
  MappedPath mapped;
  mapped.parent = folder;
  mapped.hostName = name;
  mapped.name = deviceName;
  mapped.isTopLevel = folderIsRoot;
  if (stated)
    ClassifyStatedEntry(&mapped, *stated);
  else
    ClassifyEntry(&mapped);
  if (mapped.kind == EntryKind::Missing || mapped.kind == EntryKind::Other)
    return false;

  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = ReportedAttributes(mapped);
  EntryTimes times = TimesOf(mapped);
  data->ftCreationTime = times.created;
  data->ftLastAccessTime = times.accessed;
  data->ftLastWriteTime = times.written;
  if (mapped.kind == EntryKind::File) {
    unsigned long long size = static_cast<unsigned long long>(mapped.info.st_size);
    // A size of 5 GiB, 0x140000000, is split into high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
  }
  data->dwOID = static_cast<DWORD>(mapped.info.st_ino);
  std::memcpy(data->cFileName, deviceName.data(), deviceName.size() * sizeof(WCHAR));
  return true;
}

}  // namespace platform
