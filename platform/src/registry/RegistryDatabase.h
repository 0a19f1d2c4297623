// The registry's store: one SQLite database in the device root, opened by
// every process of the device. Keys are rows with a parent; values are rows
// of their key. Every write is one transaction; WAL journaling and a busy
// time-out let several processes write at once.
//
// Every operation answers a registry error code. A database that cannot be
// read (damaged, not a database, of a newer version, keys whose parents form
// a cycle) answers ERROR_BADDB and is left as it is; a lock held longer than
// the busy time-out answers ERROR_CANTREAD or ERROR_CANTWRITE. After such a
// write, the writes that follow wait for that lock only briefly until one
// gets through: a process is held up by one time-out, not one per write.
#pragma once

#include "registry/KeyName.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct PreparedStatement;

typedef int64_t KeyId;

struct KeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyNameLength = 0;  // characters
  DWORD values = 0;
  DWORD maxValueNameLength = 0;  // characters
  DWORD maxValueSize = 0;        // bytes
};

struct StoredValue {
  DWORD type = REG_NONE;
  std::string data;
};
// Every value of a key, by folded name.
typedef std::unordered_map<std::u16string, StoredValue> ValueSnapshot;

// One value to write; the bytes stay the caller's.
struct ValueWrite {
  std::u16string name;
  DWORD type = REG_NONE;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

class RegistryDatabase {
 public:
  // The roots are rows with these fixed ids.
  static constexpr KeyId kClassesRoot = 1;
  static constexpr KeyId kCurrentUser = 2;
  static constexpr KeyId kLocalMachine = 3;

  static RegistryDatabase& Instance();

  LONG OpenKey(KeyId start, const KeyPath& path, KeyId* key);
  LONG CreateKey(KeyId start, const KeyPath& path, KeyId* key, bool* created);
  // Deletes the key at path below start (an empty path: start itself) with
  // everything below it.
  LONG DeleteKey(KeyId start, const KeyPath& path);

  LONG QueryValue(KeyId key, const std::u16string& name, DWORD* type, std::string* data);
  // Every value of key, read in one transaction.
  LONG ReadValues(KeyId key, ValueSnapshot* values);
  LONG SetValue(KeyId key, const std::u16string& name, DWORD type, const BYTE* data, DWORD size);
  // Every value of writes in one transaction: all of them or none.
  LONG SetValues(KeyId key, const std::vector<ValueWrite>& writes);
  // Writes and removes values of key in one transaction: all of it or none.
  LONG ChangeValues(KeyId key, const std::vector<ValueWrite>& writes, const std::vector<std::u16string>& removals);
  LONG DeleteValue(KeyId key, const std::u16string& name);

  LONG EnumKey(KeyId key, DWORD index, std::u16string* name);
  LONG EnumValue(KeyId key, DWORD index, std::u16string* name, DWORD* type, std::string* data);
  LONG QueryInfo(KeyId key, KeyInfo* info);

  // Copies the journal into the database file and syncs it.
  LONG Flush();

  // Closes the connection (the device root changes); the next call opens the
  // database of the root then in force.
  void Close();

  // How long a call waits for another process's transaction.
  void SetBusyTimeout(int milliseconds);

 private:
  enum Statement : int;
  static constexpr int kMaxStatements = 24;
  enum class Access { Read, Write };
  class Transaction;

  RegistryDatabase() = default;

  // Takes the write lock (BEGIN IMMEDIATE), waiting as the head comment says.
  LONG BeginWriteLocked();
  LONG EnsureOpenLocked();
  LONG OpenConnectionLocked();
  LONG PrepareSchemaLocked();
  LONG EnsureWalLocked();
  void CloseLocked();
  LONG ErrorFrom(int sqliteResult, Access access) const;

  PreparedStatement StatementLocked(Statement statement);
  LONG FindPathLocked(KeyId start, const KeyPath& path, KeyId* key);
  LONG KeyExistsLocked(KeyId key, Access access);
  LONG NoRowLocked(int stepResult, KeyId key, LONG absent);
  LONG UpsertValueLocked(KeyId key, const std::u16string& name, DWORD type, const BYTE* data, DWORD size);
  LONG CheckSubtreeLocked(KeyId key);
  LONG DeleteTreeLocked(KeyId key);
  // The SQLite result of deleting one value's row (SQLITE_DONE also when
  // there was none).
  int DeleteValueRowLocked(KeyId key, const std::u16string& name);

  std::mutex m_mutex;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_statements[kMaxStatements] = {};
  int m_busyTimeoutMs = 10000;
  // The last write found the write lock held through the whole time-out.
  bool m_writeLockHeldElsewhere = false;
  static constexpr int kHeldLockWaitMs = 250;
};

}  // namespace platform
