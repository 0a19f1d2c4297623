// The device's contacts table (<root>/contacts.db).
//
// Texts are UTF-16 blobs so that every text round-trips exactly. Columns:
// first, middle and last name, then the ten telephone numbers.

#include "device/RootDatabase.h"

#include <vocel/contacts.h>
#include <vocel/device.h>

#include <sqlite3.h>

namespace {

using platform::OpenRootDatabase;

// Appends contacts to a table and reads the whole table back in the order of insertion. Each call
// opens its own Connection, which closes on return, so calls share no open handle. A contact is
// treated as a row of numbered fields: the two FieldOf functions map a number to a member, and the
// writing and reading loops both go through them, so their mapping and the column order in the SQL
// texts must change together. Failures travel as false plus a text in *failure.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kNameFields = 3;
// Fields run from 0 to kFields - 1 in column order: 0 to 2 are the names, the rest the numbers, so
// field 5 is numbers[2]. The count must match the columns and placeholders of the SQL texts.
constexpr int kFields = kNameFields + static_cast<int>(device::kContactNumbers);

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS contacts(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " first BLOB NOT NULL, middle BLOB NOT NULL, last BLOB NOT NULL,"
    " n1 BLOB NOT NULL, n2 BLOB NOT NULL, n3 BLOB NOT NULL, n4 BLOB NOT NULL, n5 BLOB NOT NULL,"
    " n6 BLOB NOT NULL, n7 BLOB NOT NULL, n8 BLOB NOT NULL, n9 BLOB NOT NULL, n10 BLOB NOT NULL);";
const char kInsert[] = "INSERT INTO contacts(first, middle, last, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10)"
                       " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char kSelectAll[] = "SELECT first, middle, last, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10"
                          " FROM contacts ORDER BY id";

// One connection, closed when the scope ends.
class Connection {
 public:
  // Closing a null handle does nothing, so a connection that never opened needs no special case.
  // Statements must be finalized before this runs, because sqlite3_close refuses a connection that
  // still has some.
  ~Connection() { sqlite3_close(m_db); }

  bool Open(int flags, std::string* failure) {
    if (OpenRootDatabase(device::ContactStorePath(), flags, &m_db) != SQLITE_OK)
      return Fail(failure);
    // Another process may hold the file's lock; SQLite then retries for up to ten seconds before
    // it reports busy.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return true;
  }

  // Reads the connection's latest error, so call it before another SQLite call on the same
  // connection replaces the message. It returns false so that callers can return its result
  // directly.
  bool Fail(std::string* failure) const {
    *failure = std::string("contacts: ") + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
    return false;
  }

  sqlite3* Db() const { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

const std::u16string* FieldOf(const device::Contact& contact, int field) {
  static const std::u16string kEmpty;
  switch (field) {
    case 0:
      return &contact.firstName;
    case 1:
      return &contact.middleName;
    case 2:
      return &contact.lastName;
    default: {
      size_t number = static_cast<size_t>(field - kNameFields);
      // A contact may hold fewer numbers than the table has columns. With two numbers, field 5
      // asks for index 2 and gets kEmpty, which is static because its address leaves the function.
      return number < contact.numbers.size() ? &contact.numbers[number] : &kEmpty;
    }
  }
}

std::u16string* FieldOf(device::Contact* contact, int field) {
  switch (field) {
    case 0:
      return &contact->firstName;
    case 1:
      return &contact->middleName;
    case 2:
      return &contact->lastName;
    default:
      // There is no range check here: the caller must first have sized numbers to kContactNumbers,
      // as ReadContacts does.
      return &contact->numbers[static_cast<size_t>(field - kNameFields)];
  }
}

bool FieldsFit(const device::Contact& contact, std::string* failure) {
  // The loops visit only kFields fields, so surplus numbers would be dropped silently if they were
  // not refused here.
  if (contact.numbers.size() > device::kContactNumbers) {
    *failure = "a contact has at most " + std::to_string(device::kContactNumbers) + " numbers";
    return false;
  }
  for (int field = 0; field < kFields; ++field) {
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    if (FieldOf(contact, field)->size() > device::kMaxContactFieldChars) {
      *failure = "a contact's field has at most " + std::to_string(device::kMaxContactFieldChars) + " characters";
      return false;
    }
  }
  return true;
}

}  // namespace

namespace device {

std::string ContactStorePath() {
  return Root() + "/contacts.db";
}

bool AddContact(const Contact& contact, std::string* failure) {
  // Checked before the database is opened, so a refused contact does not create the file.
  if (!FieldsFit(contact, failure))
    return false;
  Connection connection;
  if (!connection.Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, failure))
    return false;
  if (sqlite3_exec(connection.Db(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return connection.Fail(failure);
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(connection.Db(), kInsert, -1, &insert, nullptr) != SQLITE_OK)
    return connection.Fail(failure);
  static const char16_t kNothing = 0;
  for (int field = 0; field < kFields; ++field) {
    const std::u16string* text = FieldOf(contact, field);
    // A null pointer would bind SQL NULL, which the NOT NULL columns refuse. An empty text gets a
    // real address with length 0 and is stored as an empty blob.
    const void* bytes = text->empty() ? static_cast<const void*>(&kNothing) : text->data();
    // Parameters count from 1 and lengths are in bytes: a first name of five units is parameter 1
    // with 10 bytes. SQLITE_STATIC makes no copy, so contact must stay unchanged until the step is
    // done.
    sqlite3_bind_blob(insert, field + 1, bytes, static_cast<int>(text->size() * sizeof(char16_t)), SQLITE_STATIC);
  }
  bool stored = sqlite3_step(insert) == SQLITE_DONE;
  sqlite3_finalize(insert);
  return stored || connection.Fail(failure);
}

bool ReadContacts(std::vector<Contact>* contacts, std::string* failure) {
  contacts->clear();
  Connection connection;
  if (!connection.Open(SQLITE_OPEN_READONLY, failure)) {
    // Open has already written a text to *failure by now, even when a missing file makes this call
    // succeed; the result decides, not the text.
    bool absent = sqlite3_errcode(connection.Db()) == SQLITE_CANTOPEN;
    return absent;  // no store yet: no contacts
  }
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(connection.Db(), kSelectAll, -1, &select, nullptr) != SQLITE_OK) {
    // A file without the table also counts as no contacts. SQLITE_ERROR alone covers other
    // mistakes in the statement too, so the column lookup must fail as well.
    bool noTable = sqlite3_errcode(connection.Db()) == SQLITE_ERROR &&
                   sqlite3_table_column_metadata(connection.Db(), nullptr, "contacts", "id", nullptr, nullptr,
                                                 nullptr, nullptr, nullptr) != SQLITE_OK;
    return noTable ? true : connection.Fail(failure);
  }
  int result;
  while ((result = sqlite3_step(select)) == SQLITE_ROW) {
    Contact contact;
    contact.numbers.resize(kContactNumbers);
    for (int field = 0; field < kFields; ++field) {
      const void* bytes = sqlite3_column_blob(select, field);
      size_t size = static_cast<size_t>(sqlite3_column_bytes(select, field)) / sizeof(char16_t);
      // SQLite gives a null pointer for an empty blob; the field then keeps its initial empty
      // text.
      if (bytes)
        FieldOf(&contact, field)->assign(static_cast<const char16_t*>(bytes), size);
    }
    contacts->push_back(contact);
  }
  sqlite3_finalize(select);
  // When a step fails midway, the rows read before it stay in contacts.
  return result == SQLITE_DONE || connection.Fail(failure);
}

}  // namespace device
