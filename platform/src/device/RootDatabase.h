// The layer's SQLite stores in the device root (the registry, the
// notifications, the contacts), opened the one way: SQLite set up for
// short-lived processes first, then the file reached without links.
#pragma once

#include <string>

struct sqlite3;

namespace platform {

// sqlite3_open_v2 of hostPath (PathWithoutLinks, RootFiles.h) with flags and
// SQLITE_OPEN_NOFOLLOW. The first call of the process sets SQLite up for
// processes that read a value or two (a second start handing its command
// line over): the page cache takes each page as it is needed (its default
// start, a block of twenty pages written through at once, cost some twenty
// page faults), and no count of SQLite's memory is kept. Answers
// sqlite3_open_v2's result; *db as it leaves it.
int OpenRootDatabase(const std::string& hostPath, int flags, sqlite3** db);

}  // namespace platform
