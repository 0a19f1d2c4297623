// File-change notices over inotify.

#include "shell/ChangeNotifier.h"

#include "file/PathMap.h"
#include "storage/StorageCards.h"

#include <aygshell.h>
#include <vocel/device.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE |
                                    IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
constexpr int kMaxTreeDepth = 32;
// How long a move away waits for the other half of a rename. The kernel
// queues both halves within the one rename, so only a renaming thread held
// up between them makes this wait at all; a move out of every watched
// folder (and what follows it) is told this much later.
constexpr unsigned long long kRenameHalfWaitMs = 100;
// Tells a block of ours in SHChangeNotifyFree from anything else.
constexpr uint32_t kNoticeMagic = 0x46434E31;  // "FCN1"

// One notice as it is posted: the record the window reads, then the paths
// its items point at, in one block that SHChangeNotifyFree frees.
struct NoticeBlock {
  uint32_t magic;
  FILECHANGENOTIFY notify;
  WCHAR paths[1];
};

FILECHANGENOTIFY* MakeNotice(LONG event, const std::u16string& path, const std::u16string& newPath) {
  size_t characters = path.size() + 1 + (newPath.empty() ? 0 : newPath.size() + 1);
  NoticeBlock* block = static_cast<NoticeBlock*>(std::calloc(1, sizeof(NoticeBlock) + characters * sizeof(WCHAR)));
  if (!block)
    return nullptr;
  block->magic = kNoticeMagic;
  block->notify.dwRefCount = 1;
  FILECHANGEINFO& info = block->notify.fci;
  info.cbSize = sizeof info;
  info.wEventId = event;
  info.uFlags = SHCNF_PATH;
  std::memcpy(block->paths, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  info.dwItem1 = reinterpret_cast<DWORD_PTR>(block->paths);
  if (!newPath.empty()) {
    WCHAR* second = block->paths + path.size() + 1;
    std::memcpy(second, newPath.c_str(), (newPath.size() + 1) * sizeof(WCHAR));
    info.dwItem2 = reinterpret_cast<DWORD_PTR>(second);
  }
  // The item as it is now: its attributes, time and size (all 0 when gone).
  const std::u16string& current = newPath.empty() ? path : newPath;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(current.c_str(), GetFileExInfoStandard, &data)) {
    info.dwAttributes = data.dwFileAttributes;
    info.ftModified = data.ftLastWriteTime;
    info.nFileSize = data.nFileSizeLow;
  }
  return &block->notify;
}

LONG EventFor(uint32_t mask) {
  bool folder = (mask & IN_ISDIR) != 0;
  if (mask & (IN_CREATE | IN_MOVED_TO))
    return folder ? SHCNE_MKDIR : SHCNE_CREATE;
  if (mask & (IN_DELETE | IN_MOVED_FROM))
    return folder ? SHCNE_RMDIR : SHCNE_DELETE;
  if (mask & IN_ATTRIB)
    return SHCNE_ATTRIBUTES;
  if (mask & IN_CLOSE_WRITE)
    return SHCNE_UPDATEITEM;
  return 0;
}

unsigned long long MonotonicNowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
         static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL;
}

void ForgetRoot() {
  ChangeNotifier::Instance().Clear();
}

}  // namespace

ChangeNotifier& ChangeNotifier::Instance() {
  static ChangeNotifier* notifier = [] {
    device::AddRootChangeHook(ForgetRoot);
    return new ChangeNotifier;  // lives until exit: its thread reads on
  }();
  return *notifier;
}

bool ChangeNotifier::StartLocked() {
  if (m_inotify >= 0)
    return true;
  m_inotify = inotify_init1(IN_CLOEXEC);
  if (m_inotify < 0)
    return false;
  // The reader reads m_inotify: it is set before the thread starts.
  pthread_t thread;
  if (pthread_create(&thread, nullptr, ReadLoop, this) != 0) {
    close(m_inotify);
    m_inotify = -1;
    return false;
  }
  pthread_detach(thread);
  return true;
}

int ChangeNotifier::AddWatchLocked(const std::string& hostFolder) {
  int watch = inotify_add_watch(m_inotify, hostFolder.c_str(), kWatchedEvents);
  if (watch < 0)
    return -1;
  auto& entry = m_watches[watch];
  // Only when the root's watch begins: a later registration must not take a
  // card whose insertion is still queued for one that was in already, which
  // would keep its news from the registrations made before it.
  if (entry.second == 0 && hostFolder == device::FileSystemRoot())
    NoteInsertedCardsLocked();
  entry.first = hostFolder;
  ++entry.second;
  return watch;
}

// The cards in already when the root is first watched are no news.
void ChangeNotifier::NoteInsertedCardsLocked() {
  const std::string root = device::FileSystemRoot();
  for (const std::string& name : CardFolderNames()) {
    unsigned long long id = 0;
    if (CardMountId(root + "/" + name, &id))
      m_cardMounts.emplace(root + "/" + name, id);
  }
}

bool ChangeNotifier::IsNewInsertionLocked(const std::string& hostFolder) {
  unsigned long long id = 0;
  if (!CardMountId(hostFolder, &id) || id == 0)
    return false;  // no card, or one not fully marked yet
  auto known = m_cardMounts.find(hostFolder);
  if (known != m_cardMounts.end() && known->second == id)
    return false;
  m_cardMounts[hostFolder] = id;
  return true;
}

void ChangeNotifier::DropWatchLocked(int watch) {
  auto found = m_watches.find(watch);
  if (found == m_watches.end() || --found->second.second > 0)
    return;
  inotify_rm_watch(m_inotify, watch);
  m_watches.erase(found);
}

void ChangeNotifier::AddTreeLocked(const std::string& hostFolder, int depth, Registration* registration) {
  int watch = AddWatchLocked(hostFolder);
  if (watch < 0)
    return;
  registration->watches.push_back(watch);
  if (!registration->recursive || depth >= kMaxTreeDepth)
    return;
  DIR* dir = opendir(hostFolder.c_str());
  if (!dir)
    return;
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_type == DT_DIR && std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
      AddTreeLocked(hostFolder + "/" + entry->d_name, depth + 1, registration);
  }
  closedir(dir);
}

bool ChangeNotifier::Register(HWND window, DWORD eventMask, LPCWSTR folder, bool recursive, DWORD* error) {
  MappedPath mapped;
  if (!ResolveDevicePath(folder ? folder : u"\\", LastComponent::Name, &mapped, error))
    return false;
  if (mapped.kind != EntryKind::Folder) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!StartLocked()) {
    *error = ERROR_NO_SYSTEM_RESOURCES;
    return false;
  }
  Registration registration{window, eventMask, recursive, {}};
  AddTreeLocked(mapped.hostPath, 0, &registration);
  if (registration.watches.empty()) {
    *error = ERROR_NO_SYSTEM_RESOURCES;  // the host's watch limit
    return false;
  }
  m_registrations.push_back(std::move(registration));
  return true;
}

bool ChangeNotifier::Deregister(HWND window) {
  std::lock_guard<std::mutex> guard(m_mutex);
  bool any = false;
  for (auto each = m_registrations.begin(); each != m_registrations.end();) {
    if (each->window != window) {
      ++each;
      continue;
    }
    for (int watch : each->watches)
      DropWatchLocked(watch);
    each = m_registrations.erase(each);
    any = true;
  }
  return any;
}

void ChangeNotifier::Clear() {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (const auto& watch : m_watches)
    inotify_rm_watch(m_inotify, watch.first);
  m_watches.clear();
  m_registrations.clear();
  m_cardMounts.clear();
  m_held.clear();
}

void* ChangeNotifier::ReadLoop(void* self) {
  ChangeNotifier* notifier = static_cast<ChangeNotifier*>(self);
  alignas(struct inotify_event) char buffer[16 * 1024];
  for (;;) {
    if (!notifier->WaitForEvents()) {
      notifier->Handle(nullptr, 0);  // tells the moves away whose time ran out
      continue;
    }
    ssize_t length = read(notifier->m_inotify, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR)
      continue;
    if (length <= 0)
      return nullptr;
    notifier->Handle(buffer, static_cast<size_t>(length));
  }
}

bool ChangeNotifier::WaitForEvents() {
  unsigned long long deadline = 0;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Held in the order read: the first that waits runs out first.
    auto waiting = std::find_if(m_held.begin(), m_held.end(), [](const HeldChange& held) { return held.waiting; });
    if (waiting == m_held.end())
      return true;
    deadline = waiting->deadlineMs;
  }
  for (;;) {
    const unsigned long long now = MonotonicNowMs();
    if (now >= deadline)
      return false;
    pollfd watched = {m_inotify, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(deadline - now));
    if (ready == 0)
      return false;
    if (ready > 0 || errno != EINTR)
      return true;  // the read answers
  }
}

void ChangeNotifier::Handle(const char* events, size_t length) {
  std::vector<Change> changes;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (size_t at = 0; at + sizeof(inotify_event) <= length;) {
      const inotify_event* event = reinterpret_cast<const inotify_event*>(events + at);
      at += sizeof(inotify_event) + event->len;
      HoldLocked(event);
    }
    changes = TakeReleasedLocked();
  }
  Route(changes);
}

void ChangeNotifier::HoldLocked(const inotify_event* event) {
  if (event->mask & IN_Q_OVERFLOW) {
    m_held.push_back({{SHCNE_UPDATEDIR, -1, std::string(), std::string()}, 0, false, 0});
    return;
  }
  if (event->mask & IN_IGNORED) {
    m_watches.erase(event->wd);  // the folder went: the kernel dropped its watch
    return;
  }
  auto folder = m_watches.find(event->wd);
  LONG kind = EventFor(event->mask);
  if (folder == m_watches.end() || !event->len || !kind)
    return;
  Change change{kind, event->wd, folder->second.first + "/" + event->name, std::string()};
  if (event->mask & IN_MOVED_FROM) {
    m_held.push_back({change, event->cookie, true, MonotonicNowMs() + kRenameHalfWaitMs});
    return;
  }
  auto from = m_held.end();
  if (event->mask & IN_MOVED_TO) {
    from = std::find_if(m_held.begin(), m_held.end(),
                        [event](const HeldChange& held) { return held.waiting && held.cookie == event->cookie; });
  }
  if (from != m_held.end() && from->change.watch == event->wd) {
    // A rename within the folder: one notice with both names.
    change.event = (event->mask & IN_ISDIR) ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM;
    change.newPath = change.path;
    change.path = from->change.path;
    m_held.erase(from);
    if (event->mask & IN_ISDIR)
      RenameWatchedFoldersLocked(change.path, change.newPath);
  } else if (from != m_held.end()) {
    from->waiting = false;  // moved between folders: gone there, new here
  }
  if (change.event == SHCNE_MKDIR) {
    for (Registration& registration : m_registrations) {
      if (registration.recursive &&
          std::find(registration.watches.begin(), registration.watches.end(), event->wd) != registration.watches.end())
        AddTreeLocked(change.path, 1, &registration);
    }
  }
  m_held.push_back({change, 0, false, 0});
  // A card going in shows as a folder moved into "\" and marked.
  if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO | IN_ATTRIB)) &&
      folder->second.first == device::FileSystemRoot() && IsNewInsertionLocked(change.path))
    m_held.push_back({{SHCNE_DRIVEADD, event->wd, change.path, std::string()}, 0, false, 0});
}

// The kernel keeps a renamed folder's watches (they follow the folder, not
// its name); the names they are told by follow here, before any change
// after the rename is read.
void ChangeNotifier::RenameWatchedFoldersLocked(const std::string& from, const std::string& to) {
  for (auto& watch : m_watches) {
    std::string& folder = watch.second.first;
    if (folder == from)
      folder = to;
    else if (folder.size() > from.size() && folder.compare(0, from.size(), from) == 0 && folder[from.size()] == '/')
      folder = to + folder.substr(from.size());
  }
}

std::vector<ChangeNotifier::Change> ChangeNotifier::TakeReleasedLocked() {
  const unsigned long long now = MonotonicNowMs();
  std::vector<Change> released;
  while (!m_held.empty() && !(m_held.front().waiting && m_held.front().deadlineMs > now)) {
    released.push_back(m_held.front().change);  // a move away that ran out: out of every watched folder
    m_held.pop_front();
  }
  return released;
}

void ChangeNotifier::Route(const std::vector<Change>& changes) {
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const Change& change : changes) {
      for (const Registration& registration : m_registrations) {
        if (!(registration.eventMask & change.event))
          continue;
        if (change.watch < 0) {  // lost track: the whole folder may have changed
          auto folder = m_watches.find(registration.watches.front());
          if (folder != m_watches.end())
            notices.push_back({registration.window, {change.event, -1, folder->second.first, std::string()}});
          continue;
        }
        if (std::find(registration.watches.begin(), registration.watches.end(), change.watch) !=
            registration.watches.end())
          notices.push_back({registration.window, change});
      }
    }
  }
  for (const Notice& notice : notices) {
    std::u16string path = DevicePathFromHost(notice.change.path);
    std::u16string newPath = notice.change.newPath.empty() ? std::u16string() : DevicePathFromHost(notice.change.newPath);
    if (path.empty())
      continue;  // of a device root this process has left
    FILECHANGENOTIFY* record = MakeNotice(notice.change.event, path, newPath);
    if (!record)
      continue;
    if (!PostMessageW(notice.window, WM_FILECHANGEINFO, 0, reinterpret_cast<LPARAM>(record))) {
      SHChangeNotifyFree(record);
      Deregister(notice.window);  // the window is gone
    }
  }
}

}  // namespace platform

using namespace platform;

// --- SHChangeNotifyRegister -----------------------------------------------------
BOOL SHChangeNotifyRegister(HWND hwnd, SHCHANGENOTIFYENTRY* entry) {
  if (!hwnd || !entry || !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!ChangeNotifier::Instance().Register(hwnd, entry->dwEventMask, entry->pszWatchDir, entry->fRecursive != FALSE,
                                           &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// --- SHChangeNotifyDeregister ---------------------------------------------------
BOOL SHChangeNotifyDeregister(HWND hwnd) {
  return ChangeNotifier::Instance().Deregister(hwnd) ? TRUE : FALSE;
}

// --- SHChangeNotifyFree ---------------------------------------------------------
void SHChangeNotifyFree(FILECHANGENOTIFY* notify) {
  if (!notify)
    return;
  NoticeBlock* block =
      reinterpret_cast<NoticeBlock*>(reinterpret_cast<char*>(notify) - offsetof(NoticeBlock, notify));
  if (block->magic != kNoticeMagic)
    return;  // not one of ours, or freed already
  block->magic = 0;
  std::free(block);
}
