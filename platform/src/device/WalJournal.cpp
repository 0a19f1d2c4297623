// Switching a device root's SQLite file to WAL.

#include "device/WalJournal.h"

#include <sqlite3.h>

#include <chrono>

namespace platform {

namespace {

// Between two tries of a switch that another connection held up.
constexpr int kRetryStepMs = 5;

// SQLITE_ROW with *wal telling whether the file answers WAL, or the error.
int AskJournalMode(sqlite3* db, bool* wal) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
  if (result == SQLITE_OK)
    result = sqlite3_step(statement);
  *wal = result == SQLITE_ROW &&
         sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
  sqlite3_finalize(statement);
  return result;
}

}  // namespace

// The switch reads the file's header and then takes the write lock to
// change it. SQLite answers "busy" at once, without the connection's busy
// handler, when another connection holds a lock in between (as it must:
// the two could wait on each other). That happens whenever programs make
// a new file together, so the switch is tried again from the start, as the
// busy handler would, until the time-out; meanwhile another connection
// may have switched the file itself. The time-out counts from the first
// try: each ask may itself wait in the busy handler.
int EnsureWalJournal(sqlite3* db, int busyTimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
  for (;;) {
    bool wal = false;
    int result = AskJournalMode(db, &wal);
    if (result == SQLITE_ROW && wal)
      return SQLITE_OK;
    if (result == SQLITE_ROW)
      result = sqlite3_exec(db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK || (result & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
      return result;
    sqlite3_sleep(kRetryStepMs);
  }
}

}  // namespace platform
