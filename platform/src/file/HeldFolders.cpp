// Holding the folders of recent walks.

#include "file/HeldFolders.h"

#include "file/FolderNotices.h"

#include "text/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

std::string DescriptorPath(int fd);

namespace {

// Folders held at once; the one used least recently goes first. A copy
// works in two folders at a time; a few more serve the folders above them
// and the program's own files.
constexpr size_t kMaxHeldFolders = 16;
// Watches of one era before it is closed: folders walked once and not held
// any more still send their notices until then.
constexpr size_t kMaxWatches = 256;
constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Held {
  std::string key;  // the root, then the device path's components as given
  SharedHostFd folder;
  std::string hostPath;
};

// What one notice means for the ways held: files coming and going inside a
// folder of a way change no way; folders doing so, or the folder itself
// moving or going, may.
bool ChangesAWay(const inotify_event& event) {
  if (event.mask & (IN_Q_OVERFLOW | IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT))
    return true;
  return (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO));
}

class HeldFolderTable {
 public:
  bool Find(const std::vector<std::string>& keys, WalkStart* start);
  bool Watch(int folder, unsigned long era);
  void Hold(const std::string& key, const SharedHostFd& folder, const std::string& hostPath, unsigned long era);

 private:
  // Applies the queued notices; a way that may have changed lets go of all.
  void Drain();
  void ReleaseAllLocked();

  std::mutex m_lock;  // everything below
  int m_notices = -1;
  unsigned long m_era = 1;  // a new one each time everything is let go
  size_t m_watches = 0;
  std::list<Held> m_held;  // most recently used first
};

void HeldFolderTable::Drain() {
  if (m_notices < 0)
    return;
  bool changed = false;
  ReadQueuedNotices(m_notices, [&changed](const inotify_event& event) {
    changed = ChangesAWay(event);
    return !changed;
  });
  if (changed)
    ReleaseAllLocked();
}

void HeldFolderTable::ReleaseAllLocked() {
  m_held.clear();
  if (m_notices >= 0)
    close(m_notices);  // drops every watch and whatever is still queued
  m_notices = -1;
  m_watches = 0;
  ++m_era;
}

bool HeldFolderTable::Find(const std::vector<std::string>& keys, WalkStart* start) {
  std::lock_guard<std::mutex> guard(m_lock);
  Drain();
  start->era = m_era;
  for (size_t depth = keys.size(); depth > 0; --depth) {
    const std::string& key = keys[depth - 1];
    for (auto held = m_held.begin(); held != m_held.end(); ++held) {
      if (held->key != key)
        continue;
      m_held.splice(m_held.begin(), m_held, held);
      start->folder = held->folder;
      start->hostPath = held->hostPath;
      start->depth = depth;
      start->holdable = true;
      return true;
    }
  }
  return false;
}

bool HeldFolderTable::Watch(int folder, unsigned long era) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (era != m_era)
    return false;
  if (m_watches >= kMaxWatches)
    ReleaseAllLocked();
  if (m_notices < 0)
    m_notices = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (m_notices < 0 || inotify_add_watch(m_notices, DescriptorPath(folder).c_str(), kWatchedEvents) < 0)
    return false;
  ++m_watches;
  return era == m_era;
}

void HeldFolderTable::Hold(const std::string& key, const SharedHostFd& folder, const std::string& hostPath,
                           unsigned long era) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (era != m_era)
    return;
  for (auto held = m_held.begin(); held != m_held.end(); ++held) {
    if (held->key == key) {
      m_held.erase(held);
      break;
    }
  }
  if (m_held.size() >= kMaxHeldFolders)
    m_held.pop_back();
  m_held.push_front(Held{key, folder, hostPath});
}

HeldFolderTable& Table() {
  static HeldFolderTable* table = new HeldFolderTable;  // never destroyed: files are opened until the very end
  return *table;
}

}  // namespace

bool StartWalk(const std::string& root, const std::vector<std::u16string>& components, size_t folders,
               WalkStart* start) {
  start->keys.clear();
  start->keys.reserve(folders);
  std::string key = root;
  for (size_t i = 0; i < folders; ++i) {
    key += '\\';
    key += ToUtf8(components[i]);
    start->keys.push_back(key);
  }
  if (folders > 0 && Table().Find(start->keys, start))
    return true;
  // fs/ itself is never a link either.
  start->folder.Reset(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!start->folder.IsOpen())
    return false;
  start->hostPath = root;
  start->depth = 0;
  start->holdable = folders > 0;
  if (start->holdable)
    WatchWalkedFolder(start->folder.Get(), start);
  return true;
}

void WatchWalkedFolder(int folder, WalkStart* start) {
  if (start->holdable)
    start->holdable = Table().Watch(folder, start->era);
}

void HoldWalkedFolder(size_t depth, const SharedHostFd& folder, const std::string& hostPath, const WalkStart& start) {
  if (start.holdable && depth > 0 && depth <= start.keys.size())
    Table().Hold(start.keys[depth - 1], folder, hostPath, start.era);
}

}  // namespace platform
