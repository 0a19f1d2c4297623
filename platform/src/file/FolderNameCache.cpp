// Keeping the names of large folders.

#include "file/FolderNameCache.h"

#include "file/FolderNotices.h"

#include "file/NameCompare.h"
#include "file/PathMap.h"
#include "file/file_private.h"
#include "text/Utf.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Below this a listing costs less than keeping the names. A listing costs
// seven calls and reads every entry; a kept folder answers after one (the
// queued notices; and what the folder is, for a descriptor no walk holds),
// so a folder filled one name at a time by a copy is worth keeping early.
constexpr size_t kMinKeptEntries = 32;
// Folders kept at once; the one looked at least recently goes first.
constexpr size_t kMaxKeptFolders = 8;
constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::u16string Folded(const std::u16string& name) {
  std::u16string folded(name);
  for (char16_t& c : folded)
    c = FoldNameChar(c);
  return folded;
}

struct KeptFolder {
  dev_t device = 0;
  ino_t inode = 0;
  int watch = -1;
  // A descriptor of this folder that walks hand out: while the cache holds
  // it, no other folder can get its number, so the number tells the folder.
  SharedHostFd held;
  // Folded name -> the host names that fold to it, in byte order.
  std::unordered_map<std::u16string, std::vector<std::string>> names;

  void Add(const std::string& hostName) {
    std::vector<std::string>& spellings = names[Folded(FromUtf8(hostName))];
    auto at = std::lower_bound(spellings.begin(), spellings.end(), hostName);
    if (at == spellings.end() || *at != hostName)
      spellings.insert(at, hostName);
  }

  void Remove(const std::string& hostName) {
    auto entry = names.find(Folded(FromUtf8(hostName)));
    if (entry == names.end())
      return;
    std::vector<std::string>& spellings = entry->second;
    spellings.erase(std::remove(spellings.begin(), spellings.end(), hostName), spellings.end());
    if (spellings.empty())
      names.erase(entry);
  }
};

class FolderNameCache {
 public:
  CachedLookup LookUp(int folder, const SharedHostFd* shared, const std::u16string& name, std::string* found);
  void NoteListed(int folder, const SharedHostFd* shared, size_t entries);

 private:
  bool Identify(int folder, dev_t* device, ino_t* inode) const;
  // The kept folder that folder is, or end.
  std::list<KeptFolder>::iterator FindOpen(int folder, const SharedHostFd* shared);
  std::list<KeptFolder>::iterator Find(dev_t device, ino_t inode);
  // Applies every queued notice; all is dropped when the queue overflowed.
  void Drain();
  void Apply(const inotify_event& event);
  void Forget(std::list<KeptFolder>::iterator folder);
  void ForgetAll();
  bool List(int folder, KeptFolder* kept) const;

  std::mutex m_lock;  // everything below
  int m_notices = -1;
  std::list<KeptFolder> m_folders;  // most recently looked at first
};

bool FolderNameCache::Identify(int folder, dev_t* device, ino_t* inode) const {
  struct stat info;
  if (fstat(folder, &info) != 0)
    return false;
  *device = info.st_dev;
  *inode = info.st_ino;
  return true;
}

std::list<KeptFolder>::iterator FolderNameCache::Find(dev_t device, ino_t inode) {
  return std::find_if(m_folders.begin(), m_folders.end(),
                      [&](const KeptFolder& kept) { return kept.device == device && kept.inode == inode; });
}

void FolderNameCache::Drain() {
  if (m_notices < 0)
    return;
  ReadQueuedNotices(m_notices, [this](const inotify_event& event) {
    Apply(event);
    return true;
  });
}

void FolderNameCache::Apply(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    ForgetAll();
    return;
  }
  auto folder = std::find_if(m_folders.begin(), m_folders.end(),
                             [&](const KeptFolder& kept) { return kept.watch == event.wd; });
  if (folder == m_folders.end())
    return;
  if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
    Forget(folder);
    return;
  }
  if (event.len == 0)
    return;
  if (event.mask & (IN_CREATE | IN_MOVED_TO))
    folder->Add(event.name);
  else if (event.mask & (IN_DELETE | IN_MOVED_FROM))
    folder->Remove(event.name);
}

void FolderNameCache::Forget(std::list<KeptFolder>::iterator folder) {
  if (folder->watch >= 0 && m_notices >= 0)
    inotify_rm_watch(m_notices, folder->watch);
  m_folders.erase(folder);
}

void FolderNameCache::ForgetAll() {
  while (!m_folders.empty())
    Forget(m_folders.begin());
}

bool FolderNameCache::List(int folder, KeptFolder* kept) const {
  DIR* dir = OpenListing(folder);
  if (!dir)
    return false;
  while (struct dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      kept->Add(entry->d_name);
  }
  closedir(dir);
  return true;
}

std::list<KeptFolder>::iterator FolderNameCache::FindOpen(int folder, const SharedHostFd* shared) {
  auto kept = std::find_if(m_folders.begin(), m_folders.end(),
                           [folder](const KeptFolder& candidate) { return candidate.held.Get() == folder; });
  if (kept != m_folders.end())
    return kept;
  dev_t device;
  ino_t inode;
  if (!Identify(folder, &device, &inode))
    return m_folders.end();
  kept = Find(device, inode);
  if (kept != m_folders.end() && shared)
    kept->held = *shared;
  return kept;
}

CachedLookup FolderNameCache::LookUp(int folder, const SharedHostFd* shared, const std::u16string& name,
                                     std::string* found) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_folders.empty())
    return CachedLookup::Unknown;
  Drain();
  auto kept = FindOpen(folder, shared);
  if (kept == m_folders.end())
    return CachedLookup::Unknown;
  m_folders.splice(m_folders.begin(), m_folders, kept);
  auto entry = kept->names.find(Folded(name));
  if (entry == kept->names.end())
    return CachedLookup::Absent;
  *found = entry->second.front();
  return CachedLookup::Found;
}

void FolderNameCache::NoteListed(int folder, const SharedHostFd* shared, size_t entries) {
  if (entries < kMinKeptEntries)
    return;
  std::lock_guard<std::mutex> guard(m_lock);
  dev_t device;
  ino_t inode;
  if (!Identify(folder, &device, &inode) || Find(device, inode) != m_folders.end())
    return;
  if (m_notices < 0)
    m_notices = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (m_notices < 0)
    return;
  KeptFolder kept;
  kept.device = device;
  kept.inode = inode;
  if (shared)
    kept.held = *shared;
  // Watched first, listed second: a change during the listing is queued and
  // applied over it.
  kept.watch = inotify_add_watch(m_notices, DescriptorPath(folder).c_str(), kWatchedEvents);
  if (kept.watch < 0)
    return;
  if (!List(folder, &kept)) {
    inotify_rm_watch(m_notices, kept.watch);
    return;
  }
  if (m_folders.size() >= kMaxKeptFolders)
    Forget(std::prev(m_folders.end()));
  m_folders.push_front(std::move(kept));
}

FolderNameCache& Cache() {
  static FolderNameCache* cache = new FolderNameCache;  // never destroyed: files are opened until the very end
  return *cache;
}

}  // namespace

CachedLookup LookUpCachedName(int folder, const SharedHostFd* shared, const std::u16string& name, std::string* found) {
  return Cache().LookUp(folder, shared, name, found);
}

void NoteFolderListed(int folder, const SharedHostFd* shared, size_t entries) {
  Cache().NoteListed(folder, shared, entries);
}

}  // namespace platform
