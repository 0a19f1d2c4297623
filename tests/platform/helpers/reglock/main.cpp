// reglock <database>: takes the database's write lock, prints "locked" and
// keeps the lock until its standard input ends.
// reglock <database> <sql>: runs sql on the database and exits (0 when it
// ran), as another program damaging the file behind the registry's back.

#include <sqlite3.h>

#include <cstdio>

namespace {

int HoldLock(sqlite3* db) {
  if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return 1;
  std::printf("locked\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3)
    return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK)
    return 1;
  int result = argc == 2 ? HoldLock(db) : (sqlite3_exec(db, argv[2], nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
  sqlite3_close(db);
  return result;
}
