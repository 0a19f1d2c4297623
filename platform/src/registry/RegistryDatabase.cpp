// The registry's SQLite store.

#include "registry/RegistryDatabase.h"

#include "device/RootDatabase.h"
#include "device/WalJournal.h"
#include "registry/RegistryStamp.h"

#include "text/Utf.h"

#include <vocel/device.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// Version of the tables below, kept in the database's user_version. A
// database of a newer version is refused rather than misread.
constexpr int kSchemaVersion = 1;

// Names are stored twice: as first written (answered by enumeration) and
// folded (the unique look-up column). Rows 1-3 are the roots; their ids are
// RegistryDatabase::kClassesRoot and the others. AUTOINCREMENT keeps the id
// of a deleted key from being reused, so a handle to a deleted key cannot
// reach a new one.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, folded));"
    "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');"
    "PRAGMA user_version = 1;";

// The subtree of key ?1, itself included. UNION, not UNION ALL: each key is
// visited once, so a damaged file whose parents form a cycle still ends the
// walk (kSubtreeHasCycle then finds the damage).
#define SUBTREE_OF_KEY \
  "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "

// One row per RegistryDatabase::Statement, in the same order.
const char* const kStatementText[] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2",
    "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)",
    "SELECT 1 FROM keys WHERE id = ?1",
    "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2",
    "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key = ?1 AND folded = ?2",
    // Each key has one parent, so a cycle below ?1 runs through ?1 itself:
    // ?1 is then the child of a key of its own subtree.
    SUBTREE_OF_KEY "SELECT 1 FROM keys WHERE id = ?1 AND parent IN tree",
    SUBTREE_OF_KEY "DELETE FROM vals WHERE key IN tree",
    SUBTREE_OF_KEY "DELETE FROM keys WHERE id IN tree",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2",
    "SELECT name FROM keys WHERE parent = ?1",
    "SELECT name, length(data) FROM vals WHERE key = ?1",
    "SELECT folded, type, data FROM vals WHERE key = ?1",
};

bool IsRoot(KeyId key) {
  return key >= RegistryDatabase::kClassesRoot && key <= RegistryDatabase::kLocalMachine;
}

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      return true;
  }
}

}  // namespace

// A statement of the table, or why it could not be prepared.
struct PreparedStatement {
  sqlite3_stmt* statement;
  int result;
};

namespace {

// Resets a cached statement when the scope ends, so that it holds no lock
// and no bound text between calls. A statement that could not be prepared
// binds nothing and steps to the failure.
class StatementScope {
 public:
  explicit StatementScope(PreparedStatement prepared)
      : m_statement(prepared.statement), m_prepareResult(prepared.result) {}
  ~StatementScope() {
    if (!m_statement)
      return;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

  void BindKey(int index, KeyId key) { BindInt(index, key); }
  void BindInt(int index, int64_t value) {
    if (m_statement)
      sqlite3_bind_int64(m_statement, index, value);
  }
  void BindText(int index, const std::string& text) {
    if (m_statement)
      sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // A zero-length blob must not be bound from a null pointer: that binds NULL.
  void BindBlob(int index, const BYTE* data, DWORD size) {
    static const BYTE kEmpty = 0;
    if (m_statement)
      sqlite3_bind_blob(m_statement, index, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT);
  }
  int Step() { return m_statement ? sqlite3_step(m_statement) : m_prepareResult; }

  KeyId ColumnKey(int column) const { return sqlite3_column_int64(m_statement, column); }
  std::u16string ColumnName(int column) const {
    return FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)));
  }
  std::string ColumnBytes(int column) const {
    const void* bytes = sqlite3_column_blob(m_statement, column);
    int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
  }

 private:
  sqlite3_stmt* m_statement;
  int m_prepareResult;
};

}  // namespace

enum RegistryDatabase::Statement : int {
  kBegin,
  kBeginImmediate,
  kCommit,
  kRollback,
  kFindChild,
  kInsertKey,
  kKeyExists,
  kSelectValue,
  kUpsertValue,
  kDeleteValue,
  kSubtreeHasCycle,
  kDeleteTreeValues,
  kDeleteTreeKeys,
  kEnumKey,
  kEnumValue,
  kSubKeyNames,
  kValueSizes,
  kKeyValues,
  kStatementCount,
};

// One transaction: writes take the database's write lock at once (waiting
// up to the busy time-out), so that two writers never deadlock upgrading
// read locks. Rolled back unless committed.
class RegistryDatabase::Transaction {
 public:
  Transaction(RegistryDatabase& database, Access access) : m_database(database), m_access(access) {}
  ~Transaction() {
    if (m_open)
      Run(kRollback);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LONG Begin() {
    LONG error = m_access == Access::Write ? m_database.BeginWriteLocked() : Run(kBegin);
    m_open = error == ERROR_SUCCESS;
    return error;
  }
  // What a committed write changed is counted, so that a process that read
  // a value before can tell that it may have changed. A count that cannot be
  // opened keeps the write from being committed (rolled back: nothing
  // changes); one that can be kept neither by its byte nor by spoiling it
  // answers the committed write as ERROR_CANTWRITE, never as a success.
  void ChangesValuesOf(KeyId key) { m_changedKey = key; }
  void DeletesKeys() { m_deletesKeys = true; }
  LONG Commit() {
    PendingCount keyWrites;
    PendingCount deletions;
    if ((m_changedKey != 0 && !keyWrites.PrepareKeyWrite(m_changedKey)) ||
        (m_deletesKeys && !deletions.PrepareDeletion()))
      return ERROR_CANTWRITE;
    LONG error = Run(kCommit);
    if (error != ERROR_SUCCESS)
      return error;
    m_open = false;
    const bool keyWritesCounted = keyWrites.Advance();
    const bool deletionsCounted = deletions.Advance();
    return keyWritesCounted && deletionsCounted ? ERROR_SUCCESS : ERROR_CANTWRITE;
  }

 private:
  LONG Run(Statement statement) {
    StatementScope scope(m_database.StatementLocked(statement));
    int result = scope.Step();
    return result == SQLITE_DONE ? ERROR_SUCCESS : m_database.ErrorFrom(result, m_access);
  }

  RegistryDatabase& m_database;
  const Access m_access;
  bool m_open = false;
  KeyId m_changedKey = 0;
  bool m_deletesKeys = false;
};

RegistryDatabase& RegistryDatabase::Instance() {
  static RegistryDatabase* database = new RegistryDatabase;  // lives until exit: handles outlive static destructors
  return *database;
}

// --- Connection -------------------------------------------------------------

LONG RegistryDatabase::ErrorFrom(int sqliteResult, Access access) const {
  switch (sqliteResult & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
      return ERROR_BADDB;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    default:  // busy, locked, read-only, I/O errors, full disk
      return access == Access::Write ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

LONG RegistryDatabase::EnsureOpenLocked() {
  if (m_db)
    return ERROR_SUCCESS;
  LONG error = OpenConnectionLocked();
  if (error == ERROR_SUCCESS)
    error = PrepareSchemaLocked();
  if (error != ERROR_SUCCESS)
    CloseLocked();  // retried by the next call: the file may be repaired or unlocked meanwhile
  return error;
}

LONG RegistryDatabase::OpenConnectionLocked() {
  if (!MakeFolders(device::Root()))
    return ERROR_CANTOPEN;
  // No link is followed to the database (platform/src/device/RootDatabase.h).
  int result = OpenRootDatabase(device::RegistryPath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                &m_db);
  if (result != SQLITE_OK)
    return result == SQLITE_NOMEM ? ERROR_OUTOFMEMORY : ERROR_CANTOPEN;
  sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
  // Commits are not synced one by one (the device's registry is not
  // either); RegFlushKey syncs.
  result = sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
  return result == SQLITE_OK ? ERROR_SUCCESS : ErrorFrom(result, Access::Read);
}

// WAL lets readers go on while another process writes; the mode is kept in
// the file, so only a new file (or one some other tool switched away) is
// switched: every other open, a read among them, only asks.
LONG RegistryDatabase::EnsureWalLocked() {
  const int result = EnsureWalJournal(m_db, m_busyTimeoutMs);
  return result == SQLITE_OK ? ERROR_SUCCESS : ErrorFrom(result, Access::Read);
}

LONG RegistryDatabase::PrepareSchemaLocked() {
  auto readVersion = [this](int* version) -> LONG {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &statement, nullptr);
    if (result == SQLITE_OK)
      result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
      *version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return result == SQLITE_ROW ? ERROR_SUCCESS : ErrorFrom(result, Access::Read);
  };
  int version = 0;
  // Reading the version first lets the connection see the file's journal
  // mode, which EnsureWalLocked asks for.
  LONG error = readVersion(&version);
  if (error == ERROR_SUCCESS && version <= kSchemaVersion)
    error = EnsureWalLocked();
  if (error != ERROR_SUCCESS || version == kSchemaVersion)
    return error;
  if (version > kSchemaVersion)
    return ERROR_BADDB;
  Transaction transaction(*this, Access::Write);
  if ((error = transaction.Begin()) != ERROR_SUCCESS)
    return error;
  if ((error = readVersion(&version)) != ERROR_SUCCESS)  // another process may have made it meanwhile
    return error;
  if (version == 0) {
    int result = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
      return ErrorFrom(result, Access::Write);
  }
  return transaction.Commit();
}

// Each statement is prepared on its first use and kept until the connection
// closes: a process that reads a few values (a second start handing over
// its command line) prepares only the few statements it runs. A statement
// that names the tables fails to prepare (SQLITE_ERROR) when they have
// another shape than these: that is answered as SQLITE_SCHEMA, a database
// that is not one of ours (ERROR_BADDB).
PreparedStatement RegistryDatabase::StatementLocked(Statement statement) {
  static_assert(sizeof(kStatementText) / sizeof(kStatementText[0]) == kStatementCount, "one text per statement");
  static_assert(kStatementCount <= kMaxStatements, "room for every statement");
  sqlite3_stmt*& cached = m_statements[statement];
  if (cached)
    return {cached, SQLITE_OK};
  int result = sqlite3_prepare_v3(m_db, kStatementText[statement], -1, SQLITE_PREPARE_PERSISTENT, &cached, nullptr);
  if (result == SQLITE_OK)
    return {cached, SQLITE_OK};
  cached = nullptr;
  return {nullptr, (result & 0xFF) == SQLITE_ERROR ? SQLITE_SCHEMA : result};
}

void RegistryDatabase::CloseLocked() {
  for (sqlite3_stmt*& statement : m_statements) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

void RegistryDatabase::Close() {
  std::lock_guard<std::mutex> guard(m_mutex);
  CloseLocked();
  m_writeLockHeldElsewhere = false;  // another root, other processes
}

// A lock another process kept through a whole busy time-out is taken to be
// held on: later writes wait for it only briefly, until one gets through,
// so that a process with several writes to make (a program saving as it
// ends) is held up by one time-out, not by one per write.
LONG RegistryDatabase::BeginWriteLocked() {
  const bool heldElsewhere = m_writeLockHeldElsewhere;
  if (heldElsewhere)
    sqlite3_busy_timeout(m_db, std::min(kHeldLockWaitMs, m_busyTimeoutMs));
  int result;
  {
    StatementScope scope(StatementLocked(kBeginImmediate));
    result = scope.Step();
  }
  if (heldElsewhere)
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
  m_writeLockHeldElsewhere = (result & 0xFF) == SQLITE_BUSY;
  return result == SQLITE_DONE ? ERROR_SUCCESS : ErrorFrom(result, Access::Write);
}

void RegistryDatabase::SetBusyTimeout(int milliseconds) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_busyTimeoutMs = milliseconds;
  if (m_db)
    sqlite3_busy_timeout(m_db, milliseconds);
}

// --- Keys -------------------------------------------------------------------

// A look-up that stepped to no row: a read error, a key that is gone, or
// simply nothing there (absent).
LONG RegistryDatabase::NoRowLocked(int stepResult, KeyId key, LONG absent) {
  if (stepResult != SQLITE_DONE)
    return ErrorFrom(stepResult, Access::Read);
  LONG error = KeyExistsLocked(key, Access::Read);
  return error == ERROR_SUCCESS ? absent : error;
}

LONG RegistryDatabase::KeyExistsLocked(KeyId key, Access access) {
  if (IsRoot(key))
    return ERROR_SUCCESS;
  StatementScope scope(StatementLocked(kKeyExists));
  scope.BindKey(1, key);
  int result = scope.Step();
  if (result == SQLITE_ROW)
    return ERROR_SUCCESS;
  return result == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFrom(result, access);
}

LONG RegistryDatabase::FindPathLocked(KeyId start, const KeyPath& path, KeyId* key) {
  KeyId current = start;
  for (const std::u16string& component : path) {
    StatementScope scope(StatementLocked(kFindChild));
    scope.BindKey(1, current);
    scope.BindText(2, ToUtf8(FoldName(component)));
    int result = scope.Step();
    if (result == SQLITE_DONE) {
      // Not there, or the handle's own key was deleted meanwhile.
      LONG error = current == start ? KeyExistsLocked(start, Access::Read) : ERROR_SUCCESS;
      return error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error;
    }
    if (result != SQLITE_ROW)
      return ErrorFrom(result, Access::Read);
    current = scope.ColumnKey(0);
  }
  if (path.empty()) {
    if (LONG error = KeyExistsLocked(start, Access::Read); error != ERROR_SUCCESS)
      return error;
  }
  *key = current;
  return ERROR_SUCCESS;
}

LONG RegistryDatabase::OpenKey(KeyId start, const KeyPath& path, KeyId* key) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  Transaction transaction(*this, Access::Read);
  if (LONG error = transaction.Begin(); error != ERROR_SUCCESS)
    return error;
  if (LONG error = FindPathLocked(start, path, key); error != ERROR_SUCCESS)
    return error;
  return transaction.Commit();
}

LONG RegistryDatabase::CreateKey(KeyId start, const KeyPath& path, KeyId* key, bool* created) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  Transaction transaction(*this, Access::Write);
  if (LONG error = transaction.Begin(); error != ERROR_SUCCESS)
    return error;
  if (LONG error = KeyExistsLocked(start, Access::Write); error != ERROR_SUCCESS)
    return error;
  KeyId current = start;
  bool madeLast = false;
  for (const std::u16string& component : path) {
    std::string folded = ToUtf8(FoldName(component));
    StatementScope find(StatementLocked(kFindChild));
    find.BindKey(1, current);
    find.BindText(2, folded);
    int result = find.Step();
    if (result == SQLITE_ROW) {
      current = find.ColumnKey(0);
      madeLast = false;
      continue;
    }
    if (result != SQLITE_DONE)
      return ErrorFrom(result, Access::Write);
    StatementScope insert(StatementLocked(kInsertKey));
    insert.BindKey(1, current);
    insert.BindText(2, ToUtf8(component));
    insert.BindText(3, folded);
    if ((result = insert.Step()) != SQLITE_DONE)
      return ErrorFrom(result, Access::Write);
    current = sqlite3_last_insert_rowid(m_db);
    madeLast = true;
  }
  if (LONG error = transaction.Commit(); error != ERROR_SUCCESS)
    return error;
  *key = current;
  *created = madeLast;
  return ERROR_SUCCESS;
}

// A key that is its own descendant (parents in a cycle, or a key with the
// roots' parent id 0) exists only in a damaged file: deleting its "subtree"
// would take the roots or unrelated keys with it.
LONG RegistryDatabase::CheckSubtreeLocked(KeyId key) {
  StatementScope scope(StatementLocked(kSubtreeHasCycle));
  scope.BindKey(1, key);
  int result = scope.Step();
  if (result == SQLITE_ROW)
    return ERROR_BADDB;
  return result == SQLITE_DONE ? ERROR_SUCCESS : ErrorFrom(result, Access::Write);
}

LONG RegistryDatabase::DeleteTreeLocked(KeyId key) {
  if (LONG error = CheckSubtreeLocked(key); error != ERROR_SUCCESS)
    return error;
  for (Statement statement : {kDeleteTreeValues, kDeleteTreeKeys}) {
    StatementScope scope(StatementLocked(statement));
    scope.BindKey(1, key);
    int result = scope.Step();
    if (result != SQLITE_DONE)
      return ErrorFrom(result, Access::Write);
  }
  return ERROR_SUCCESS;
}

LONG RegistryDatabase::DeleteKey(KeyId start, const KeyPath& path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  Transaction transaction(*this, Access::Write);
  if (LONG error = transaction.Begin(); error != ERROR_SUCCESS)
    return error;
  KeyId key;
  if (LONG error = FindPathLocked(start, path, &key); error != ERROR_SUCCESS)
    return error;
  if (IsRoot(key))
    return ERROR_ACCESS_DENIED;
  if (LONG error = DeleteTreeLocked(key); error != ERROR_SUCCESS)
    return error;
  transaction.DeletesKeys();
  return transaction.Commit();
}

LONG RegistryDatabase::EnumKey(KeyId key, DWORD index, std::u16string* name) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  StatementScope scope(StatementLocked(kEnumKey));
  scope.BindKey(1, key);
  scope.BindInt(2, index);
  int result = scope.Step();
  if (result == SQLITE_ROW) {
    *name = scope.ColumnName(0);
    return ERROR_SUCCESS;
  }
  return NoRowLocked(result, key, ERROR_NO_MORE_ITEMS);
}

// --- Values -----------------------------------------------------------------

LONG RegistryDatabase::QueryValue(KeyId key, const std::u16string& name, DWORD* type, std::string* data) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  StatementScope scope(StatementLocked(kSelectValue));
  scope.BindKey(1, key);
  scope.BindText(2, ToUtf8(FoldName(name)));
  int result = scope.Step();
  if (result == SQLITE_ROW) {
    *type = static_cast<DWORD>(scope.ColumnKey(0));
    *data = scope.ColumnBytes(1);
    return ERROR_SUCCESS;
  }
  return NoRowLocked(result, key, ERROR_FILE_NOT_FOUND);
}

LONG RegistryDatabase::ReadValues(KeyId key, ValueSnapshot* values) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  Transaction transaction(*this, Access::Read);
  if (LONG error = transaction.Begin(); error != ERROR_SUCCESS)
    return error;
  if (LONG error = KeyExistsLocked(key, Access::Read); error != ERROR_SUCCESS)
    return error;
  values->clear();
  {
    StatementScope scope(StatementLocked(kKeyValues));
    scope.BindKey(1, key);
    int result;
    while ((result = scope.Step()) == SQLITE_ROW) {
      StoredValue& value = (*values)[scope.ColumnName(0)];
      value.type = static_cast<DWORD>(scope.ColumnKey(1));
      value.data = scope.ColumnBytes(2);
    }
    if (result != SQLITE_DONE)
      return ErrorFrom(result, Access::Read);
  }
  return transaction.Commit();
}

LONG RegistryDatabase::UpsertValueLocked(KeyId key, const std::u16string& name, DWORD type, const BYTE* data,
                                         DWORD size) {
  StatementScope scope(StatementLocked(kUpsertValue));
  scope.BindKey(1, key);
  scope.BindText(2, ToUtf8(name));
  scope.BindText(3, ToUtf8(FoldName(name)));
  scope.BindInt(4, type);
  scope.BindBlob(5, data, size);
  int result = scope.Step();
  return result == SQLITE_DONE ? ERROR_SUCCESS : ErrorFrom(result, Access::Write);
}

LONG RegistryDatabase::SetValue(KeyId key, const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
  ValueWrite write;
  write.name = name;
  write.type = type;
  write.data = data;
  write.size = size;
  return SetValues(key, {write});
}

// Either every row reaches the database or, through the transaction's
// rollback, none does; a process killed meanwhile leaves an uncommitted
// journal, which the next opening ignores.
LONG RegistryDatabase::SetValues(KeyId key, const std::vector<ValueWrite>& writes) {
  return ChangeValues(key, writes, {});
}

// The same, with removals: a value named there that the key lacks is
// passed over.
LONG RegistryDatabase::ChangeValues(KeyId key, const std::vector<ValueWrite>& writes,
                                    const std::vector<std::u16string>& removals) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  Transaction transaction(*this, Access::Write);
  if (LONG error = transaction.Begin(); error != ERROR_SUCCESS)
    return error;
  if (LONG error = KeyExistsLocked(key, Access::Write); error != ERROR_SUCCESS)
    return error;
  for (const ValueWrite& write : writes) {
    if (LONG error = UpsertValueLocked(key, write.name, write.type, write.data, write.size); error != ERROR_SUCCESS)
      return error;
  }
  for (const std::u16string& name : removals) {
    int result = DeleteValueRowLocked(key, name);
    if (result != SQLITE_DONE)
      return ErrorFrom(result, Access::Write);
  }
  transaction.ChangesValuesOf(key);
  return transaction.Commit();
}

LONG RegistryDatabase::DeleteValue(KeyId key, const std::u16string& name) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  Transaction transaction(*this, Access::Write);
  if (LONG error = transaction.Begin(); error != ERROR_SUCCESS)
    return error;
  if (LONG error = KeyExistsLocked(key, Access::Write); error != ERROR_SUCCESS)
    return error;
  int result = DeleteValueRowLocked(key, name);
  if (result != SQLITE_DONE)
    return ErrorFrom(result, Access::Write);
  if (sqlite3_changes(m_db) == 0)
    return ERROR_FILE_NOT_FOUND;
  transaction.ChangesValuesOf(key);
  return transaction.Commit();
}

int RegistryDatabase::DeleteValueRowLocked(KeyId key, const std::u16string& name) {
  StatementScope scope(StatementLocked(kDeleteValue));
  scope.BindKey(1, key);
  scope.BindText(2, ToUtf8(FoldName(name)));
  return scope.Step();
}

LONG RegistryDatabase::EnumValue(KeyId key, DWORD index, std::u16string* name, DWORD* type, std::string* data) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  StatementScope scope(StatementLocked(kEnumValue));
  scope.BindKey(1, key);
  scope.BindInt(2, index);
  int result = scope.Step();
  if (result == SQLITE_ROW) {
    *name = scope.ColumnName(0);
    *type = static_cast<DWORD>(scope.ColumnKey(1));
    *data = scope.ColumnBytes(2);
    return ERROR_SUCCESS;
  }
  return NoRowLocked(result, key, ERROR_NO_MORE_ITEMS);
}

LONG RegistryDatabase::QueryInfo(KeyId key, KeyInfo* info) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  Transaction transaction(*this, Access::Read);
  if (LONG error = transaction.Begin(); error != ERROR_SUCCESS)
    return error;
  if (LONG error = KeyExistsLocked(key, Access::Read); error != ERROR_SUCCESS)
    return error;
  KeyInfo counted;
  StatementScope keys(StatementLocked(kSubKeyNames));
  keys.BindKey(1, key);
  int result;
  while ((result = keys.Step()) == SQLITE_ROW) {
    ++counted.subKeys;
    counted.maxSubKeyNameLength = std::max<DWORD>(counted.maxSubKeyNameLength, keys.ColumnName(0).size());
  }
  if (result != SQLITE_DONE)
    return ErrorFrom(result, Access::Read);
  StatementScope values(StatementLocked(kValueSizes));
  values.BindKey(1, key);
  while ((result = values.Step()) == SQLITE_ROW) {
    ++counted.values;
    counted.maxValueNameLength = std::max<DWORD>(counted.maxValueNameLength, values.ColumnName(0).size());
    counted.maxValueSize = std::max<DWORD>(counted.maxValueSize, static_cast<DWORD>(values.ColumnKey(1)));
  }
  if (result != SQLITE_DONE)
    return ErrorFrom(result, Access::Read);
  *info = counted;
  return transaction.Commit();
}

LONG RegistryDatabase::Flush() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (LONG error = EnsureOpenLocked(); error != ERROR_SUCCESS)
    return error;
  int result = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return result == SQLITE_OK ? ERROR_SUCCESS : ErrorFrom(result, Access::Write);
}

}  // namespace platform
