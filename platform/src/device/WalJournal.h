// WAL journaling of the device root's SQLite files (the registry, the
// notification store): readers go on while another process writes.
#pragma once

struct sqlite3;

namespace platform {

// Puts the open database into WAL journaling unless the file answers WAL
// already (the mode is kept in the file, so every later open only asks).
// Answers an SQLite result code: SQLITE_OK, or why the file could not be
// asked or switched, after waiting up to busyTimeoutMs while other
// connections hold it.
int EnsureWalJournal(sqlite3* db, int busyTimeoutMs);

}  // namespace platform
