#include "foundation/LeftoverFiles.h"

#include <aygshell.h>

#include <cstring>

#include <vocel/scopedlock.h>

LeftoverFiles TheLeftoverFiles;

namespace {

constexpr WCHAR kWatchClass[] = u"LeftoverFilesWatch";

// The first folder of a device path ("\Storage Card\a\b" -> "\Storage
// Card"): where a storage card's files live.
void TopFolder(const WCHAR* path, WCHAR* out) {
  const WCHAR* end = wcschr(path + 1, u'\\');
  const size_t length = end ? static_cast<size_t>(end - path) : wcslen(path);
  std::memcpy(out, path, length * sizeof(WCHAR));
  out[length] = 0;
}

enum class Outcome { Removed, Waiting, Forgotten };

// A file is ours only while it is hidden; a visible one of that name was
// made by someone else after we lost sight of ours.
Outcome TryRemove(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    WCHAR top[MAX_PATH];
    TopFolder(path, top);
    return GetFileAttributesW(top) == INVALID_FILE_ATTRIBUTES ? Outcome::Waiting : Outcome::Forgotten;
  }
  if (!(attributes & FILE_ATTRIBUTE_HIDDEN) || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Outcome::Forgotten;
  return DeleteFileW(path) ? Outcome::Removed : Outcome::Waiting;
}

}  // namespace

LeftoverFiles::LeftoverFiles() { InitializeCriticalSection(&m_lock); }

// Only memory is freed: the watch window, if any, ends with its thread.
LeftoverFiles::~LeftoverFiles() { DeleteCriticalSection(&m_lock); }

BOOL LeftoverFiles::Add(const WCHAR* path) {
  if (!path || path[0] != u'\\' || wcslen(path) >= MAX_PATH)
    return FALSE;
  device::ScopedLock lock(&m_lock);
  Entry* entry = m_entries.AddKeeping(1);
  if (!entry)
    return FALSE;
  wcscpy(entry->path, path);
  return TRUE;
}

int LeftoverFiles::Count() {
  device::ScopedLock lock(&m_lock);
  return m_entries.count;
}

int LeftoverFiles::Sweep() {
  int waiting = 0;
  {
    device::ScopedLock lock(&m_lock);
    for (int i = 0; i < m_entries.count; ++i) {
      if (TryRemove(m_entries.items[i].path) == Outcome::Waiting)
        m_entries.items[waiting++] = m_entries.items[i];
    }
    m_entries.count = waiting;
  }
  Watch(waiting > 0);
  return waiting;
}

// A storage card that comes back appears as a new folder in the root.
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
  SHCHANGENOTIFYENTRY entry = {SHCNE_MKDIR | SHCNE_UPDATEDIR, root, FALSE};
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
