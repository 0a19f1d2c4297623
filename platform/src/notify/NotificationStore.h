// The notification store: one SQLite database in the device root
// (device::NotificationStorePath), opened by every process that sets or
// reads notifications and by the notification service. Every write is one
// transaction; WAL journaling and a busy time-out let processes share it.
//
// Operations answer a platform error code: ERROR_SUCCESS, ERROR_INVALID_HANDLE
// (no such notification), ERROR_BADDB (not a store of this layer, or of a
// newer version; left as it is), ERROR_CANTOPEN, ERROR_CANTREAD or
// ERROR_CANTWRITE.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

typedef int64_t NotificationId;

// One notification as stored. Times are local ticks (a FILETIME read
// without a zone); finish 0 means none. Absent texts of the user part are
// hasText false.
struct StoredNotification {
  NotificationId id = 0;
  DWORD type = 0;
  DWORD event = 0;
  std::u16string application;
  std::u16string arguments;
  long long start = 0;
  long long finish = 0;
  DWORD actionFlags = 0;
  DWORD maxSound = 0;
  bool hasTitle = false;
  bool hasText = false;
  bool hasSound = false;
  std::u16string title;
  std::u16string text;
  std::u16string sound;
};

class NotificationStore {
 public:
  // The calling process's connection to the store of the root in force.
  static NotificationStore& Instance();

  // The service never creates the store (it must not bring back a device
  // root that is being removed); everyone else makes it on first use.
  void OpenExistingOnly();

  // Opens (and for callers, creates) the store now.
  DWORD Prepare();

  DWORD Add(const StoredNotification& notification, NotificationId* id);
  DWORD Replace(NotificationId id, const StoredNotification& notification);
  DWORD Remove(NotificationId id);
  DWORD Get(NotificationId id, StoredNotification* notification);
  // Every notification, oldest first.
  DWORD All(std::vector<StoredNotification>* notifications);
  DWORD Ids(std::vector<NotificationId>* ids);

  // The earliest notification due at localNow (start <= localNow), removed
  // from the store in the same transaction; *found false when none is due.
  DWORD TakeDue(long long localNow, StoredNotification* notification, bool* found);
  // The earliest start of all; *found false when the store is empty.
  DWORD NextStart(long long* start, bool* found);

  // Closes the connection (the device root changes).
  void Close();

 private:
  class Transaction;

  NotificationStore() = default;

  DWORD EnsureOpenLocked();
  DWORD PrepareSchemaLocked();
  void CloseLocked();
  DWORD SelectLocked(const char* sql, NotificationId id, std::vector<StoredNotification>* rows);
  DWORD WriteLocked(const char* sql, NotificationId id, const StoredNotification& notification);
  // ERROR_INVALID_HANDLE when there is no such notification.
  DWORD DeleteLocked(NotificationId id);

  std::mutex m_mutex;
  sqlite3* m_db = nullptr;
  bool m_createIfMissing = true;
  bool m_hooked = false;
};

}  // namespace platform
