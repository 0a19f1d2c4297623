// The shell's file-change notices: inotify watches on the host folders
// behind the registered device folders, read by one thread of the process,
// which posts WM_FILECHANGEINFO to the registered windows. inotify sees the
// host file system itself, so changes made by any process of the device
// (or by hand on the host) are told.
#pragma once

#include <windows.h>

struct inotify_event;

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class ChangeNotifier {
 public:
  static ChangeNotifier& Instance();

  // Watches the device folder (and with recursive the folders below it)
  // for the window. False with *error set when it is no folder.
  bool Register(HWND window, DWORD eventMask, LPCWSTR folder, bool recursive, DWORD* error);
  // Ends every registration of the window; false when it had none.
  bool Deregister(HWND window);
  // Forgets everything (the device root changed).
  void Clear();

 private:
  struct Registration {
    HWND window;
    DWORD eventMask;
    bool recursive;
    std::vector<int> watches;  // the folder's, then those of the folders below it
  };
  // One change as it will be told: the event and one or two host paths.
  struct Change {
    LONG event;
    int watch;
    std::string path;
    std::string newPath;  // renames only
  };
  struct Notice {
    HWND window;
    Change change;
  };
  // A change read but not yet told. A move away waits (up to its deadline)
  // for the other half of a rename, which the kernel queues just after it
  // but which a read may not reach; the changes after it wait with it, so
  // that notices keep the order of the changes.
  struct HeldChange {
    Change change;
    uint32_t cookie;
    bool waiting;
    unsigned long long deadlineMs;
  };

  ChangeNotifier() = default;
  bool StartLocked();
  int AddWatchLocked(const std::string& hostFolder);
  void DropWatchLocked(int watch);
  void AddTreeLocked(const std::string& hostFolder, int depth, Registration* registration);
  static void* ReadLoop(void* self);
  // Waits for the next events while a move away waits for its other half;
  // false when that time ran out first.
  bool WaitForEvents();
  void Handle(const char* events, size_t length);
  void HoldLocked(const inotify_event* event);
  // Gives the watches of a renamed folder and of the folders below it
  // their new host paths.
  void RenameWatchedFoldersLocked(const std::string& from, const std::string& to);
  // The held changes that wait for nothing before them, in order; a move
  // away whose deadline passed is told as gone.
  std::vector<Change> TakeReleasedLocked();
  // The insertion of a card that the event on a top-level folder shows:
  // true once for each new identity of the card (insert writes it last).
  bool IsNewInsertionLocked(const std::string& hostFolder);
  void NoteInsertedCardsLocked();
  void Route(const std::vector<Change>& changes);

  std::mutex m_mutex;
  int m_inotify = -1;
  std::map<int, std::pair<std::string, int>> m_watches;  // watch -> host folder, number of users
  std::vector<Registration> m_registrations;
  std::map<std::string, unsigned long long> m_cardMounts;  // card folder -> identity of its insertion
  std::deque<HeldChange> m_held;
};

}  // namespace platform
