#include "foundation/LeftoverFiles.h"

#include <aygshell.h>

#include <cstring>
#include <new>

#include <vocel/scopedlock.h>

#include "foundation/RegKey.h"

LeftoverFiles TheLeftoverFiles;

namespace {

constexpr WCHAR kWatchClass[] = u"LeftoverFilesWatch";
// The most the registry value can hold: every entry with its identity and
// terminator, and the list's.
constexpr DWORD kMaxEntryChars = MAX_PATH + kFileIdentityChars;
constexpr DWORD kMaxListChars = LeftoverFiles::kMaxEntries * kMaxEntryChars + 1;
// What our operations make: a hidden file they may delete.
constexpr DWORD kNeverPartialFiles = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM;

// Only what our operations make is ever listed: a full device path with
// our suffix.
bool IsPartialFileName(const WCHAR* path) {
  const size_t length = wcslen(path);
  const size_t suffix = wcslen(kPartialFileSuffix);
  return path[0] == u'\\' && length < MAX_PATH && length > suffix &&
         _wcsicmp(path + length - suffix, kPartialFileSuffix) == 0;
}

// The first folder of a device path ("\Storage Card\a\b" -> "\Storage
// Card"): where a storage card's files live.
void TopFolder(const WCHAR* path, WCHAR* out) {
  const WCHAR* end = wcschr(path + 1, u'\\');
  const size_t length = end ? static_cast<size_t>(end - path) : wcslen(path);
  std::memcpy(out, path, length * sizeof(WCHAR));
  out[length] = 0;
}

enum class Outcome { Removed, Waiting, Forgotten };

// Only the very file the operation made goes, and only while it is still
// the hidden partial file it was: one the operation had already made
// visible is complete and, like any file someone else put there, stays.
Outcome TryRemove(const WCHAR* path, BOOL identified, const FileIdentity& identity) {
  if (!identified)
    return Outcome::Forgotten;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Gone only when missing from a folder that is there; any other
    // failure to look waits for a later sweep.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      return Outcome::Waiting;
    WCHAR top[MAX_PATH];
    TopFolder(path, top);
    return GetFileAttributesW(top) == INVALID_FILE_ATTRIBUTES ? Outcome::Waiting : Outcome::Forgotten;
  }
  if (!(attributes & FILE_ATTRIBUTE_HIDDEN) || (attributes & kNeverPartialFiles) || !StillSameFile(path, identity))
    return Outcome::Forgotten;
  return DeleteFileW(path) ? Outcome::Removed : Outcome::Waiting;
}

}  // namespace

LeftoverFiles::LeftoverFiles() { InitializeCriticalSection(&m_lock); }

// Only memory is freed: the watch window, if any, ends with its thread.
LeftoverFiles::~LeftoverFiles() { DeleteCriticalSection(&m_lock); }

BOOL LeftoverFiles::Open(const WCHAR* keyPath) {
  Watch(FALSE);
  device::ScopedLock lock(&m_lock);
  m_entries.Clear();
  m_keyPath[0] = 0;
  if (!keyPath || !keyPath[0] || wcslen(keyPath) >= MAX_PATH)
    return !keyPath || !keyPath[0];
  wcscpy(m_keyPath, keyPath);
  return Load();
}

BOOL LeftoverFiles::Load() {
  RegKey key(m_keyPath, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, FALSE))
    return TRUE;  // nothing stored yet
  DWORD size = 0;
  if (!key.QueryValue(kValueName, nullptr, &size))
    return TRUE;
  if (key.LastType() != REG_MULTI_SZ || size > kMaxListChars * sizeof(WCHAR))
    return FALSE;
  WCHAR* list = new (std::nothrow) WCHAR[kMaxListChars + 2];
  if (!list)
    return FALSE;
  BOOL read = key.QueryValue(kValueName, list, &size);
  if (read) {
    // A list without its terminators ends here.
    list[size / sizeof(WCHAR)] = 0;
    list[size / sizeof(WCHAR) + 1] = 0;
    for (const WCHAR* entry = list; *entry && read; entry += wcslen(entry) + 1)
      read = AddStoredEntry(entry);
  }
  delete[] list;
  return read;
}

// One entry of the stored list: "path" or "path|identity". An entry that is
// neither is dropped; one without an identity is kept for the sweep to
// forget, the file left alone.
BOOL LeftoverFiles::AddStoredEntry(const WCHAR* text) {
  WCHAR path[MAX_PATH];
  const WCHAR* separator = wcschr(text, kIdentitySeparator);
  const size_t length = separator ? static_cast<size_t>(separator - text) : wcslen(text);
  if (length >= MAX_PATH)
    return TRUE;
  std::memcpy(path, text, length * sizeof(WCHAR));
  path[length] = 0;
  if (!IsPartialFileName(path) || Find(path) >= 0)
    return TRUE;
  FileIdentity identity;
  const BOOL identified = separator && ParseFileIdentity(separator + 1, &identity);
  Entry* entry = AddEntry(path, FALSE);
  if (!entry)
    return FALSE;
  entry->identified = identified;
  if (identified)
    entry->identity = identity;
  return TRUE;
}

// The whole list, as one value; none when it is empty.
BOOL LeftoverFiles::Store() const {
  if (!m_keyPath[0])
    return TRUE;
  RegKey key(m_keyPath, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, TRUE))
    return FALSE;
  if (m_entries.count == 0) {
    const LONG result = RegDeleteValueW(key.Handle(), kValueName);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  WCHAR* list = new (std::nothrow) WCHAR[kMaxListChars];
  if (!list)
    return FALSE;
  DWORD chars = 0;
  for (int i = 0; i < m_entries.count; ++i) {
    const Entry& entry = m_entries.items[i];
    const size_t length = wcslen(entry.path);
    std::memcpy(list + chars, entry.path, length * sizeof(WCHAR));
    chars += static_cast<DWORD>(length);
    if (entry.identified) {
      list[chars++] = kIdentitySeparator;
      FormatFileIdentity(entry.identity, list + chars);
      chars += kFileIdentityChars - 1;
    }
    list[chars++] = 0;
  }
  list[chars++] = 0;
  const BOOL stored = RegSetValueExW(key.Handle(), kValueName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list),
                                     chars * sizeof(WCHAR)) == ERROR_SUCCESS;
  delete[] list;
  return stored;
}

int LeftoverFiles::Find(const WCHAR* path) const {
  for (int i = 0; i < m_entries.count; ++i) {
    if (_wcsicmp(m_entries.items[i].path, path) == 0)
      return i;
  }
  return -1;
}

void LeftoverFiles::Forget(int index) {
  std::memmove(m_entries.items + index, m_entries.items + index + 1,
               static_cast<size_t>(m_entries.count - index - 1) * sizeof(Entry));
  --m_entries.count;
}

// A full list gives up its oldest waiting file: its card has been out for
// a long time.
LeftoverFiles::Entry* LeftoverFiles::AddEntry(const WCHAR* path, BOOL inUse) {
  if (m_entries.count >= kMaxEntries) {
    int oldest = 0;
    while (oldest < m_entries.count && m_entries.items[oldest].inUse)
      ++oldest;
    if (oldest == m_entries.count)
      return nullptr;
    Forget(oldest);
  }
  Entry* entry = m_entries.AddKeeping(1);
  if (!entry)
    return nullptr;
  std::memset(entry, 0, sizeof *entry);
  wcscpy(entry->path, path);
  entry->inUse = inUse;
  return entry;
}

BOOL LeftoverFiles::Claim(const WCHAR* path, BOOL* listedBefore) {
  *listedBefore = FALSE;
  if (!path || !IsPartialFileName(path))
    return FALSE;
  device::ScopedLock lock(&m_lock);
  const int index = Find(path);
  if (index >= 0) {
    Entry& entry = m_entries.items[index];
    if (entry.inUse)
      return FALSE;
    if (TryRemove(entry.path, entry.identified, entry.identity) != Outcome::Waiting)
      entry.identified = FALSE;  // gone, or someone else's: nothing of ours is there now
    entry.inUse = TRUE;
    *listedBefore = TRUE;
    return TRUE;
  }
  if (!AddEntry(path, TRUE))
    return FALSE;
  if (Store())
    return TRUE;
  --m_entries.count;  // the last one, just added
  return FALSE;
}

BOOL LeftoverFiles::Made(const WCHAR* path) {
  FileIdentity identity;
  if (!path || !ReadFileIdentity(path, &identity))
    return FALSE;
  device::ScopedLock lock(&m_lock);
  const int index = Find(path);
  if (index < 0)
    return FALSE;
  Entry& entry = m_entries.items[index];
  entry.identity = identity;
  entry.identified = TRUE;
  if (Store())
    return TRUE;
  entry.identified = FALSE;  // what the registry holds says nothing of it either
  return FALSE;
}

void LeftoverFiles::Release(const WCHAR* path, BOOL leftBehind) {
  device::ScopedLock lock(&m_lock);
  const int index = path ? Find(path) : -1;
  if (index < 0)
    return;
  m_entries.items[index].inUse = FALSE;
  if (leftBehind)
    return;
  Forget(index);
  Store();  // a stale entry only names a file that is gone
}

int LeftoverFiles::Count() {
  device::ScopedLock lock(&m_lock);
  return m_entries.count;
}

int LeftoverFiles::Sweep() {
  int waiting = 0;
  {
    device::ScopedLock lock(&m_lock);
    const int count = m_entries.count;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const Entry& entry = m_entries.items[i];
      if (entry.inUse || TryRemove(entry.path, entry.identified, entry.identity) == Outcome::Waiting) {
        waiting += entry.inUse ? 0 : 1;
        m_entries.items[kept++] = entry;
      }
    }
    m_entries.count = kept;
    if (kept != count)
      Store();
  }
  Watch(waiting > 0);
  return waiting;
}

// A storage card that comes back is told as an added drive.
void LeftoverFiles::Watch(BOOL on) {
  if (!on && m_watch) {
    SHChangeNotifyDeregister(m_watch);
    DestroyWindow(m_watch);
    m_watch = nullptr;
  }
  if (!on || m_watch)
    return;
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WatchProc;
  windowClass.lpszClassName = kWatchClass;
  RegisterClassW(&windowClass);  // fails harmlessly once registered
  m_watch = CreateWindowW(kWatchClass, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!m_watch)
    return;
  WCHAR root[] = u"\\";
  SHCHANGENOTIFYENTRY entry = {static_cast<DWORD>(SHCNE_DRIVEADD), root, FALSE};
  if (!SHChangeNotifyRegister(m_watch, &entry)) {
    DestroyWindow(m_watch);
    m_watch = nullptr;
  }
}

LRESULT CALLBACK LeftoverFiles::WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_FILECHANGEINFO)
    return DefWindowProcW(window, message, wParam, lParam);
  if (lParam)
    SHChangeNotifyFree(reinterpret_cast<FILECHANGENOTIFY*>(lParam));
  TheLeftoverFiles.Sweep();
  return 0;
}
