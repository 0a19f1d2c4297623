// The notification store's SQLite tables.

#include "notify/NotificationStore.h"

#include "device/RootDatabase.h"
#include "device/WalJournal.h"

#include <vocel/device.h>
#include <vocel/notifyservice.h>

#include <sqlite3.h>

#include <cerrno>

#include <sys/stat.h>

namespace platform {

namespace {

// Version of the table below, kept in the database's user_version.
constexpr int kSchemaVersion = 1;
// How long a call waits for another process's transaction.
constexpr int kBusyTimeoutMs = 10000;

// Texts are UTF-16 blobs, so that every text round-trips exactly. A NULL
// text of the user part is one the caller did not give. AUTOINCREMENT keeps
// the id (the handle) of a cleared notification from being reused.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS notifications("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " type INTEGER NOT NULL,"
    " event INTEGER NOT NULL,"
    " application BLOB NOT NULL,"
    " arguments BLOB NOT NULL,"
    " start INTEGER NOT NULL,"
    " finish INTEGER NOT NULL,"
    " action_flags INTEGER NOT NULL,"
    " max_sound INTEGER NOT NULL,"
    " title BLOB,"
    " text BLOB,"
    " sound BLOB);"
    "CREATE INDEX IF NOT EXISTS notifications_by_start ON notifications(start, id);"
    "PRAGMA user_version = 1;";

// The order here fixes the column numbers that RowOf reads, from id at 0 to sound at 11, so a
// column added or moved here must be changed there too.
#define NOTIFICATION_COLUMNS \
  "id, type, event, application, arguments, start, finish, action_flags, max_sound, title, text, sound"

const char kSelectOne[] = "SELECT " NOTIFICATION_COLUMNS " FROM notifications WHERE id = ?1";
const char kSelectAll[] = "SELECT " NOTIFICATION_COLUMNS " FROM notifications ORDER BY id";
// Here ?1 is a time, not an id. Equal starts are taken in id order, so the notification stored
// first fires first.
const char kSelectDue[] =
    "SELECT " NOTIFICATION_COLUMNS " FROM notifications WHERE start <= ?1 ORDER BY start, id LIMIT 1";
// Numbering starts at ?2 so that BindNotification can serve both this statement and kUpdate. The
// value it binds to ?1 has no effect here, and SQLite assigns the id.
const char kInsert[] =
    "INSERT INTO notifications(type, event, application, arguments, start, finish, action_flags, max_sound,"
    " title, text, sound) VALUES(?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
const char kUpdate[] =
    "UPDATE notifications SET type = ?2, event = ?3, application = ?4, arguments = ?5, start = ?6, finish = ?7,"
    " action_flags = ?8, max_sound = ?9, title = ?10, text = ?11, sound = ?12 WHERE id = ?1";
const char kDelete[] = "DELETE FROM notifications WHERE id = ?1";
// On an empty table min() still yields one row, holding NULL. NextStart tests for that NULL.
const char kFirstStart[] = "SELECT min(start) FROM notifications";

// Turns a SQLite result into a platform error. The mask drops the extended part of the code:
// SQLITE_IOERR_READ is 266, and 266 & 0xFF is 10, plain SQLITE_IOERR, which falls to the default
// case. There the write flag decides between the two errors.
DWORD ErrorFrom(int result, bool write) {
  switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    // A statement that names a missing table or column fails to prepare with this code, so a
    // database with other tables than ours counts as a bad store.
    case SQLITE_ERROR:
      return ERROR_BADDB;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    default:  // busy, locked, read-only, I/O errors, full disk
      return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

// One prepared statement, finalised when the scope ends.
class Statement {
 public:
  // If preparing fails, m_statement stays null, which sqlite3_finalize accepts. Callers must look
  // at PrepareResult before they bind or step.
  Statement(sqlite3* db, const char* sql) { m_result = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
  ~Statement() { sqlite3_finalize(m_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int PrepareResult() const { return m_result; }
  // This is the largest parameter number, not how many are used: kInsert answers 12 although it
  // has no ?1.
  int ParameterCount() const { return sqlite3_bind_parameter_count(m_statement); }
  void BindInt(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
  // A text that is absent binds NULL; an empty one a zero-length blob.
  void BindText(int index, const std::u16string& text, bool present = true) {
    // SQLite binds NULL for a null blob pointer whatever the length, so an empty text passes the
    // address of a real byte with length 0. The NOT NULL columns depend on this, as arguments may
    // well be empty.
    static const char kEmpty = 0;
    if (!present) {
      sqlite3_bind_null(m_statement, index);
      return;
    }
    const void* bytes = text.empty() ? static_cast<const void*>(&kEmpty) : static_cast<const void*>(text.data());
    // The length is in bytes, so a text of 3 characters binds 6. SQLITE_TRANSIENT has SQLite take
    // its own copy during the call, so the string need not outlive it.
    sqlite3_bind_blob(m_statement, index, bytes, static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(m_statement); }
  int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
  bool IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
  // SQLite answers a null pointer for a zero-length blob as well as for NULL, so both give an
  // empty string here. IsNull is what tells an absent text from an empty one.
  std::u16string Text(int column) const {
    const void* bytes = sqlite3_column_blob(m_statement, column);
    size_t size = static_cast<size_t>(sqlite3_column_bytes(m_statement, column));
    return bytes ? std::u16string(static_cast<const char16_t*>(bytes), size / sizeof(char16_t)) : std::u16string();
  }

 private:
  sqlite3_stmt* m_statement = nullptr;
  int m_result;
};

// Parameter numbers must agree with kInsert and kUpdate. The three user texts bind NULL when their
// flag is false, even if the string holds something.
void BindNotification(Statement& statement, NotificationId id, const StoredNotification& notification) {
  statement.BindInt(1, id);
  statement.BindInt(2, notification.type);
  statement.BindInt(3, notification.event);
  statement.BindText(4, notification.application);
  statement.BindText(5, notification.arguments);
  statement.BindInt(6, notification.start);
  statement.BindInt(7, notification.finish);
  statement.BindInt(8, notification.actionFlags);
  statement.BindInt(9, notification.maxSound);
  statement.BindText(10, notification.title, notification.hasTitle);
  statement.BindText(11, notification.text, notification.hasText);
  statement.BindText(12, notification.sound, notification.hasSound);
}

// Columns count from 0 while parameters count from 1, so type is column 1 here but parameter 2 in
// BindNotification. The three flags come from whether the column is NULL, since Text gives an
// empty string either way.
StoredNotification RowOf(const Statement& row) {
  StoredNotification notification;
  notification.id = row.Int(0);
  notification.type = static_cast<DWORD>(row.Int(1));
  notification.event = static_cast<DWORD>(row.Int(2));
  notification.application = row.Text(3);
  notification.arguments = row.Text(4);
  notification.start = row.Int(5);
  notification.finish = row.Int(6);
  notification.actionFlags = static_cast<DWORD>(row.Int(7));
  notification.maxSound = static_cast<DWORD>(row.Int(8));
  notification.hasTitle = !row.IsNull(9);
  notification.title = row.Text(9);
  notification.hasText = !row.IsNull(10);
  notification.text = row.Text(10);
  notification.hasSound = !row.IsNull(11);
  notification.sound = row.Text(11);
  return notification;
}

// Registered by EnsureOpenLocked. After it has run, the next operation opens the database of the
// root then in force.
void CloseOnRootChange() {
  NotificationStore::Instance().Close();
}

}  // namespace

// One write transaction: takes the write lock at once (waiting up to the
// busy time-out), rolled back unless committed.
class NotificationStore::Transaction {
 public:
  explicit Transaction(sqlite3* db) : m_db(db) {}
  // Covers each early return between Begin and Commit: leaving the scope undoes what was written.
  ~Transaction() {
    if (m_open)
      sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // m_open is set only if BEGIN succeeded, so the destructor does not roll back a transaction that
  // never started.
  DWORD Begin() {
    DWORD error = ErrorFrom(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), true);
    m_open = error == ERROR_SUCCESS;
    return error;
  }
  // A failed COMMIT can leave the transaction open. m_open then stays true and the destructor
  // rolls it back.
  DWORD Commit() {
    DWORD error = ErrorFrom(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), true);
    if (error == ERROR_SUCCESS)
      m_open = false;
    return error;
  }

 private:
  sqlite3* m_db;
  bool m_open = false;
};

NotificationStore& NotificationStore::Instance() {
  static NotificationStore* store = new NotificationStore;  // used by threads that may outlive static destructors
  return *store;
}

// Takes effect at the next open, and a connection that is already open is kept. The service
// therefore calls it before Prepare.
void NotificationStore::OpenExistingOnly() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_createIfMissing = false;
}

DWORD NotificationStore::Prepare() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return EnsureOpenLocked();
}

// The caller holds m_mutex. That mutex is not recursive, so the functions with Locked in their
// names must not call public ones such as Close. On failure m_db is null again.
DWORD NotificationStore::EnsureOpenLocked() {
  // The flag outlives Close, so reopening after a root change does not register the hook a second
  // time.
  if (!m_hooked) {
    m_hooked = true;
    device::AddRootChangeHook(CloseOnRootChange);
  }
  if (m_db)
    return ERROR_SUCCESS;
  // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so m_mutex must be held
  // for each use of m_db. SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (m_createIfMissing) {
    // A root that already exists is fine. mkdir makes just the last folder of the path, so a
    // missing parent ends in ERROR_CANTOPEN.
    if (mkdir(device::Root().c_str(), 0755) != 0 && errno != EEXIST)
      return ERROR_CANTOPEN;
    flags |= SQLITE_OPEN_CREATE;
  }
  int result = OpenRootDatabase(device::NotificationStorePath(), flags, &m_db);
  DWORD error = result == SQLITE_OK ? ERROR_SUCCESS : ERROR_CANTOPEN;
  if (error == ERROR_SUCCESS) {
    // Set before the journal and schema steps, so that their locks also wait for other processes
    // instead of failing at once.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    result = EnsureWalJournal(m_db, kBusyTimeoutMs);
    // This setting belongs to the connection and is not kept in the file, so it is made at each
    // open. With WAL, NORMAL syncs at checkpoints rather than at each commit: a power cut may lose
    // the latest commits but does not damage the database.
    if (result == SQLITE_OK)
      result = sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    error = ErrorFrom(result, false);
  }
  if (error == ERROR_SUCCESS)
    error = PrepareSchemaLocked();
  if (error != ERROR_SUCCESS)
    CloseLocked();  // retried by the next call
  return error;
}

// Makes the table in a new database, whose user_version is 0, and refuses one with a higher
// version than ours. The version is read once without the write lock, which is enough for a store
// already set up, and again under it.
DWORD NotificationStore::PrepareSchemaLocked() {
  // The statement is finalised when the lambda returns, so no read is still open on the connection
  // when the transaction begins or commits.
  auto readVersion = [this](int* version) -> DWORD {
    Statement statement(m_db, "PRAGMA user_version");
    int result = statement.PrepareResult();
    if (result == SQLITE_OK)
      result = statement.Step();
    if (result == SQLITE_ROW)
      *version = static_cast<int>(statement.Int(0));
    return result == SQLITE_ROW ? ERROR_SUCCESS : ErrorFrom(result, false);
  };
  int version = 0;
  DWORD error = readVersion(&version);
  if (error != ERROR_SUCCESS || version == kSchemaVersion)
    return error;
  if (version > kSchemaVersion)
    return ERROR_BADDB;
  // If two processes both read version 0, the second waits in Begin until the first commits. It
  // then reads 1, skips the schema and commits an empty transaction.
  Transaction transaction(m_db);
  if ((error = transaction.Begin()) != ERROR_SUCCESS)
    return error;
  if ((error = readVersion(&version)) != ERROR_SUCCESS)  // another process may have made it meanwhile
    return error;
  // The schema text also sets user_version, within this transaction, so another process sees the
  // table and its version together or neither.
  if (version == 0 &&
      (error = ErrorFrom(sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr), true)) != ERROR_SUCCESS)
    return error;
  return transaction.Commit();
}

// sqlite3_close_v2 accepts null, so this may run with nothing open. Clearing m_db is what makes
// the next EnsureOpenLocked open again.
void NotificationStore::CloseLocked() {
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

void NotificationStore::Close() {
  std::lock_guard<std::mutex> guard(m_mutex);
  CloseLocked();
}

// The id is bound to ?1 whatever it means to the statement: an id for kSelectOne, a time in ticks
// for kSelectDue. kSelectAll has no parameter, so nothing is bound. Rows are appended, and those
// read before an error stay in the vector.
DWORD NotificationStore::SelectLocked(const char* sql, NotificationId id, std::vector<StoredNotification>* rows) {
  Statement statement(m_db, sql);
  if (statement.PrepareResult() != SQLITE_OK)
    return ErrorFrom(statement.PrepareResult(), false);
  if (statement.ParameterCount() > 0)
    statement.BindInt(1, id);
  int result;
  while ((result = statement.Step()) == SQLITE_ROW)
    rows->push_back(RowOf(statement));
  return ErrorFrom(result, false);
}

// An UPDATE that matches no row also ends in SQLITE_DONE and counts as success here. Replace looks
// at the number of changed rows for that reason.
DWORD NotificationStore::WriteLocked(const char* sql, NotificationId id, const StoredNotification& notification) {
  Statement statement(m_db, sql);
  if (statement.PrepareResult() != SQLITE_OK)
    return ErrorFrom(statement.PrepareResult(), true);
  BindNotification(statement, id, notification);
  return ErrorFrom(statement.Step(), true);
}

DWORD NotificationStore::Add(const StoredNotification& notification, NotificationId* id) {
  std::lock_guard<std::mutex> guard(m_mutex);
  DWORD error = EnsureOpenLocked();
  if (error != ERROR_SUCCESS)
    return error;
  Transaction transaction(m_db);
  // The 0 stands in for an id, which kInsert does not use.
  if ((error = transaction.Begin()) != ERROR_SUCCESS ||
      (error = WriteLocked(kInsert, 0, notification)) != ERROR_SUCCESS)
    return error;
  // The last rowid is kept per connection, so inserts by other processes do not disturb it, and
  // m_mutex keeps out other threads of this one. The caller's id is written after the commit, so a
  // failed Add leaves it alone.
  NotificationId added = sqlite3_last_insert_rowid(m_db);
  if ((error = transaction.Commit()) == ERROR_SUCCESS)
    *id = added;
  return error;
}

DWORD NotificationStore::Replace(NotificationId id, const StoredNotification& notification) {
  std::lock_guard<std::mutex> guard(m_mutex);
  DWORD error = EnsureOpenLocked();
  if (error != ERROR_SUCCESS)
    return error;
  Transaction transaction(m_db);
  if ((error = transaction.Begin()) != ERROR_SUCCESS ||
      (error = WriteLocked(kUpdate, id, notification)) != ERROR_SUCCESS)
    return error;
  // No row has this id, for instance because the notification has already fired. Returning without
  // a commit rolls back.
  if (sqlite3_changes(m_db) != 1)
    return ERROR_INVALID_HANDLE;
  return transaction.Commit();
}

// Runs inside the transaction of TakeDue, or by itself from Remove, where SQLite makes the single
// DELETE its own transaction.
DWORD NotificationStore::DeleteLocked(NotificationId id) {
  Statement statement(m_db, kDelete);
  if (statement.PrepareResult() != SQLITE_OK)
    return ErrorFrom(statement.PrepareResult(), true);
  statement.BindInt(1, id);
  DWORD error = ErrorFrom(statement.Step(), true);
  if (error != ERROR_SUCCESS)
    return error;
  // The count is that of the latest write on the connection, so it must be read before another one
  // runs.
  return sqlite3_changes(m_db) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

DWORD NotificationStore::Remove(NotificationId id) {
  std::lock_guard<std::mutex> guard(m_mutex);
  DWORD error = EnsureOpenLocked();
  return error == ERROR_SUCCESS ? DeleteLocked(id) : error;
}

DWORD NotificationStore::Get(NotificationId id, StoredNotification* notification) {
  std::lock_guard<std::mutex> guard(m_mutex);
  DWORD error = EnsureOpenLocked();
  std::vector<StoredNotification> rows;
  if (error == ERROR_SUCCESS)
    error = SelectLocked(kSelectOne, id, &rows);
  if (error != ERROR_SUCCESS)
    return error;
  // An unknown id is no SQLite error, just an empty result. The caller's record is then left as it
  // was.
  if (rows.empty())
    return ERROR_INVALID_HANDLE;
  *notification = rows.front();
  return ERROR_SUCCESS;
}

DWORD NotificationStore::All(std::vector<StoredNotification>* notifications) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // Cleared before the open, so the caller gets no old entries even when that fails.
  notifications->clear();
  DWORD error = EnsureOpenLocked();
  return error == ERROR_SUCCESS ? SelectLocked(kSelectAll, 0, notifications) : error;
}

DWORD NotificationStore::Ids(std::vector<NotificationId>* ids) {
  std::vector<StoredNotification> all;
  // All takes m_mutex itself, so this function must not hold it.
  DWORD error = All(&all);
  ids->clear();
  for (const StoredNotification& notification : all)
    ids->push_back(notification.id);
  return error;
}

// Takes one notification per call. With id 4 and id 7 both starting at 100, id 9 at 200 and
// localNow 150, successive calls give 4, then 7, then found false.
DWORD NotificationStore::TakeDue(long long localNow, StoredNotification* notification, bool* found) {
  std::lock_guard<std::mutex> guard(m_mutex);
  *found = false;
  DWORD error = EnsureOpenLocked();
  if (error != ERROR_SUCCESS)
    return error;
  // The write lock is taken before the SELECT, so two processes cannot read the same row and both
  // take it.
  Transaction transaction(m_db);
  std::vector<StoredNotification> due;
  if ((error = transaction.Begin()) != ERROR_SUCCESS ||
      (error = SelectLocked(kSelectDue, localNow, &due)) != ERROR_SUCCESS)
    return error;
  if (due.empty())
    return ERROR_SUCCESS;
  // The outputs are filled after the commit. If the delete or commit fails, found stays false and
  // the row is rolled back into the store, so it can be taken later.
  if ((error = DeleteLocked(due.front().id)) != ERROR_SUCCESS || (error = transaction.Commit()) != ERROR_SUCCESS)
    return error;
  *notification = due.front();
  *found = true;
  return ERROR_SUCCESS;
}

// The start may lie in the past as well as the future, since the query does not compare it with
// the clock.
DWORD NotificationStore::NextStart(long long* start, bool* found) {
  std::lock_guard<std::mutex> guard(m_mutex);
  *found = false;
  DWORD error = EnsureOpenLocked();
  if (error != ERROR_SUCCESS)
    return error;
  Statement statement(m_db, kFirstStart);
  if (statement.PrepareResult() != SQLITE_OK)
    return ErrorFrom(statement.PrepareResult(), false);
  int result = statement.Step();
  // A NULL minimum means an empty table: the call succeeds and found stays false.
  if (result == SQLITE_ROW && !statement.IsNull(0)) {
    *start = statement.Int(0);
    *found = true;
  }
  return ErrorFrom(result, false);
}

}  // namespace platform
