/*
 * Exercises opening, reading, writing, seeking, resizing, flushing and the times of device files.
 * Two tables, one for creation dispositions and one for pointer moves, each run a single test body
 * per row; the other tests stand alone. ScopedHandle holds the handles, and closing one early
 * matters where share mode 0 would block a later open of the same file. Some tests write through
 * host streams under FileSystemRoot, to get files that the device calls did not make. Tests that
 * use CREATE_NEW on kFile need it to be absent when they start.
 */
#include "platform/file/FileTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <windows.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>

using file_test::Open;
using file_test::ReadDeviceFile;
using file_test::ScopedHandle;
using file_test::WriteDeviceFile;

namespace {

constexpr const char16_t* kFile = u"\\My Documents\\data.bin";

// One row of the disposition table: the state before the open, the disposition, and what must hold
// afterwards.
struct DispositionCase {
  const char* name;
  bool exists;
  DWORD disposition;
  bool opens;
  // Compared after successful opens as well, since two dispositions report through it that the
  // file was already there.
  DWORD lastError;
  const char* contentsAfter;  // "<missing>" when no file is left
};

// GoogleTest finds this overload by the argument's type and uses it to show a row by name in its
// output instead of as raw bytes.
void PrintTo(const DispositionCase& row, std::ostream* out) {
  *out << row.name;
}

class CreateDisposition : public testing::TestWithParam<DispositionCase> {};

TEST_P(CreateDisposition, OpensCreatesOrRefusesAsTheDispositionSays) {
  const DispositionCase& row = GetParam();
  if (row.exists) {
    ASSERT_TRUE(WriteDeviceFile(kFile, "old"));
  }
  // A value no row expects, so that a successful open has to set the last error itself and cannot
  // pass by leaving it alone.
  SetLastError(12345);
  ScopedHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, row.disposition));
  EXPECT_EQ(file.IsValid(), row.opens);
  EXPECT_EQ(GetLastError(), row.lastError);
  // The handle shares nothing, so it must be closed before ReadDeviceFile can open the file.
  file.Close();
  EXPECT_EQ(ReadDeviceFile(kFile), row.contentsAfter);
}

// CREATE_ALWAYS and OPEN_ALWAYS both open an existing file and report ERROR_ALREADY_EXISTS; they
// differ in what is left, empty against "old". TRUNCATE_EXISTING also empties the file, but
// reports ERROR_SUCCESS and does not create a missing one. The value 9 is no disposition, and
// refusing it must leave the file as it was. Row names become part of the test names, so they have
// to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateDisposition,
    testing::Values(DispositionCase{"CreateNewMissing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
                    DispositionCase{"CreateNewExisting", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
                    DispositionCase{"CreateAlwaysMissing", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
                    DispositionCase{"CreateAlwaysExisting", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
                    DispositionCase{"OpenExistingMissing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
                    DispositionCase{"OpenExistingExisting", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
                    DispositionCase{"OpenAlwaysMissing", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
                    DispositionCase{"OpenAlwaysExisting", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
                    DispositionCase{"TruncateMissing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
                    DispositionCase{"TruncateExisting", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
                    DispositionCase{"Unknown", true, 9, false, ERROR_INVALID_PARAMETER, "old"}),
    [](const testing::TestParamInfo<DispositionCase>& info) { return std::string(info.param.name); });

TEST(CreateFile, RefusesFoldersAndTheRoot) {
  // ERROR_ACCESS_DENIED, not a missing-file error: the entries exist but cannot be opened as
  // files.
  for (const char16_t* path : {u"\\My Documents", u"\\"}) {
    SetLastError(0);
    ScopedHandle file(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
}

TEST(CreateFile, ReadOnlyFileOpensForReadingOnly) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "keep", FILE_ATTRIBUTE_READONLY));
  // Two of these would empty the file, so the read-only check has to come before any truncation.
  // Reading "keep" at the end proves that, and also that reading is still allowed.
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SetLastError(0);
    ScopedHandle file(Open(kFile, GENERIC_WRITE, 0, disposition));
    EXPECT_FALSE(file.IsValid()) << disposition;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(ReadDeviceFile(kFile), "keep");
}

TEST(FileIo, ReadsBackWhatWasWrittenAndStopsAtTheEnd) {
  ScopedHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(file.IsValid());
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(file.get(), "hello world", 11, &count, nullptr));
  EXPECT_EQ(count, 11u);
  // The write left the pointer at 11. Going back to 6 leaves the 5 bytes of "world" ahead of it.
  EXPECT_EQ(SetFilePointer(file.get(), 6, nullptr, FILE_BEGIN), 6u);
  char buffer[16] = {};
  // Asking for 16 bytes with 5 left is a success with a short count, not an error.
  ASSERT_TRUE(ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(std::string(buffer, count), "world");
  ASSERT_TRUE(ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr));  // at the end: success, nothing
  EXPECT_EQ(count, 0u);
}

TEST(FileIo, HandleWithoutTheRightAccessIsRefused) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "abc"));
  char buffer[4];
  // Starts at 99 so that the check for 0 shows the refused write cleared the count.
  DWORD count = 99;
  // The reader must share writing for the writer below to open beside it, and the writer must in
  // turn share reading, because the reader already holds that access.
  ScopedHandle reader(Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(count, 0u);
  // Changing the size counts as writing, so a handle opened for reading is refused here too.
  EXPECT_FALSE(SetEndOfFile(reader.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ScopedHandle writer(Open(kFile, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_FALSE(ReadFile(writer.get(), buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  reader.Close();
  writer.Close();
  EXPECT_EQ(ReadDeviceFile(kFile), "abc");
}

TEST(FileIo, ClosedOrForeignHandlesAreInvalid) {
  // Kept as a raw handle because its value is used again after CloseHandle.
  HANDLE handle = Open(kFile, GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(handle));
  DWORD count;
  EXPECT_FALSE(WriteFile(handle, "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // INVALID_FILE_SIZE has the same bits as a possible low half of a real size, so the last error
  // is what confirms the failure.
  EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileIo, HandlesOfOneFileKeepPointersOfTheirOwn) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "0123456789"));
  ScopedHandle first(Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ScopedHandle second(Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  char buffer[4];
  DWORD count;
  ASSERT_TRUE(ReadFile(first.get(), buffer, 4, &count, nullptr));
  // The first handle has moved to 4, but this one still reads from 0 and gets "01"; a shared
  // pointer would give "45".
  ASSERT_TRUE(ReadFile(second.get(), buffer, 2, &count, nullptr));
  EXPECT_EQ(std::string(buffer, 2), "01");
  // A move by zero from the current position changes nothing and returns the pointer, which is how
  // the tests read it.
  EXPECT_EQ(SetFilePointer(first.get(), 0, nullptr, FILE_CURRENT), 4u);
}

// One row of the seek table. The high half is passed only when withHigh is set; otherwise the
// distance is a signed 32-bit number and expectedHigh is not compared.
struct SeekCase {
  const char* name;
  LONG distance;
  bool withHigh;
  LONG high;
  DWORD method;
  DWORD expectedLow;
  LONG expectedHigh;
  DWORD lastError;
};

void PrintTo(const SeekCase& row, std::ostream* out) {
  *out << row.name;
}

class SeekTable : public testing::TestWithParam<SeekCase> {};

// Every row starts with a 100-byte file and the pointer at 10.
TEST_P(SeekTable, MovesThePointerOrRefuses) {
  const SeekCase& row = GetParam();
  ASSERT_TRUE(WriteDeviceFile(kFile, std::string(100, 'x')));
  ScopedHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
  ASSERT_EQ(SetFilePointer(file.get(), 10, nullptr, FILE_BEGIN), 10u);
  // A copy, because SetFilePointer takes the upper half of the distance from here and writes the
  // upper half of the new position back.
  LONG high = row.high;
  // A stale error must be replaced on success as well: only the last error separates a real
  // position of 0xFFFFFFFF from a failure.
  SetLastError(777);
  DWORD low = SetFilePointer(file.get(), row.distance, row.withHigh ? &high : nullptr, row.method);
  EXPECT_EQ(low, row.expectedLow);
  EXPECT_EQ(GetLastError(), row.lastError);
  if (row.withHigh && row.lastError == ERROR_SUCCESS) {
    EXPECT_EQ(high, row.expectedHigh);
  }
  if (row.lastError != ERROR_SUCCESS) {
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 10u) << "a failed move leaves the pointer";
  }
}

// The sums start from pointer 10 and size 100: 10 - 4 = 6, 100 - 1 = 99, 100 + 1000 = 1100, while
// 10 - 11 is below zero and refused. High 1 with low 5 is 2^32 + 5. High -1 with low -20 together
// form the 64-bit value -20, so from the end it gives 80 with a high half of 0. With high 0 the
// low half -1 is read as unsigned, giving 4294967295, which equals INVALID_SET_FILE_POINTER but is
// a success.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeekTable,
    testing::Values(SeekCase{"FromBegin", 42, false, 0, FILE_BEGIN, 42, 0, ERROR_SUCCESS},
                    SeekCase{"FromCurrentBack", -4, false, 0, FILE_CURRENT, 6, 0, ERROR_SUCCESS},
                    SeekCase{"FromEnd", -1, false, 0, FILE_END, 99, 0, ERROR_SUCCESS},
                    SeekCase{"BeyondEnd", 1000, false, 0, FILE_END, 1100, 0, ERROR_SUCCESS},
                    SeekCase{"BeforeStart", -11, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, 0, ERROR_NEGATIVE_SEEK},
                    SeekCase{"HighPartAbove4G", 5, true, 1, FILE_BEGIN, 5, 1, ERROR_SUCCESS},
                    SeekCase{"NegativeWithHighPart", -20, true, -1, FILE_END, 80, 0, ERROR_SUCCESS},
                    SeekCase{"PositionAllOnes", -1, true, 0, FILE_BEGIN, 0xFFFFFFFFu, 0, ERROR_SUCCESS},
                    SeekCase{"UnknownOrigin", 0, false, 0, 7, INVALID_SET_FILE_POINTER, 0, ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST(FileIo, MoveBeyond4GWithoutHighPartFailsAndKeepsThePointer) {
  ScopedHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
  // As a LONG these bits are -16, which from the start of the file lies before it.
  EXPECT_EQ(SetFilePointer(file.get(), static_cast<LONG>(0xFFFFFFF0u), nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER)
      << "without the high part the distance is signed";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LONG high = 0;
  // With a high half of 0 the same bits mean 4294967280, a valid position just below 4 GB.
  ASSERT_EQ(SetFilePointer(file.get(), static_cast<LONG>(0xFFFFFFF0u), &high, FILE_BEGIN), 0xFFFFFFF0u);
  // The sum is 0x100000010, which does not fit in 32 bits. With no place to return the high half
  // the move is refused, and the query below finds the pointer where it was.
  EXPECT_EQ(SetFilePointer(file.get(), 0x20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  high = 0;
  EXPECT_EQ(SetFilePointer(file.get(), 0, &high, FILE_CURRENT), 0xFFFFFFF0u);
  EXPECT_EQ(high, 0);
}

TEST(FileIo, WritingBeyondTheEndFillsTheGapWithZeros) {
  ScopedHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
  // Moving past the end of an empty file is allowed and writes nothing yet; the gap of 4 bytes
  // appears with the write.
  ASSERT_EQ(SetFilePointer(file.get(), 4, nullptr, FILE_BEGIN), 4u);
  DWORD count;
  ASSERT_TRUE(WriteFile(file.get(), "z", 1, &count, nullptr));
  file.Close();
  // The length is given explicitly, since a string built from the literal alone would stop at the
  // first zero byte.
  EXPECT_EQ(ReadDeviceFile(kFile), std::string("\0\0\0\0z", 5));
}

TEST(FileIo, SetEndOfFileTruncatesAndExtends) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "0123456789"));
  ScopedHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
  ASSERT_EQ(SetFilePointer(file.get(), 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(SetEndOfFile(file.get()));
  // Starts at 7 so that the check for 0 shows the high half is really written for a small file.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file.get(), &high), 3u);
  EXPECT_EQ(high, 0u);
  // Extending from 3 back to 6 must not bring the cut bytes "345" back: the new part reads as
  // zeros.
  ASSERT_EQ(SetFilePointer(file.get(), 6, nullptr, FILE_BEGIN), 6u);
  ASSERT_TRUE(SetEndOfFile(file.get()));
  EXPECT_EQ(GetFileSize(file.get(), nullptr), 6u);
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 6u) << "the pointer stays";
  file.Close();
  EXPECT_EQ(ReadDeviceFile(kFile), std::string("012\0\0\0", 6));
}

TEST(FileIo, ReportsSizesAbove4GInTwoHalves) {
  ScopedHandle file(Open(kFile, GENERIC_WRITE, 0, CREATE_NEW));
  // High 1 and low 16 make 4294967312 bytes, and both size queries below must return the same two
  // halves.
  LONG high = 1;
  ASSERT_EQ(SetFilePointer(file.get(), 16, &high, FILE_BEGIN), 16u);
  ASSERT_TRUE(SetEndOfFile(file.get()));  // sparse on the host
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(file.get(), &sizeHigh), 16u);
  EXPECT_EQ(sizeHigh, 1u);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeHigh, 1u);
  EXPECT_EQ(data.nFileSizeLow, 16u);
}

// Splits a 64-bit count of 100 ns units into the two halves of a FILETIME; the cast to DWORD keeps
// the low 32 bits.
FILETIME MakeFileTime(unsigned long long units) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(units);
  time.dwHighDateTime = static_cast<DWORD>(units >> 32);
  return time;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

TEST(FileTime, SetTimesReadBackThroughHandleAndFind) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "t"));
  // 2005-06-07 and two later moments, in 100 ns units since 1601.
  const FILETIME created = MakeFileTime(127625472000000000ull);
  // One hour is 36000000000 units, so the three moments lie an hour apart. Their being different
  // means that times swapped between fields would be noticed.
  const FILETIME accessed = MakeFileTime(127625472000000000ull + 36000000000ull);
  const FILETIME written = MakeFileTime(127625472000000000ull + 72000000000ull);
  {
    ScopedHandle file(Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING));
    // The block closes this handle, which shares nothing, so that the file can be opened again
    // below. Closing it must not stamp the file with new times.
    ASSERT_TRUE(SetFileTime(file.get(), &created, &accessed, &written));
  }
  ScopedHandle file(Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  FILETIME c, a, w;
  ASSERT_TRUE(GetFileTime(file.get(), &c, &a, &w));
  EXPECT_TRUE(SameTime(c, created));
  EXPECT_TRUE(SameTime(a, accessed));
  EXPECT_TRUE(SameTime(w, written));
  // This handle was opened for reading only, so changing even one of the times is refused.
  EXPECT_FALSE(SetFileTime(file.get(), nullptr, nullptr, &created)) << "needs write access";

  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(kFile, &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The find has already filled in data, so its handle can be closed before the times are
  // compared.
  FindClose(find);
  EXPECT_TRUE(SameTime(data.ftCreationTime, created));
  EXPECT_TRUE(SameTime(data.ftLastWriteTime, written));
}

TEST(FileTime, NewFileIsStampedNow) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "t"));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
  // Any moment after 2020-01-01 (132223104000000000) will do.
  unsigned long long written = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
  // undefined.
  unsigned long long created = (static_cast<unsigned long long>(data.ftCreationTime.dwHighDateTime) << 32) |
                               data.ftCreationTime.dwLowDateTime;
  EXPECT_GT(written, 132223104000000000ull);
  EXPECT_GT(created, 132223104000000000ull);
}

// A file put on the device from outside carries no creation time of ours:
// its handle and a find must agree on the host's birth and times.
TEST(FileTime, AFileFromOutsideReadsAlikeThroughHandleAndFind) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "t"));
  const std::string hostPath = device::FileSystemRoot() + "/My Documents/outside.bin";
  {
    std::ofstream host(hostPath, std::ios::binary);
    host << "from outside";
  }
  // Written long before it was made here: its birth is not its write time.
  const struct timespec old[2] = {{1118102400, 0}, {1118102400, 0}};
  // Sets the access and write times only; utimensat has no way to set the birth time, which stays
  // at the moment the file was made.
  ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), old, 0), 0);
  constexpr const char16_t* kOutside = u"\\My Documents\\outside.bin";
  ScopedHandle file(Open(kOutside, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  FILETIME c, a, w;
  ASSERT_TRUE(GetFileTime(file.get(), &c, &a, &w));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(kOutside, &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  // The write time is years older than the birth, so if one side took the write time for a missing
  // creation time and the other the birth, this comparison would fail.
  EXPECT_TRUE(SameTime(c, data.ftCreationTime));
  EXPECT_TRUE(SameTime(a, data.ftLastAccessTime));
  EXPECT_TRUE(SameTime(w, data.ftLastWriteTime));
}

// What a handle tells of its file at once is what a find of the file's
// name tells: for a file of the device (attributes, a creation time of its
// own) and for one put there from outside; it stays that file's after a
// rename.
TEST(FileTime, HandleInformationMatchesAFindOfTheFile) {
  const FILETIME created = MakeFileTime(127625472000000000ull);
  ASSERT_TRUE(WriteDeviceFile(kFile, "device file"));
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  {
    ScopedHandle file(Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING));
    // Null leaves the access and write times as they are, so only the creation time is given a
    // value of the device's own.
    ASSERT_TRUE(SetFileTime(file.get(), &created, nullptr, nullptr));
  }
  const std::string hostPath = device::FileSystemRoot() + "/My Documents/outside.bin";
  {
    std::ofstream host(hostPath, std::ios::binary);
    host << "from outside";
  }
  for (const char16_t* path : {kFile, u"\\My Documents\\outside.bin"}) {
    // The trace shows the length of the path, which is enough to tell the two apart: 22 for kFile
    // and 25 for the outside file.
    SCOPED_TRACE(std::u16string(path).size());
    // Sharing deletion is what allows the file to be renamed below while this handle stays open.
    ScopedHandle file(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING));
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path, &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    const std::u16string moved = std::u16string(path) + u".moved";
    // The find was done under the old name. Once that name is gone, the handle must answer for the
    // file itself and not look up the path it was opened with.
    ASSERT_TRUE(MoveFileW(path, moved.c_str()));
    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(GetFileInformationByHandle(file.get(), &information));
    EXPECT_EQ(information.dwFileAttributes, found.dwFileAttributes);
    EXPECT_TRUE(SameTime(information.ftCreationTime, found.ftCreationTime));
    EXPECT_TRUE(SameTime(information.ftLastAccessTime, found.ftLastAccessTime));
    EXPECT_TRUE(SameTime(information.ftLastWriteTime, found.ftLastWriteTime));
    EXPECT_EQ(information.nFileSizeHigh, found.nFileSizeHigh);
    EXPECT_EQ(information.nFileSizeLow, found.nFileSizeLow);
    EXPECT_EQ(information.dwOID, found.dwOID);
    // Each file has a single name, so the link count is 1, also after the rename.
    EXPECT_EQ(information.nNumberOfLinks, 1u);
  }
  BY_HANDLE_FILE_INFORMATION information;
  // A null handle is reported as ERROR_INVALID_HANDLE, in the same way as a closed one.
  EXPECT_FALSE(GetFileInformationByHandle(nullptr, &information));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileIo, FlushNeedsWriteAccess) {
  ScopedHandle file(Open(kFile, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW));
  EXPECT_TRUE(FlushFileBuffers(file.get()));
  // Both handles are open at once: the writer shares reading, and this one has to share writing
  // because the writer already holds that access.
  ScopedHandle reader(Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  EXPECT_FALSE(FlushFileBuffers(reader.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
