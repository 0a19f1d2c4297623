// Registry: values of every type, the size protocol, names without case,
// enumeration, recursive deletion, damaged databases and two processes
// writing at once.

#include "registry/RegistryDatabase.h"
#include "support/ChildProgram.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives the registry calls against a real database file, both through handles and from outside.
// The fixture opens keys, remembers their handles and closes them after the test, while small
// helpers set, get and list values. Closing the database between steps makes later calls read from
// the file, which also lets tests damage it or have another program change it first. The last part
// starts helper processes that hold the write lock or write at the same time, and checks that
// calls fail with the right error or lose nothing.
extern char** environ;

namespace {

typedef std::vector<BYTE> Bytes;

// Copies the bytes, so the result does not depend on how long the source lives.
Bytes BytesOf(const void* data, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  return Bytes(bytes, bytes + size);
}

// Counts the terminating NUL as part of the data, as the registry's text values do: an empty text
// gives 2 bytes, not 0.
Bytes TextBytes(const std::u16string& text) {
  return BytesOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// Makes the next call read everything from the file, as another process
// would.
void ReopenDatabase() {
  // Handles opened before stay usable: tests go on with the same keys after this call, and the
  // next one opens the file again.
  platform::RegistryDatabase::Instance().Close();
}

// Owns the handles that Create and Open give out, so a test may leave at a failed assertion
// without closing anything.
class Registry : public testing::Test {
 protected:
  // Results are ignored on purpose, because a test may have deleted the key behind a handle.
  void TearDown() override {
    for (HKEY key : m_open)
      RegCloseKey(key);
  }

  // Opens the key when it exists already and makes it otherwise; the disposition tells which. A
  // failure is recorded but does not stop the test.
  HKEY Create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    DWORD ignored;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              disposition ? disposition : &ignored),
              ERROR_SUCCESS);
    m_open.push_back(key);
    return key;
  }

  // Gives the error back instead of checking it, because many tests expect the open to fail. Only
  // a handle that was really opened is kept for TearDown.
  LONG Open(HKEY root, const char16_t* path, HKEY* key) {
    LONG error = RegOpenKeyExW(root, path, 0, KEY_READ, key);
    if (error == ERROR_SUCCESS)
      m_open.push_back(*key);
    return error;
  }

  // An empty vector is passed as null with size 0, since what its data pointer would be is not
  // fixed.
  static LONG Set(HKEY key, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueExW(key, name, 0, type, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
  }

  static LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
    return Set(key, name, REG_DWORD, BytesOf(&value, sizeof value));
  }

  // Reads a value with the two-step size protocol.
  static LONG Get(HKEY key, const char16_t* name, DWORD* type, Bytes* data) {
    DWORD size = 0;
    LONG error = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    if (error != ERROR_SUCCESS)
      return error;
    // The fill makes bytes that the second call fails to write show up in a comparison, where
    // zeros could pass for data.
    data->assign(size, 0xCC);
    return RegQueryValueExW(key, name, nullptr, type, data->data(), &size);
  }

  // Asks for index 0, 1, 2 and so on until the call reports an error. Any error but the regular
  // end is recorded as a failure, and the names found so far are returned.
  static std::vector<std::u16string> SubKeys(HKEY key) {
    std::vector<std::u16string> names;
    WCHAR name[256];
    for (DWORD index = 0;; ++index) {
      // The call replaces the capacity with the length of the name, so it is set again for every
      // index. 256 leaves room for 255 characters and the NUL.
      DWORD length = 256;
      LONG error = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (error != ERROR_SUCCESS) {
        EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
        return names;
      }
      names.emplace_back(name, length);
    }
  }

  // Works like SubKeys, but in the order of creation. A value name of more than 255 characters
  // would not fit and would end the list with a recorded failure.
  static std::vector<std::u16string> ValueNames(HKEY key) {
    std::vector<std::u16string> names;
    WCHAR name[256];
    for (DWORD index = 0;; ++index) {
      DWORD length = 256;
      LONG error = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (error != ERROR_SUCCESS) {
        EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
        return names;
      }
      names.emplace_back(name, length);
    }
  }

 private:
  // May hold several handles to one key; each was opened separately and is closed separately.
  std::vector<HKEY> m_open;
};

// --- Values of every type round-trip byte for byte ---------------------------

struct ValueCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  DWORD type;
  Bytes data;
};

// GoogleTest finds this by the argument's type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const ValueCase& value, std::ostream* out) {
  *out << value.name;
}

class RegistryValueRoundTrip : public Registry, public testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValueRoundTrip, ReadsBackTypeAndBytesAfterReopening) {
  const ValueCase& value = GetParam();
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  ASSERT_EQ(Set(key, u"Value", value.type, value.data), ERROR_SUCCESS);
  // The first pass reads over the connection that wrote the value, the second over a new one after
  // the database was closed.
  for (int pass = 0; pass < 2; ++pass) {
    // A type that no case uses, so a call that leaves it unwritten fails the comparison.
    DWORD type = 0xDEAD;
    Bytes data;
    ASSERT_EQ(Get(key, u"Value", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, value.type);
    EXPECT_EQ(data, value.data);
    ReopenDatabase();
  }
}

const DWORD kDword = 0x12345678;
// Zero bytes at the start and in the middle would cut the data short if it were handled as text.
const BYTE kBinary[] = {0x00, 0xFF, 0x10, 0x00, 0x80};
// The literal spells out both closing NULs and the compiler adds a third. Its 10 characters are 20
// bytes, and the case below leaves out the last 2 to store 18.
const char16_t kMultiSz[] = u"one\0two\0\0";

// The two empty cases differ: an empty text still has the 2 bytes of its NUL, an empty binary has
// none. The expandable text must come back with its percent signs, and a type number the registry
// does not know is kept like any other.
INSTANTIATE_TEST_SUITE_P(
    Types, RegistryValueRoundTrip,
    testing::Values(ValueCase{"Sz", REG_SZ, TextBytes(u"Hello, \u00e9t\u00e9")},
                    ValueCase{"EmptySz", REG_SZ, TextBytes(u"")},
                    ValueCase{"Dword", REG_DWORD, BytesOf(&kDword, sizeof kDword)},
                    ValueCase{"Binary", REG_BINARY, BytesOf(kBinary, sizeof kBinary)},
                    ValueCase{"EmptyBinary", REG_BINARY, Bytes()},
                    ValueCase{"MultiSz", REG_MULTI_SZ, BytesOf(kMultiSz, sizeof kMultiSz - sizeof(char16_t))},
                    ValueCase{"ExpandSz", REG_EXPAND_SZ, TextBytes(u"%windir%\\x")},
                    ValueCase{"None", REG_NONE, BytesOf(kBinary, 2)},
                    ValueCase{"UnknownType", 0x4242, BytesOf(kBinary, 3)}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(Registry, OverwriteReplacesTypeAndData) {
  HKEY key = Create(HKEY_CURRENT_USER, u"ControlPanel\\Volume");
  ASSERT_EQ(Set(key, u"Mute", REG_BINARY, BytesOf(kBinary, sizeof kBinary)), ERROR_SUCCESS);
  // Goes from 5 bytes to 4 and changes the type, so anything left over from the old value would
  // show in the size, the type or the data.
  ASSERT_EQ(SetDword(key, u"Mute", 7), ERROR_SUCCESS);
  DWORD type;
  Bytes data;
  ASSERT_EQ(Get(key, u"Mute", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  DWORD seven = 7;
  EXPECT_EQ(data, BytesOf(&seven, sizeof seven));
}

// Writes the same path under two roots with different numbers. If the roots shared a tree, the
// second write would turn the first number into 2.
TEST_F(Registry, RootsAreSeparateTrees) {
  SetDword(Create(HKEY_LOCAL_MACHINE, u"Shared"), u"Where", 1);
  SetDword(Create(HKEY_CURRENT_USER, u"Shared"), u"Where", 2);
  HKEY classes;
  // The third root must not fall back to a key of that name under the others.
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u"Shared", &classes), ERROR_FILE_NOT_FOUND);
  HKEY machine;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Shared", &machine), ERROR_SUCCESS);
  DWORD where = 0, size = sizeof where;
  ASSERT_EQ(RegQueryValueExW(machine, u"Where", nullptr, nullptr, reinterpret_cast<BYTE*>(&where), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(where, 1u);
}

// --- The size protocol -------------------------------------------------------

TEST_F(Registry, QueryAnswersSizeThenMoreDataThenTheValue) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  const Bytes text = TextBytes(u"Anne;;Smith");  // 24 bytes with the NUL
  ASSERT_EQ(Set(key, u"Caller", REG_SZ, text), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"Caller", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  Bytes buffer(text.size(), 0xCC);
  // One byte short, 23 of 24: the call reports the needed size and must not copy the part that
  // would fit.
  size = static_cast<DWORD>(text.size() - 1);
  ASSERT_EQ(RegQueryValueExW(key, u"Caller", nullptr, nullptr, buffer.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(buffer, Bytes(text.size(), 0xCC)) << "a short buffer must stay untouched";

  Bytes large(64, 0xCC);
  size = static_cast<DWORD>(large.size());
  ASSERT_EQ(RegQueryValueExW(key, u"Caller", nullptr, nullptr, large.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(Bytes(large.begin(), large.begin() + size), text);
  // The byte just past the value keeps its fill, so nothing is written beyond the reported size.
  EXPECT_EQ(large[size], 0xCC);

  // Without a size the call cannot know how much room the buffer has, so it refuses.
  EXPECT_EQ(RegQueryValueExW(key, u"Caller", nullptr, nullptr, large.data(), nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, DefaultValueIsTheEmptyName) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Shell\\Keys\\40C1");
  // Written with a null name and read back with an empty one: both stand for the default value.
  ASSERT_EQ(Set(key, nullptr, REG_SZ, TextBytes(u"\"\\Program Files\\Vocel\\Vocel.exe\" -rec")), ERROR_SUCCESS);
  DWORD type;
  Bytes data;
  ASSERT_EQ(Get(key, u"", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, TextBytes(u"\"\\Program Files\\Vocel\\Vocel.exe\" -rec"));
}

// --- Missing things and bad arguments ------------------------------------------

TEST_F(Registry, MissingKeysValuesAndHandlesAnswerTheirErrors) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo");
  // Starts as something other than null to show that a failed open clears the handle.
  HKEY missing = reinterpret_cast<HKEY>(0x1234);
  DWORD size = 0;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Nobody", &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(RegQueryValueExW(key, u"Absent", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, u"Absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(key, u"Absent"), ERROR_FILE_NOT_FOUND);

  // A number that was never given out as a handle; every call must recognize that before it looks
  // at names or data.
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x5550));
  EXPECT_EQ(RegQueryValueExW(bogus, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(bogus, u"x", 1), ERROR_INVALID_HANDLE);

  EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  // 256 characters are one more than a key name may have, so with the NUL the longest name just
  // fills the 256 characters SubKeys provides.
  std::u16string tooLong(256, u'k');
  HKEY ignored;
  EXPECT_EQ(RegCreateKeyExW(key, tooLong.c_str(), 0, nullptr, 0, 0, nullptr, &ignored, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, RegistryCallsLeaveTheLastErrorAlone) {
  // The calls return their error directly. A marker value set first must survive both a failing
  // and a succeeding call, because callers may still want the last error of something else.
  SetLastError(4242);
  HKEY key;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Nothing\\Here", &key), ERROR_FILE_NOT_FOUND);
  SetDword(Create(HKEY_LOCAL_MACHINE, u"Something"), u"v", 1);
  EXPECT_EQ(GetLastError(), 4242u);
}

// --- Paths and names ------------------------------------------------------------

TEST_F(Registry, CreateMakesEveryMissingKeyAndTellsWhetherTheLastWasNew) {
  DWORD disposition = 0;
  // The path starts with a backslash and the next one ends with one; both must lead to the same
  // key, so the second call finds it existing.
  Create(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo\\Formats\\OGG", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Formats\\OGG\\", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  HKEY middle;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo", &middle), ERROR_SUCCESS);
  // The disposition is about the last key of the path only: Formats was there before, New was not.
  Create(middle, u"Formats\\New", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
}

TEST_F(Registry, EmptySubPathOpensTheKeyItself) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Shell");
  HKEY same;
  ASSERT_EQ(Open(key, u"", &same), ERROR_SUCCESS);
  // Written through one handle and looked up through another, which shows that both stand for the
  // same key and not for a nameless child.
  ASSERT_EQ(SetDword(same, u"RecycleBinDisable", 1), ERROR_SUCCESS);
  HKEY again;
  ASSERT_EQ(Open(key, nullptr, &again), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(again, u"RecycleBinDisable", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  DWORD disposition = 0;
  // Creating with an empty path must open the key as well, so it never counts as new.
  Create(key, u"", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
}

// A spelling that is written first, one that is asked for afterwards, and whether the two count as
// the same name.
struct NameCase {
  const char* name;
  std::u16string written;
  std::u16string asked;
  bool same;
};

void PrintTo(const NameCase& names, std::ostream* out) {
  *out << names.name;
}

class RegistryNames : public Registry, public testing::WithParamInterface<NameCase> {};

TEST_P(RegistryNames, KeysAndValuesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  const NameCase& names = GetParam();
  HKEY parent = Create(HKEY_LOCAL_MACHINE, u"Software\\TARVO");
  // The key and the value get the same name under one parent, which works because subkeys and
  // values are looked up apart.
  Create(parent, names.written.c_str());
  ASSERT_EQ(SetDword(parent, names.written.c_str(), 1), ERROR_SUCCESS);

  HKEY opened;
  EXPECT_EQ(Open(parent, names.asked.c_str(), &opened), names.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(parent, names.asked.c_str(), nullptr, nullptr, nullptr, &size),
            names.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);

  // Writing under the other spelling changes the existing entries.
  DWORD disposition;
  Create(parent, names.asked.c_str(), &disposition);
  // When the names match, the create call must find the first key; otherwise a second one appears
  // next to it.
  EXPECT_EQ(disposition, static_cast<DWORD>(names.same ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetDword(parent, names.asked.c_str(), 2), ERROR_SUCCESS);
  if (names.same) {
    // The list still shows the spelling written first, although both the key and the value were
    // written again under the other one.
    EXPECT_EQ(SubKeys(parent), std::vector<std::u16string>{names.written});
    EXPECT_EQ(ValueNames(parent), std::vector<std::u16string>{names.written});
  } else {
    EXPECT_EQ(SubKeys(parent).size(), 2u);
    EXPECT_EQ(ValueNames(parent).size(), 2u);
  }
}

// The names go beyond ASCII, so folding A to Z alone would not pass. The sharp s stays apart from
// SS because the comparison does not turn one letter into two.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryNames,
    testing::Values(NameCase{"Ascii", u"LangID", u"langid", true},
                    NameCase{"Latin1", u"\u00c4rger", u"\u00e4RGER", true},
                    NameCase{"LatinExtended", u"\u0141\u00f3d\u017a", u"\u0142\u00d3D\u0179", true},
                    NameCase{"Greek", u"\u03a3\u039f\u03a6", u"\u03c3\u03bf\u03c6", true},
                    NameCase{"Cyrillic", u"\u0416\u0401", u"\u0436\u0451", true},
                    NameCase{"DifferentLetters", u"Volume", u"Volumes", false},
                    NameCase{"SharpSIsNotSs", u"Stra\u00dfe", u"STRASSE", false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// --- Enumeration ------------------------------------------------------------------

TEST_F(Registry, EnumeratesSubKeysByNameAndValuesInCreationOrder) {
  // The keys are made out of order. Sorting by character code would put OGG encoder before mp3,
  // since capitals come first; sorting without case puts it after.
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Formats");
  for (const char16_t* name : {u"wav", u"OGG encoder", u"Amr", u"mp3"})
    Create(key, name);
  for (const char16_t* name : {u"W240H320", u"InstSkin1", u"aFirst"})
    SetDword(key, name, 1);
  SetDword(key, u"w240h320", 2);  // keeps its place

  EXPECT_EQ(SubKeys(key), (std::vector<std::u16string>{u"Amr", u"mp3", u"OGG encoder", u"wav"}));
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"W240H320", u"InstSkin1", u"aFirst"}));

  DWORD type = 0, size = 0;
  WCHAR name[32];
  DWORD length = 32;
  // With no data buffer the call still reports the type and the size, as a query by name does.
  ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 4u);
  DWORD value = 0;
  size = sizeof value;
  // The call before left 8 here, the length of W240H320, which has no room for the NUL.
  length = 32;
  ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  // The value is the one from the second write, so that write changed the existing entry.
  EXPECT_EQ(value, 2u);
}

TEST_F(Registry, EnumerationWithAShortNameBufferAnswersMoreData) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Formats");
  Create(key, u"OGG encoder");  // 11 characters
  SetDword(key, u"Eq Audio Filter", 1);  // 15 characters

  WCHAR name[32];
  std::fill(std::begin(name), std::end(name), u'#');
  // Room for the 11 letters but not for the NUL, so the call refuses and leaves the buffer alone;
  // 12 is enough. The reported length leaves out the NUL in both cases.
  DWORD length = 11;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(name[0], u'#');
  length = 12;
  ASSERT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(std::u16string(name), u"OGG encoder");
  EXPECT_EQ(RegEnumKeyExW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  length = 15;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  length = 16;
  // Now the name fits with its 15 characters and the NUL, but the data does not: 2 bytes are
  // offered for a number of 4, and the size is corrected to 4.
  DWORD value, size = 2;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(Registry, QueryInfoCountsSubKeysAndValues) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  Create(key, u"VersionInfo");
  Create(key, u"VersionInfo\\0409");  // a grandchild does not count
  Create(key, u"Eq");
  SetDword(key, u"Volume", 3);
  Set(key, u"LastFile", REG_SZ, TextBytes(u"\\My Documents\\a.ogg"));
  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
  // The longest names count in characters without the NUL: VersionInfo has 11 and LastFile 8. The
  // longest value counts in bytes with it: the path's 19 characters and the NUL make 40.
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                             &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  EXPECT_EQ(maxSubKey, 11u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxValueName, 8u);
  EXPECT_EQ(maxValue, TextBytes(u"\\My Documents\\a.ogg").size());
}

// --- Deleting ------------------------------------------------------------------------

TEST_F(Registry, DeleteKeyRemovesTheWholeSubtreeAndNothingElse) {
  HKEY services = Create(HKEY_LOCAL_MACHINE, u"Services");
  // Two levels below the deleted key, so removing only its direct children would leave this one
  // behind.
  SetDword(Create(services, u"Callward\\Deep\\Deeper"), u"Order", 9);
  SetDword(Create(services, u"Callward"), u"Index", 0);
  // Starts with the name of the deleted key, so a removal that compared only the beginning of
  // names would take it too.
  SetDword(Create(services, u"Callwarden"), u"Keep", 1);
  SetDword(services, u"Top", 1);

  ASSERT_EQ(RegDeleteKeyW(services, u"CALLWARD"), ERROR_SUCCESS);
  // The checks that follow must see what the file holds and not what the old connection remembers.
  ReopenDatabase();
  HKEY gone;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Services\\Callward", &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Services\\Callward\\Deep\\Deeper", &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SubKeys(services), std::vector<std::u16string>{u"Callwarden"});
  EXPECT_EQ(ValueNames(services), std::vector<std::u16string>{u"Top"});

  // A new key of the same name starts empty.
  HKEY fresh = Create(services, u"Callward");
  // Index was stored under the old key of this name; finding it here would mean that values
  // outlived their key.
  EXPECT_TRUE(SubKeys(fresh).empty());
  EXPECT_TRUE(ValueNames(fresh).empty());
}

TEST_F(Registry, HandleOfADeletedKeyAnswersKeyDeleted) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Services\\Callward");
  SetDword(key, u"Order", 1);
  // Deletes the parent, so the handle's own key goes as part of the subtree and not by its own
  // name.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Services"), ERROR_SUCCESS);
  DWORD size = 0;
  // The error differs from that of a missing value: the caller learns that the whole key is gone
  // and that the handle is of no more use.
  EXPECT_EQ(RegQueryValueExW(key, u"Order", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(key, u"Order", 2), ERROR_KEY_DELETED);
  HKEY child;
  EXPECT_EQ(RegCreateKeyExW(key, u"Child", 0, nullptr, 0, 0, nullptr, &child, nullptr), ERROR_KEY_DELETED);
  WCHAR name[8];
  DWORD length = 8;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
}

TEST_F(Registry, EmptySubPathDeletesTheKeyItselfButNeverARoot) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Temp\\Gone");
  // An empty path means the handle's own key, which is then removed from its parent; Temp itself
  // stays.
  ASSERT_EQ(RegDeleteKeyW(key, u""), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Temp\\Gone", &gone), ERROR_FILE_NOT_FOUND);
  // Null and a single backslash both come down to the root itself, which may not be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"\\"), ERROR_ACCESS_DENIED);
  HKEY temp;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Temp", &temp), ERROR_SUCCESS);
}

TEST_F(Registry, DeleteValueRemovesOnlyThatValue) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  SetDword(key, u"Keep", 1);
  SetDword(key, u"Drop", 2);
  // The name is given in another case than it was written, so deleting has to match names as the
  // queries do.
  ASSERT_EQ(RegDeleteValueW(key, u"DROP"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"Keep"});
}

// --- Damaged and locked databases ------------------------------------------------------

std::string MakeValidDatabaseBytes() {
  HKEY key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel", 0, nullptr, 0, 0, nullptr, &key, nullptr);
  for (int i = 0; i < 50; ++i) {
    // Makes 50 different names that stay different without case: 0 gives ValueAa, 25 ValueZa, 26
    // ValueAb and 49 ValueXb.
    std::u16string name = u"Value" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'a' + i / 26);
    DWORD value = i;
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
  }
  RegCloseKey(key);
  ReopenDatabase();  // the last connection checkpoints the journal into the file
  return testing_support::ReadHostFile(device::RegistryPath());
}

// Takes the bytes of a valid file and returns the damaged ones; a plain function pointer is enough
// as the cases capture nothing.
struct DamageCase {
  const char* name;
  std::string (*damage)(const std::string& valid);
};

void PrintTo(const DamageCase& damage, std::ostream* out) {
  *out << damage.name;
}

class RegistryDamagedDatabase : public Registry, public testing::WithParamInterface<DamageCase> {};

TEST_P(RegistryDamagedDatabase, AnswersBadDatabaseAndLeavesTheFileAsItWas) {
  const std::string valid = MakeValidDatabaseBytes();
  // The damage below reaches up to offset 4095, so the file has to be longer than that.
  ASSERT_GT(valid.size(), 4096u);
  const std::string damaged = GetParam().damage(valid);
  ASSERT_TRUE(testing_support::WriteHostFile(device::RegistryPath(), damaged));

  HKEY key = nullptr;
  DWORD size = 0;
  // The database was closed when the valid bytes were read, so this call is the first to open the
  // damaged file.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel", 0, 0, &key), ERROR_BADDB);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\New", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_BADDB);
  // A root handle needs no open before it, so the calls on values have to notice the damage
  // themselves.
  EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"x", nullptr, nullptr, nullptr, &size), ERROR_BADDB);
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"x", 1), ERROR_BADDB);
  EXPECT_EQ(key, nullptr);
  // Closes the database before comparing, so that anything written on closing would be caught as
  // well.
  ReopenDatabase();
  EXPECT_EQ(testing_support::ReadHostFile(device::RegistryPath()), damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, RegistryDamagedDatabase,
    testing::Values(DamageCase{"GarbageBytes",
                               [](const std::string& valid) {
                                 std::string garbage(valid.size(), '\0');
                                 // A fixed pattern gives the same bytes on every run: 7, 138, 18
                                 // and so on. The first byte is already not that of an SQLite
                                 // header.
                                 for (size_t i = 0; i < garbage.size(); ++i)
                                   garbage[i] = static_cast<char>((i * 131 + 7) % 251);
                                 return garbage;
                               }},
                    DamageCase{"SchemaPageOverwritten",
                               [](const std::string& valid) {
                                 std::string damaged = valid;
                                 // Leaves the 100 bytes of the SQLite header valid and spoils the
                                 // rest of the first page, where the schema is. The file still
                                 // looks like a database until its tables are read.
                                 for (size_t i = 100; i < 4096; ++i)
                                   damaged[i] = static_cast<char>(0xA5 ^ i);
                                 return damaged;
                               }},
                    DamageCase{"NewerVersion",
                               [](const std::string& valid) {
                                 std::string newer = valid;
                                 // Changes the lowest of the 4 bytes, so the file is whole and
                                 // only its version is beyond what the registry knows.
                                 newer[60 + 3] = 99;  // user_version, big-endian at offset 60
                                 return newer;
                               }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Keys whose parents form a cycle: written by another program (the reglock
// helper runs the SQL), since the registry itself never makes them.
int RunSqlElsewhere(const char* sql) {
  // The helper gets the path and the statements as arguments; an exit code of 0 means that they
  // were run.
  return testing_support::RunToEnd(testing_support::HelperProgram("reglock"), {device::RegistryPath(), sql});
}

struct CycleCase {
  const char* name;
  const char* sql;
  bool reachableByPath;  // a true cycle hangs from no root: only a handle reaches it
};

void PrintTo(const CycleCase& cycle, std::ostream* out) {
  *out << cycle.name;
}

class RegistryParentCycle : public Registry, public testing::WithParamInterface<CycleCase> {};

TEST_P(RegistryParentCycle, DeleteAnswersBadDatabaseAndDeletesNothing) {
  HKEY a = Create(HKEY_CURRENT_USER, u"Temp\\A");
  HKEY b = Create(a, u"B");
  // Values in both keys, in the root and a key under another root show afterwards whether the
  // delete took anything at all.
  SetDword(a, u"InA", 1);
  SetDword(b, u"InB", 2);
  SetDword(HKEY_CURRENT_USER, u"InRoot", 3);
  Create(HKEY_LOCAL_MACHINE, u"Software");
  ASSERT_EQ(RunSqlElsewhere(GetParam().sql), 0);

  // The first two cases cut A off from its root, so the handle opened before the change is the way
  // to reach it.
  HKEY target = a;
  if (GetParam().reachableByPath) {
    // Here A has been given another id, so it is opened again by its path.
    ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Temp\\A", &target), ERROR_SUCCESS);
  }
  // Following children from the target leads back to the target or on to the roots. The delete
  // must notice this and stop, or it would run without end or remove far more than asked.
  EXPECT_EQ(RegDeleteKeyW(target, u""), ERROR_BADDB);

  DWORD type;
  Bytes data;
  EXPECT_EQ(Get(target, u"InA", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(Get(b, u"InB", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(Get(HKEY_CURRENT_USER, u"InRoot", &type, &data), ERROR_SUCCESS);
  HKEY software;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software", &software), ERROR_SUCCESS);
}

// The first case puts A below itself, the second A below B while B is still below A. In the third
// the order of the statements matters: the values are moved to key 0 while A's old id can still be
// looked up by name, and A's own id changes last.
INSTANTIATE_TEST_SUITE_P(
    Damages, RegistryParentCycle,
    testing::Values(CycleCase{"KeyIsItsOwnParent", "UPDATE keys SET parent = id WHERE name = 'A'", false},
                    CycleCase{"TwoKeysParentEachOther",
                              "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = 'B') WHERE name = 'A'",
                              false},
                    // The roots' parent is 0: a key 0 has the roots below it.
                    CycleCase{"KeyWithTheRootsParentId",
                              "UPDATE vals SET key = 0 WHERE key = (SELECT id FROM keys WHERE name = 'A');"
                              "UPDATE keys SET parent = 0 WHERE name = 'B';"
                              "UPDATE keys SET id = 0 WHERE name = 'A';",
                              true}),
    [](const testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.name); });

// A values table of another shape than the registry's (another program
// changed it): every value call answers bad database, again on a retry, and
// the keys stay usable.
TEST_F(Registry, ValuesTableOfAnotherShapeAnswersBadDatabase) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  ASSERT_EQ(SetDword(key, u"Volume", 5), ERROR_SUCCESS);
  // Lets go of the file before the other program changes the table, so the next call meets the new
  // shape over a new connection.
  ReopenDatabase();
  ASSERT_EQ(RunSqlElsewhere("ALTER TABLE vals RENAME COLUMN folded TO lowered"), 0);

  DWORD type;
  Bytes data;
  EXPECT_EQ(Get(key, u"Volume", &type, &data), ERROR_BADDB);
  EXPECT_EQ(SetDword(key, u"Volume", 6), ERROR_BADDB);
  // Asked a second time because the first failure must not leave something behind that makes a
  // later call answer differently.
  EXPECT_EQ(Get(key, u"Volume", &type, &data), ERROR_BADDB);
  HKEY again;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel", &again), ERROR_SUCCESS);
}

// WAL is a property of the file: a file another program switched back to a
// rollback journal still reads, and is WAL again after the registry's next
// open.
TEST_F(Registry, DatabaseSwitchedOutOfWalReadsAndBecomesWalAgain) {
  constexpr size_t kWriteVersionByte = 18;  // 1: rollback journal, 2: WAL
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  ASSERT_EQ(SetDword(key, u"Volume", 5), ERROR_SUCCESS);
  // SQLite switches a file out of WAL only when no other connection has it open, so the registry
  // closes its own first.
  ReopenDatabase();
  ASSERT_EQ(RunSqlElsewhere("PRAGMA journal_mode = DELETE"), 0);
  ASSERT_EQ(testing_support::ReadHostFile(device::RegistryPath())[kWriteVersionByte], 1);

  DWORD type;
  Bytes data;
  ASSERT_EQ(Get(key, u"Volume", &type, &data), ERROR_SUCCESS);
  DWORD five = 5;
  EXPECT_EQ(data, BytesOf(&five, sizeof five));
  // Get has opened the file again in between; closing it brings the change into the file before
  // its byte is read.
  ReopenDatabase();
  EXPECT_EQ(testing_support::ReadHostFile(device::RegistryPath())[kWriteVersionByte], 2);
}

// Another process holding the write lock: the reglock helper, which keeps
// it until its standard input closes.
class LockHolder {
 public:
  // Starts the helper with pipes as its standard input and output and waits until it reports the
  // lock. Only after true may a test count on its writes being blocked.
  bool Start() {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
      return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // If the child kept this write end, its own input would never reach the end when the test
    // closes its copy, and Release would wait forever.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string program = std::string(VOCEL_BUILD_DIR) + "/tests/helpers/reglock";
    std::string database = device::RegistryPath();
    char* argv[] = {program.data(), database.data(), nullptr};
    // Passes this process's environment on, so the helper runs under the same settings. The result
    // is an error number, with 0 for success.
    int result = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // With this copy closed, a helper that dies before it reports ends the read below instead of
    // leaving it waiting.
    close(fromChild[1]);
    m_input = toChild[1];
    char line[8] = {};
    // Blocks until the helper has written its 6 letters. The buffer is larger and zeroed, so the
    // text is terminated.
    bool locked = result == 0 && read(fromChild[0], line, 6) == 6 && std::string(line) == "locked";
    close(fromChild[0]);
    return locked;
  }

  // Closing the pipe tells the helper to finish, and waiting for its end makes sure that the lock
  // is gone on return. Gives its exit code, or -1 when it ended by a signal.
  int Release() {
    close(m_input);
    int status = 0;
    waitpid(m_pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
  // The write end of the helper's input; the lock is held for as long as this stays open.
  int m_input = -1;
};

TEST_F(Registry, LockedDatabaseAnswersCantWriteAndKeepsWhatItHolds) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  ASSERT_EQ(SetDword(key, u"Volume", 5), ERROR_SUCCESS);
  // A short wait keeps the test quick, since every write below is meant to fail.
  platform::RegistryDatabase::Instance().SetBusyTimeout(20);
  LockHolder other;
  ASSERT_TRUE(other.Start());

  EXPECT_EQ(SetDword(key, u"Volume", 6), ERROR_CANTWRITE);
  HKEY ignored;
  // Making a key is a write too and has to be refused in the same way as storing a value.
  EXPECT_EQ(RegCreateKeyExW(key, u"Eq", 0, nullptr, 0, 0, nullptr, &ignored, nullptr), ERROR_CANTWRITE);
  DWORD volume = 0, size = sizeof volume;
  EXPECT_EQ(RegQueryValueExW(key, u"Volume", nullptr, nullptr, reinterpret_cast<BYTE*>(&volume), &size),
            ERROR_SUCCESS)
      << "readers go on while another process writes";
  EXPECT_EQ(volume, 5u);

  EXPECT_EQ(other.Release(), 0);
  // Sets the long wait again, because the time-out belongs to the shared database object and not
  // to this test.
  platform::RegistryDatabase::Instance().SetBusyTimeout(10000);
  EXPECT_EQ(SetDword(key, u"Volume", 6), ERROR_SUCCESS);
}

// A process with several writes to make while another holds the lock on
// (a program saving as it ends) waits out the time-out once, not once per
// write; the lock gone, the next write goes through.
TEST_F(Registry, ALockHeldOnIsWaitedOutOnce) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel");
  ASSERT_EQ(SetDword(key, u"Volume", 5), ERROR_SUCCESS);
  constexpr DWORD kTimeoutMs = 2000;
  platform::RegistryDatabase::Instance().SetBusyTimeout(kTimeoutMs);
  LockHolder other;
  ASSERT_TRUE(other.Start());

  // This first write takes the whole time-out, so it is made before the clock starts.
  EXPECT_EQ(SetDword(key, u"Volume", 6), ERROR_CANTWRITE);
  const DWORD start = GetTickCount();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(SetDword(key, u"Volume", 7), ERROR_CANTWRITE);
  HKEY ignored;
  EXPECT_EQ(RegCreateKeyExW(key, u"Eq", 0, nullptr, 0, 0, nullptr, &ignored, nullptr), ERROR_CANTWRITE);
  // Waiting each time would take four times 2000 ms; all four together must stay below one wait.
  // The unsigned difference holds even when the tick count wraps around.
  EXPECT_LT(GetTickCount() - start, kTimeoutMs) << "four more writes, not four more time-outs";

  EXPECT_EQ(other.Release(), 0);
  // After the failures above the registry must try the lock again and not go on refusing by
  // itself.
  EXPECT_EQ(SetDword(key, u"Volume", 8), ERROR_SUCCESS);
  platform::RegistryDatabase::Instance().SetBusyTimeout(10000);
  EXPECT_EQ(SetDword(key, u"Volume", 9), ERROR_SUCCESS);
  DWORD volume = 0, size = sizeof volume;
  EXPECT_EQ(RegQueryValueExW(key, u"Volume", nullptr, nullptr, reinterpret_cast<BYTE*>(&volume), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(volume, 9u);
}

// --- Two processes --------------------------------------------------------------------------

pid_t StartWriter(const std::string& tag, int count) {
  std::string program = std::string(VOCEL_BUILD_DIR) + "/tests/helpers/regwriter";
  std::string countText = std::to_string(count);
  // The arguments have to be writable pointers for posix_spawn, and the strings behind them need
  // to live only until it returns.
  char* argv[] = {program.data(), const_cast<char*>(tag.c_str()), countText.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return -1;
  return pid;
}

using testing_support::ExitCodeOf;

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kCount = 300;
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Test\\Writers");  // the database exists before both start
  // Both are started before either is waited for, so that their writes overlap.
  pid_t first = StartWriter("a", kCount);
  pid_t second = StartWriter("b", kCount);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(ExitCodeOf(first), 0);
  EXPECT_EQ(ExitCodeOf(second), 0);

  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Each writer stores 300 values under its own tag, so 600 must be there; a lost write would make
  // the count smaller.
  EXPECT_EQ(values, 2u * kCount);
  // The first and the last value of each writer, numbered from 0 to 299, show that the count is
  // made up of the expected names.
  for (const char16_t* name : {u"a-0", u"b-0", u"a-299", u"b-299"}) {
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS) << "missing a value";
  }
}

// Programs started together on a new device (the notification service's
// program and the test reading what it wrote, say) each make the
// registry's file on their first call: every one of them gets through,
// though switching a new file to WAL answers "busy" at once, without
// waiting, while another process looks at it.
TEST_F(Registry, ProcessesMakingTheDatabaseTogetherAllGetThrough) {
  // The clash happens only when the processes meet at the right moment, so it is tried in 50
  // rounds of 6 writers, 300 starts in all, and not one may fail.
  constexpr int kRounds = 50;
  constexpr int kWriters = 6;
  EXPECT_EQ(testing_support::FailuresStartedTogether(testing_support::HelperProgram("regwriter"), {"a", "1"},
                                                     device::Root(), kRounds, kWriters),
            0)
      << "writers refused in " << kRounds << " rounds of " << kWriters;
}

}  // namespace
