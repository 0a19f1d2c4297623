// Reading every value of a key at once: the queries that follow answer as
// value-by-value reads would, from one view of the key. Writing many values
// at once: all of them or none.

#include <gtest/gtest.h>
#include <vocel/registry.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Checks that queries can be answered from one view of a key, and that batches of writes and
// removals are stored whole or not at all. The fixture opens two handles on one key: the first
// stores three values, then the second takes the view. A write through the handle without a view
// shows whether an answer comes from the view or from the store. Queries after a refused batch
// show whether part of it got through.
const WCHAR kKeyPath[] = u"Software\\ReadAtOnce";

class ReadAtOnce : public ::testing::Test {
 protected:
  // The values must be stored before m_reader takes its view, because the view keeps what the key
  // held at that moment.
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, 0, nullptr, &m_writer, nullptr));
    const DWORD number = 42;
    const WCHAR text[] = u"Hello";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_writer, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                            sizeof number));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(m_writer, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text));
    // Null data with size 0 makes a value that exists but has no bytes, which is not the same as a
    // missing one.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_writer, u"Empty", 0, REG_BINARY, nullptr, 0));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, 0, &m_reader));
    ASSERT_EQ(ERROR_SUCCESS, device::ReadKeyValuesAtOnce(m_reader));
  }
  void TearDown() override {
    // The results go unchecked, since some tests have deleted the key by now and only the handles
    // are left to give back.
    RegCloseKey(m_reader);
    RegCloseKey(m_writer);
  }

  // Starts from 0, so a failed read gives 0 and only the error tells it from a stored 0.
  DWORD ReadDword(HKEY key, const WCHAR* name, LONG* error) {
    DWORD value = 0, size = sizeof value;
    *error = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return value;
  }

  HKEY m_writer = nullptr;
  // Holds the view from SetUp on, until a test writes through this handle.
  HKEY m_reader = nullptr;
};

TEST_F(ReadAtOnce, AnswersWithTheSizeProtocolAndNamesWithoutCase) {
  DWORD type = 0, size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_reader, u"TEXT", nullptr, &type, nullptr, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  // Five letters and the NUL make 6 characters of 2 bytes, so 12.
  EXPECT_EQ(12u, size);
  WCHAR shortBuffer[2];
  // Two characters are 4 bytes, less than the 12 needed: the call has to refuse and still report
  // the full size.
  size = sizeof shortBuffer;
  EXPECT_EQ(ERROR_MORE_DATA,
            RegQueryValueExW(m_reader, u"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(shortBuffer), &size));
  EXPECT_EQ(12u, size);
  WCHAR text[8] = {};
  size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_reader, u"text", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(std::u16string(u"Hello"), std::u16string(text));
  LONG error;
  EXPECT_EQ(42u, ReadDword(m_reader, u"number", &error));
  EXPECT_EQ(ERROR_SUCCESS, error);
  // A value other than 0 shows that the query itself writes the size of an empty value.
  size = 99;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_reader, u"Empty", nullptr, &type, nullptr, &size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(m_reader, u"Missing", nullptr, nullptr, nullptr, &size));
}

TEST_F(ReadAtOnce, KeepsItsViewUntilTheHandleWritesOrCloses) {
  const DWORD changed = 7;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_writer, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&changed),
                                          sizeof changed));
  LONG error;
  EXPECT_EQ(42u, ReadDword(m_reader, u"Number", &error));  // another handle's write is not seen
  // A write through the reading handle ends the view: it then reads its own
  // write and everything else as stored.
  const DWORD own = 9;
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExW(m_reader, u"Own", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&own), sizeof own));
  EXPECT_EQ(9u, ReadDword(m_reader, u"Own", &error));
  EXPECT_EQ(7u, ReadDword(m_reader, u"Number", &error));
}

TEST_F(ReadAtOnce, RefusesRootsClosedHandlesAndDeletedKeys) {
  EXPECT_EQ(ERROR_INVALID_HANDLE, device::ReadKeyValuesAtOnce(HKEY_LOCAL_MACHINE));
  HKEY closed = nullptr;
  // The handle is opened and closed first, so it is one that was valid once and not just an
  // arbitrary number.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, 0, &closed));
  RegCloseKey(closed);
  EXPECT_EQ(ERROR_INVALID_HANDLE, device::ReadKeyValuesAtOnce(closed));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKeyPath));
  // The handle is still open though its key is gone, hence another error than for a closed handle.
  EXPECT_EQ(ERROR_KEY_DELETED, device::ReadKeyValuesAtOnce(m_writer));
}

TEST_F(ReadAtOnce, WritingManyAtOnceStoresEveryValueAndEndsTheView) {
  const DWORD number = 5;
  const WCHAR text[] = u"New";
  // The lower-case name must replace the stored Number and not add a second value beside it.
  const device::KeyValueWrite values[] = {
      {u"number", REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number},
      {u"Second", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text},
      {u"Empty", REG_BINARY, nullptr, 0},
  };
  ASSERT_EQ(ERROR_SUCCESS, device::WriteKeyValuesAtOnce(m_reader, values, 3));
  LONG error;
  EXPECT_EQ(5u, ReadDword(m_reader, u"Number", &error)) << "the handle reads what it wrote";
  WCHAR read[8] = {};
  DWORD size = sizeof read;
  // Reading through the other handle shows that the values reached the store and not just the
  // writing handle.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(m_writer, u"second", nullptr, nullptr, reinterpret_cast<BYTE*>(read), &size));
  EXPECT_EQ(std::u16string(u"New"), std::u16string(read));
  // A null list is accepted when the count is 0; with a count of 1 it is refused.
  EXPECT_EQ(ERROR_SUCCESS, device::WriteKeyValuesAtOnce(m_writer, nullptr, 0));
}

// Writes and removals in one transaction; a removal of a value the key
// lacks is no failure; a refused name leaves everything as it was.
TEST_F(ReadAtOnce, ChangingManyAtOnceWritesAndRemovesTogether) {
  const DWORD number = 6;
  const device::KeyValueWrite values[] = {
      {u"Added", REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number},
  };
  // One name in another case, one the key lacks and one as stored: the absent name in the middle
  // must not stop the removal after it.
  const LPCWSTR removed[] = {u"TEXT", u"Absent", u"Empty"};
  ASSERT_EQ(ERROR_SUCCESS, device::ChangeKeyValuesAtOnce(m_writer, values, 1, removed, 3));
  LONG error;
  EXPECT_EQ(6u, ReadDword(m_writer, u"added", &error));
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(m_writer, u"Text", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(m_writer, u"Empty", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(42u, ReadDword(m_writer, u"Number", &error)) << "what was not named stays";

  const std::u16string longName(16384, u'n');
  // The valid name comes first, so removing name by name would have lost Number before the long
  // name was refused.
  const LPCWSTR refused[] = {u"Number", longName.c_str()};
  EXPECT_EQ(ERROR_INVALID_PARAMETER, device::ChangeKeyValuesAtOnce(m_writer, nullptr, 0, refused, 2));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, device::ChangeKeyValuesAtOnce(m_writer, nullptr, 0, nullptr, 1));
  EXPECT_EQ(42u, ReadDword(m_writer, u"Number", &error));
}

TEST_F(ReadAtOnce, WritingManyAtOnceWritesNoneWhenOneIsRefused) {
  const DWORD number = 5;
  const std::u16string longName(16384, u'n');
  // Number would go from 42 to 5 if the entries were stored one at a time, because the refused
  // name comes second.
  const device::KeyValueWrite tooLong[] = {
      {u"Number", REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number},
      {longName.c_str(), REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number},
  };
  EXPECT_EQ(ERROR_INVALID_PARAMETER, device::WriteKeyValuesAtOnce(m_writer, tooLong, 2));
  // Null data goes with size 0 only; here 4 bytes are announced and none given.
  const device::KeyValueWrite noBytes[] = {
      {u"Number", REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number},
      {u"Other", REG_DWORD, nullptr, 4},
  };
  EXPECT_EQ(ERROR_INVALID_PARAMETER, device::WriteKeyValuesAtOnce(m_writer, noBytes, 2));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, device::WriteKeyValuesAtOnce(m_writer, nullptr, 1));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKeyPath));
  // A count of 1 leaves out the long name, so the error comes from the deleted key.
  EXPECT_EQ(ERROR_KEY_DELETED, device::WriteKeyValuesAtOnce(m_writer, tooLong, 1));
  HKEY again = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, 0, nullptr, &again, nullptr));
  LONG error;
  // The key made anew must have neither the 42 from SetUp nor the 5 of the refused batches.
  ReadDword(again, u"Number", &error);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, error);
  RegCloseKey(again);
}

}  // namespace
