#include "device/RootDatabase.h"

#include "device/RootFiles.h"

#include <sqlite3.h>

#include <mutex>

namespace platform {

namespace {

// Before SQLite initialises: it takes its configuration only then. SQLite
// is linked into this library alone, so no other code of the process has
// initialised it first. Nothing here asks SQLite how much memory it holds,
// so it keeps no count: the count cost a lock and a size look-up at every
// allocation, some 60,000 instructions of a start that reads one value.
void ConfigureOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  });
}

}  // namespace

int OpenRootDatabase(const std::string& hostPath, int flags, sqlite3** db) {
  ConfigureOnce();
  return sqlite3_open_v2(PathWithoutLinks(hostPath).c_str(), db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
}

}  // namespace platform
