/*
 * Checks the helpers for paths, checksums, file moves, dates, special folders and starting the
 * updater against the emulated device. The path checks are mostly tables of input and expected
 * text, and they lean on one shared rule: results go into a buffer of MAX_PATH characters, so 259
 * characters fit and 260 do not. The file checks prepare and inspect contents through host paths
 * while the helpers work on device paths, so both sides must reach the same storage. Tests that
 * depend on device state, such as a locale, a folder or an installed updater, set it up before
 * calling the helper.
 */
#include <gtest/gtest.h>

#include "foundation/GeneralHelpers.h"
#include "support/TestDevice.h"

#include <shlobj.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <string>

namespace {

struct JoinCase {
  const char* name;
  const char16_t* folder;
  const char16_t* file;
  const char16_t* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row name on a
// failure. Without it the row would be shown as raw bytes.
void PrintTo(const JoinCase& row, std::ostream* out) { *out << row.name; }

class JoinPathCases : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathCases, JoinWithTheFoldersSeparator) {
  // JoinPath is not told the buffer size. It counts on room for MAX_PATH (260) characters,
  // terminator included.
  WCHAR out[MAX_PATH];
  EXPECT_EQ(std::u16string(JoinPath(out, GetParam().folder, GetParam().file)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    GeneralHelpers, JoinPathCases,
    testing::Values(
        JoinCase{"Plain", u"\\My Documents", u"a.wav", u"\\My Documents\\a.wav"},
        JoinCase{"FolderEndsWithSeparator", u"\\My Documents\\", u"a.wav", u"\\My Documents\\a.wav"},
        JoinCase{"HttpUsesSlash", u"http://host/dir", u"a.mp3", u"http://host/dir/a.mp3"},
        JoinCase{"HttpAnyCase", u"HTTP://host/dir/", u"a.mp3", u"HTTP://host/dir/a.mp3"},
        JoinCase{"RootedNameStandsAlone", u"\\My Documents", u"\\x.wav", u"\\x.wav"},
        JoinCase{"SlashNameUnderHttp", u"http://host", u"/x.mp3", u"/x.mp3"},
        JoinCase{"EmptyFolder", u"", u"a.wav", u"\\a.wav"},
        JoinCase{"BackslashNameUnderHttpIsJoined", u"http://h", u"\\a", u"http://h/\\a"}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// The full join would be 250 + 1 + 13 = 264 characters. The helper keeps the first 259 and puts
// the terminator at index 259. The eight spare elements are filled with '#' so that a write past
// the limit shows up inside the array instead of damaging the stack.
TEST(GeneralHelpers, JoinPathCutsAtTheBufferEnd) {
  std::u16string folder(250, u'f');
  WCHAR out[MAX_PATH + 8];
  std::fill(std::begin(out), std::end(out), u'#');
  JoinPath(out, folder.c_str(), u"0123456789abc");
  EXPECT_EQ(std::u16string(out).size(), size_t(MAX_PATH - 1));
  // Index 260 is the first element beyond what the helper may write.
  EXPECT_EQ(out[MAX_PATH], u'#');
}

// Where JoinPath cuts, this variant returns FALSE and leaves an empty string, so a caller cannot
// go on with a shortened path that names another file. The limit is the joined length without the
// terminator: 250 + 1 + 9 = 260 is refused and 250 + 1 + 8 = 259 fits.
TEST(GeneralHelpers, JoinPathIfFitsRefusesWhatJoinPathWouldCut) {
  WCHAR out[MAX_PATH];
  std::u16string folder(250, u'f');
  EXPECT_FALSE(JoinPathIfFits(out, folder.c_str(), u"0123456789abc"));
  EXPECT_EQ(std::u16string(out), u"");
  EXPECT_FALSE(JoinPathIfFits(out, folder.c_str(), u"123456789"));  // 260
  ASSERT_TRUE(JoinPathIfFits(out, folder.c_str(), u"12345678"));    // 259
  EXPECT_EQ(std::u16string(out), folder + u"\\12345678");
  ASSERT_TRUE(JoinPathIfFits(out, u"\\My Documents\\", u"a.wav"));
  EXPECT_EQ(std::u16string(out), u"\\My Documents\\a.wav");
}

// The fallback applies when there is no separator at all. A path that ends in one has an empty
// name part, and that empty text is returned rather than the path.
TEST(GeneralHelpers, NamePartOrPathFallsBackToThePath) {
  EXPECT_EQ(std::u16string(NamePartOrPath(u"\\a\\b.txt")), u"b.txt");
  EXPECT_EQ(std::u16string(NamePartOrPath(u"plain")), u"plain");
  EXPECT_EQ(std::u16string(NamePartOrPath(u"\\a\\")), u"");
}

struct NamePartCase {
  const char* name;
  const char16_t* path;
  const char16_t* expected;  // null: no name part
};

void PrintTo(const NamePartCase& row, std::ostream* out) { *out << row.name; }

class FileNamePartCases : public testing::TestWithParam<NamePartCase> {};

TEST_P(FileNamePartCases, FindTheTextAfterTheLastSeparator) {
  // Null and empty are different answers: "a.wav" has no separator and gives null, while "\dir\"
  // gives an empty name. The null is turned into a marker text because a string cannot be built
  // from a null pointer.
  const WCHAR* part = GetFileNamePart(GetParam().path);
  std::u16string found = part ? std::u16string(part) : u"<null>";
  EXPECT_EQ(found, GetParam().expected ? GetParam().expected : u"<null>");
}

INSTANTIATE_TEST_SUITE_P(
    GeneralHelpers, FileNamePartCases,
    testing::Values(NamePartCase{"DevicePath", u"\\My Documents\\a.wav", u"a.wav"},
                    NamePartCase{"HttpIgnoresBackslashes", u"http://h/d\\x/y.mp3", u"y.mp3"},
                    NamePartCase{"TrailingSeparator", u"\\dir\\", u""},
                    NamePartCase{"NoSeparator", u"a.wav", nullptr},
                    NamePartCase{"Empty", u"", nullptr},
                    NamePartCase{"Null", nullptr, nullptr}),
    [](const testing::TestParamInfo<NamePartCase>& info) { return std::string(info.param.name); });

// A rooted new name replaces the whole path instead of being put behind the old folder. A path
// without a separator has no component to swap, so it comes back unchanged and the new name is
// dropped.
TEST(GeneralHelpers, ReplaceFileNameSwapsTheLastComponent) {
  WCHAR out[MAX_PATH];
  EXPECT_EQ(std::u16string(ReplaceFileName(out, u"\\a\\b.wav", u"c.wav")), u"\\a\\c.wav");
  EXPECT_EQ(std::u16string(ReplaceFileName(out, u"\\a\\b.wav", u"\\x\\y")), u"\\x\\y");
  EXPECT_EQ(std::u16string(ReplaceFileName(out, u"b.wav", u"c.wav")), u"b.wav");
}

// The folder is 1 + 250 + 1 = 252 characters, so a seven-character name reaches 259 and fits, and
// one more makes 260. A refusal returns null and also empties the buffer.
TEST(GeneralHelpers, ReplaceFileNameRefusesResultsOf260Characters) {
  std::u16string folder = u"\\" + std::u16string(250, u'f') + u"\\";  // 252 characters
  WCHAR out[MAX_PATH];
  ASSERT_NE(ReplaceFileName(out, (folder + u"x").c_str(), u"1234567"), nullptr);  // 259
  EXPECT_EQ(std::u16string(out).size(), 259u);
  EXPECT_EQ(ReplaceFileName(out, (folder + u"x").c_str(), u"12345678"), nullptr);  // 260
  EXPECT_EQ(out[0], 0);
  // A rooted name is taken without the folder, yet the same limit holds for it: 1 + 259 = 260
  // characters is refused.
  std::u16string rooted = u"\\" + std::u16string(259, u'n');
  EXPECT_EQ(ReplaceFileName(out, u"\\a\\b", rooted.c_str()), nullptr);
  EXPECT_EQ(out[0], 0);
}

// The platform tells its version, so the newer of the two behaviours that
// depend on it applies.
TEST(GeneralHelpers, SystemInfoHoldsThePlatformVersion) {
  // GetVersionExW fails unless the size field is filled in before the call.
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExW(&version));
  // The version is packed as major times 100 plus minor, so 5.2 would be kept as 502.
  EXPECT_EQ(GetSystemInfoCached().osVersion, version.dwMajorVersion * 100 + version.dwMinorVersion);
  EXPECT_EQ(IsOsVersion5(), version.dwMajorVersion >= 5);
  EXPECT_TRUE(IsOsVersion4());
}

// The third argument is the checksum of the bytes that came before, so a long input can be fed in
// pieces: "ab" and then "c" must equal "abc" in one go. A null pointer gives 0 whatever the
// starting value and length, while a length of zero hands the starting value back unchanged.
TEST(GeneralHelpers, Crc32IsTheStandardOneAndChains) {
  EXPECT_EQ(Crc32("123456789", 9, 0), 0xCBF43926u);
  EXPECT_EQ(Crc32("abc", 3, 0), 0x352441C2u);
  EXPECT_EQ(Crc32("c", 1, Crc32("ab", 2, 0)), 0x352441C2u);
  EXPECT_EQ(Crc32(nullptr, 5, 0x1234), 0u);
  EXPECT_EQ(Crc32("abc", 0, 0x1234), 0x1234u);
}

class FileHelpers : public testing::Test {
 protected:
  void Write(const char* devicePath, const std::string& bytes) {
    // A failed ASSERT leaves only this function, not the test that called it. The failure is still
    // recorded, but the test runs on without its file.
    ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(devicePath), bytes));
  }
  std::string Read(const char* devicePath) {
    return testing_support::ReadHostFile(testing_support::HostPath(devicePath));
  }
};

// The target exists before the move, so a plain rename that refuses existing targets would not be
// enough. Afterwards the source name must be gone, which shows as invalid attributes.
TEST_F(FileHelpers, MoveOntoAnotherFileReplacesIt) {
  Write("\\My Documents\\a.wav", "new");
  Write("\\My Documents\\b.wav", "old");
  EXPECT_TRUE(MoveFileOrCopy(u"\\My Documents\\a.wav", u"\\My Documents\\b.wav"));
  EXPECT_EQ(Read("\\My Documents\\b.wav"), "new");
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\a.wav"), INVALID_FILE_ATTRIBUTES);
}

// The device compares names without regard to case, so both paths name one file. Clearing the
// target first would delete the source too. The return value is left open; what counts is that the
// file is still there.
TEST_F(FileHelpers, MoveOntoItselfKeepsTheFile) {
  Write("\\My Documents\\a.wav", "keep");
  MoveFileOrCopy(u"\\My Documents\\a.wav", u"\\my documents\\A.WAV");
  EXPECT_NE(GetFileAttributesW(u"\\My Documents\\a.wav"), INVALID_FILE_ATTRIBUTES);
}

// A storage may hold two files whose names differ only in case: a move
// between them is refused and both keep their bytes.
TEST_F(FileHelpers, MoveOntoAFileSpelledInAnotherCaseLeavesBoth) {
  Write("\\My Documents\\a.wav", "lower");
  Write("\\My Documents\\A.wav", "upper");
  EXPECT_FALSE(MoveFileOrCopy(u"\\My Documents\\a.wav", u"\\My Documents\\A.wav"));
  EXPECT_EQ(Read("\\My Documents\\a.wav"), "lower");
  EXPECT_EQ(Read("\\My Documents\\A.wav"), "upper");
}

TEST_F(FileHelpers, MoveWhoseSourceCannotBeDeletedFailsAndLeavesNoCopy) {
  Write("\\My Documents\\a.wav", "held");
  // Open without delete sharing: the rename and the delete after the copy
  // are refused, the copy itself may read.
  HANDLE holder = CreateFileW(u"\\My Documents\\a.wav", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MoveFileOrCopy(u"\\My Documents\\a.wav", u"\\My Documents\\b.wav"));
  // This must still be the code of the refused delete. Removing the leftover copy comes after that
  // failure, so the helper has to keep its cleanup from replacing the last error. It is read here
  // before CloseHandle, which could change it as well.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(holder);
  EXPECT_EQ(Read("\\My Documents\\a.wav"), "held");
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\b.wav"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileHelpers, SizesAndSubfolders) {
  Write("\\My Documents\\five.bin", "12345");
  // A missing file gives 0, the same answer as an empty file, so a caller that needs to tell them
  // apart must check for existence itself.
  EXPECT_EQ(GetFileSizeByName(u"\\My Documents\\five.bin"), 5u);
  EXPECT_EQ(GetFileSizeByName(u"\\My Documents\\none.bin"), 0u);
  // The argument is a search pattern with a wildcard, not a folder. The folder already holds
  // five.bin here, so a plain file must not count as a subfolder.
  EXPECT_FALSE(HasSubfolder(u"\\My Documents\\*"));
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\sub", nullptr));
  EXPECT_TRUE(HasSubfolder(u"\\My Documents\\*"));
  WIN32_FIND_DATAW found;
  EXPECT_TRUE(FindFile(u"\\My Documents\\five.bin", &found));
  EXPECT_EQ(std::u16string(found.cFileName), u"five.bin");
}

}  // namespace

namespace {

// Builds the file time from its calendar parts, with seconds and milliseconds left at zero. It
// uses EXPECT because ASSERT can only be used in functions that return nothing.
FILETIME FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  FILETIME fileTime{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &fileTime));
  return fileTime;
}

// The device's locale, chosen by its registry value.
void SetDeviceLocale(DWORD locale) {
  HKEY key;
  // The key is created if it is missing and opened if it exists, so the helper does not depend on
  // an earlier locale setting.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"nls", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, u"DefaultLCID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&locale), sizeof locale),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

struct LocaleTimeCase {
  const char* name;
  DWORD locale;  // 0: the default
  const char16_t* dateAndTime;
  const char16_t* date;
};

class FileTimeInLocale : public testing::TestWithParam<LocaleTimeCase> {};

TEST_P(FileTimeInLocale, DateAndTimeFollowTheDeviceLocale) {
  // Rows with locale 0 write nothing to the registry and so check the device's default format.
  if (GetParam().locale)
    SetDeviceLocale(GetParam().locale);
  // 3 May 2007 at 14:07 is picked so that each format shows: day and month differ, which reveals
  // their order, both are below ten, which reveals leading zeros (5/3 against 03.05), and the hour
  // is past noon, which separates 2:07 PM from 14:07.
  FILETIME time = FileTimeOf(2007, 5, 3, 14, 7);
  WCHAR out[30];
  EXPECT_EQ(std::u16string(FormatFileTime(&time, out, FALSE)), GetParam().dateAndTime);
  EXPECT_EQ(std::u16string(FormatFileDate(&time, out, FALSE)), GetParam().date);
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToLocalSystemTime(&time, &back, FALSE));
  EXPECT_EQ(back.wMinute, 7);
}

INSTANTIATE_TEST_SUITE_P(Locales, FileTimeInLocale,
                         testing::Values(LocaleTimeCase{"English", 0, u"5/3/2007 2:07 PM", u"5/3/2007"},
                                         LocaleTimeCase{"German", 0x0407, u"03.05.2007 14:07", u"03.05.2007"}),
                         [](const testing::TestParamInfo<LocaleTimeCase>& info) { return info.param.name; });

// A file time of zero stands for no time and must not be shown as a date in 1601. The buffer holds
// old text before each call, so the helper has to write the terminator itself. The first call
// empties the buffer, hence the 'x' before the second.
TEST(FileTimeText, ZeroTimeGivesAnEmptyText) {
  FILETIME zero{};
  WCHAR out[30] = u"stale";
  EXPECT_EQ(std::u16string(FormatFileTime(&zero, out, TRUE)), u"");
  out[0] = u'x';
  EXPECT_EQ(std::u16string(FormatFileDate(&zero, out, FALSE)), u"");
}

}  // namespace

namespace {

TEST(GeneralHelpers, ModulePathNamesAFileBesideTheProgram) {
  WCHAR program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  std::u16string expected(program);
  // Keeps everything up to and including the last backslash, so "\dir\prog.exe" becomes
  // "\dir\bookmarks.bin".
  expected = expected.substr(0, expected.rfind(u'\\') + 1) + u"bookmarks.bin";
  WCHAR out[MAX_PATH];
  ASSERT_TRUE(GetModulePath(out, u"bookmarks.bin"));
  EXPECT_EQ(std::u16string(out), expected);
  // The name alone has 260 characters, so it cannot fit whatever folder the program runs from. The
  // refusal must also empty the buffer, which still holds the path from the call before.
  std::u16string tooLong(MAX_PATH, u'n');
  EXPECT_FALSE(GetModulePath(out, tooLong.c_str()));
  EXPECT_EQ(out[0], 0);
}

}  // namespace

namespace {

// Creates the folder with its parents. The search starts at index 1 to skip the root slash, so
// "/a/b/c" makes "/a", then "/a/b", and the last call makes the full path. Results for the parents
// are ignored because they often exist already; the last step decides, and there an existing entry
// counts as success.
bool MakeDeviceFolders(const std::string& devicePath) {
  std::string host = testing_support::HostPath(devicePath);
  for (size_t slash = host.find('/', 1); slash != std::string::npos; slash = host.find('/', slash + 1))
    mkdir(host.substr(0, slash).c_str(), 0755);
  return mkdir(host.c_str(), 0755) == 0 || errno == EEXIST;
}

// rmdir removes only empty folders, and its result is ignored. A folder that still has contents
// therefore stays.
void RemoveDeviceFolder(const std::string& devicePath) { rmdir(testing_support::HostPath(devicePath).c_str()); }

struct SpecialFolderCase {
  const char* name;
  int csidl;
  const char* present;  // made before the call; null: the folder is missing
  const char16_t* expected;
};

void PrintTo(const SpecialFolderCase& row, std::ostream* out) { *out << row.name; }

class SpecialFolderCases : public testing::TestWithParam<SpecialFolderCase> {};

// A folder that exists is returned under its own path. If it is missing, the same path below
// "\Application Data" is the fallback for the folders that have one, and the others give FALSE
// with an empty text.
TEST_P(SpecialFolderCases, ShellFolderOrStorageFallback) {
  const SpecialFolderCase& row = GetParam();
  // Clears what earlier rows or tests left behind, otherwise a row for a missing folder would find
  // it present and get the shell path.
  for (const char* folder : {"\\My Documents", "\\Windows\\StartUp", "\\Windows\\Start Menu", "\\Windows\\Recent"})
    RemoveDeviceFolder(folder);
  if (row.present) {
    ASSERT_TRUE(MakeDeviceFolders(row.present));
  }
  WCHAR out[MAX_PATH] = u"junk";
  // An empty expected text marks a row that must fail. The buffer starts as "junk", so a failing
  // call has to clear it.
  EXPECT_EQ(GetSpecialFolder(row.csidl, out), row.expected[0] ? TRUE : FALSE);
  EXPECT_EQ(std::u16string(out), row.expected);
}

// Programs, favourites and the start menu share one fallback folder. The recent folder is an
// identifier the shell knows, yet without a fallback it ends like the unknown number 0x7777.
INSTANTIATE_TEST_SUITE_P(
    GeneralHelpers, SpecialFolderCases,
    testing::Values(
        SpecialFolderCase{"KnownDocuments", CSIDL_PERSONAL, "\\My Documents", u"\\My Documents"},
        SpecialFolderCase{"KnownStartUp", CSIDL_STARTUP, "\\Windows\\StartUp", u"\\Windows\\StartUp"},
        SpecialFolderCase{"MissingDocuments", CSIDL_PERSONAL, nullptr, u"\\Application Data\\My Documents"},
        SpecialFolderCase{"MissingStartUp", CSIDL_STARTUP, nullptr, u"\\Application Data\\Windows\\StartUp"},
        SpecialFolderCase{"MissingPrograms", CSIDL_PROGRAMS, nullptr, u"\\Application Data\\Windows\\Start Menu"},
        SpecialFolderCase{"MissingFavorites", CSIDL_FAVORITES, nullptr, u"\\Application Data\\Windows\\Start Menu"},
        SpecialFolderCase{"MissingStartMenu", CSIDL_STARTMENU, nullptr, u"\\Application Data\\Windows\\Start Menu"},
        SpecialFolderCase{"MissingRecentHasNoFallback", CSIDL_RECENT, nullptr, u""},
        SpecialFolderCase{"UnknownFolder", 0x7777, nullptr, u""}),
    [](const testing::TestParamInfo<SpecialFolderCase>& info) { return std::string(info.param.name); });

// The tail may come with or without a leading backslash, and exactly one separator results. A tail
// that does not fit gives an empty text through a valid pointer, so callers must test the first
// character and not the pointer.
TEST(GeneralHelpers, StoragePathJoinsTheFirstComponentOfApplicationData) {
  WCHAR out[MAX_PATH];
  EXPECT_EQ(std::u16string(MakeStoragePath(out, u"\\Windows\\StartUp")), u"\\Application Data\\Windows\\StartUp");
  EXPECT_EQ(std::u16string(MakeStoragePath(out, u"Tail")), u"\\Application Data\\Tail");
  const std::u16string tooLong(MAX_PATH, u't');
  EXPECT_EQ(std::u16string(MakeStoragePath(out, tooLong.c_str())), u"");
}

// A stand-in for the outside updater: writes its arguments beside itself.
void InstallUpdater(const std::string& devicePath, bool oneArgumentPerLine = false) {
  // A failure here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop before they start a program that is not there.
  ASSERT_TRUE(testing_support::WriteArgumentsRecorder(testing_support::HostPath(devicePath), oneArgumentPerLine));
}

// The updater runs as a process of its own, so its output appears some time after StartUpdater
// returns. This polls up to 2000 times with 10 ms between tries, about 20 seconds. An empty file
// counts as not written yet, and a timeout returns an empty string, which then fails the caller's
// comparison.
std::string WaitForUpdaterArguments(const std::string& devicePath) {
  const std::string file = testing_support::HostPath(devicePath) + ".args";
  for (int tries = 0; tries < 2000; ++tries) {
    std::string text = testing_support::ReadHostFile(file);
    if (!text.empty())
      return text;
    Sleep(10);
  }
  return std::string();
}

std::string ProgramFolder() {
  WCHAR program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::u16string path(program);
  // Cuts before the last backslash, so the result has no trailing separator and callers add their
  // own. The next line narrows each character to one byte, which keeps the path intact only while
  // it is plain ASCII.
  path.resize(path.rfind(u'\\'));
  return std::string(path.begin(), path.end());
}

// The arguments are checked before the file is looked for: a version of 0 reports an invalid
// parameter even though there is no updater either. The last call has good arguments and so gets
// as far as the search. It needs both places, the program's folder and "\Windows", to be without
// TUpdate.exe.
TEST(GeneralHelpers, UpdaterAbsentOrBadArgumentsIsNotStarted) {
  EXPECT_FALSE(StartUpdater(nullptr, u"English", 401, FALSE));
  EXPECT_FALSE(StartUpdater(u"TarvoVocel", nullptr, 401, FALSE));
  EXPECT_FALSE(StartUpdater(u"TarvoVocel", u"English", 0, FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(StartUpdater(u"TarvoVocel", u"English", 401, FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(GeneralHelpers, UpdaterBesideTheProgramGetsTheApplicationsArguments) {
  ASSERT_TRUE(MakeDeviceFolders(ProgramFolder()));
  const std::string updater = ProgramFolder() + "\\TUpdate.exe";
  ASSERT_NO_FATAL_FAILURE(InstallUpdater(updater));
  // The last argument adds "-skins" to the command line; the other starts pass FALSE and do not
  // get it.
  ASSERT_TRUE(StartUpdater(u"TarvoVocel", u"English", 401, TRUE));
  EXPECT_EQ(WaitForUpdaterArguments(updater), "-app=TarvoVocel -lang=English -version=401 -showall -skins");
}

// Nothing is installed beside the program here, so the search goes on to "\Windows". A leftover
// updater in the program's folder would be started instead and this wait would run out.
TEST(GeneralHelpers, UpdaterOfTheSystemServesWhenTheProgramHasNone) {
  ASSERT_TRUE(MakeDeviceFolders("\\Windows"));
  ASSERT_NO_FATAL_FAILURE(InstallUpdater("\\Windows\\TUpdate.exe"));
  ASSERT_TRUE(StartUpdater(u"App", u"Deutsch", 7, FALSE));
  EXPECT_EQ(WaitForUpdaterArguments("\\Windows\\TUpdate.exe"), "-app=App -lang=Deutsch -version=7 -showall");
}

// Values with blanks stay one argument each, so no value can add arguments
// of its own; values that quoting cannot keep whole start nothing.
TEST(GeneralHelpers, UpdaterValuesStayOneArgumentEach) {
  ASSERT_TRUE(MakeDeviceFolders("\\Windows"));
  // The recorder writes one argument per line, because in a single line a blank inside a value
  // looks the same as a blank between two arguments.
  ASSERT_NO_FATAL_FAILURE(InstallUpdater("\\Windows\\TUpdate.exe", true));
  ASSERT_TRUE(StartUpdater(u"TarvoVocel -lang=Klingon -version=999 a b", u"Old English", 401, FALSE));
  EXPECT_EQ(WaitForUpdaterArguments("\\Windows\\TUpdate.exe"),
            "-app=TarvoVocel -lang=Klingon -version=999 a b\n-lang=Old English\n-version=401\n-showall\n");

  // Each row holds a value that would break out of its quotes or split the line. A quote mark ends
  // the quoted part early, a backslash at the end would escape the closing quote, and a line break
  // cannot be carried as part of one argument.
  const char16_t* const refused[][2] = {
      {u"Tarvo\"Vocel", u"English"},
      {u"TarvoVocel", u"English\" -skins \""},
      {u"Tarvo Vocel\\", u"English"},
      {u"TarvoVocel", u"English\n-skins"},
  };
  for (const auto& values : refused) {
    // Resets the code so that the error left by the previous row cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(StartUpdater(values[0], values[1], 401, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
}

}  // namespace

// A copy kept aside never replaces an earlier one: each damaged load the
// user has not looked at yet stays.
TEST(GeneralHelpers, CopiesBesideAFileNeverReplaceAnEarlierCopy) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\list.bin"), "first"));
  WCHAR kept[MAX_PATH];
  ASSERT_TRUE(CopyBesideWithoutReplacing(u"\\My Documents\\list.bin", u".damaged", kept));
  EXPECT_EQ(std::u16string(kept), u"\\My Documents\\list.bin.damaged");
  // The source gets new contents between the two copies, so the checks below can tell which load
  // each copy holds.
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\list.bin"), "second"));
  ASSERT_TRUE(CopyBesideWithoutReplacing(u"\\My Documents\\list.bin", u".damaged", kept));
  // The first copy takes the bare suffix. Once that name is in use, a number starting at 2 is
  // appended directly to it.
  EXPECT_EQ(std::u16string(kept), u"\\My Documents\\list.bin.damaged2");
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\My Documents\\list.bin.damaged")), "first");
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\My Documents\\list.bin.damaged2")), "second");
  EXPECT_FALSE(CopyBesideWithoutReplacing(u"\\My Documents\\missing.bin", u".damaged", kept));
}
