// Files made without a name: nothing of them shows before they take their
// name, and taking it never replaces a file that holds it.

#include "platform/file/FileTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/unnamedfile.h>
#include <windows.h>

#include <string>

using file_test::Open;
using file_test::ReadDeviceFile;
using file_test::ScopedHandle;
using file_test::WriteDeviceFile;
using testing_support::DeviceNames;

namespace {

// A short write counts as a failure even if WriteFile reports success, so callers can rely on all
// the bytes being in the file.
bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

class UnnamedFile : public testing::Test {
 protected:
  void SetUp() override {
    // A folder left over from an earlier run is accepted; any other failure to create it stops the
    // test.
    ASSERT_TRUE(CreateDirectoryW(u"\\Unnamed", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    HANDLE probe = device::CreateUnnamedFileW(u"\\Unnamed\\probe", 0);
    // Only ERROR_NOT_SUPPORTED skips the test. Another probe failure lets the body run, so the
    // fault shows up there as a failed assertion. The probe is closed without being named and so
    // leaves no entry behind.
    if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_NOT_SUPPORTED)
      GTEST_SKIP() << "this host's storage holds no file without a name";
    if (probe != INVALID_HANDLE_VALUE)
      CloseHandle(probe);
  }
  // GoogleTest runs this after a skipped or failed test too, so names that do not exist are
  // expected and the results are ignored. Attributes are reset first because DeleteFileW refuses a
  // read-only file, which is what the first test leaves. The folder goes last, as it can only be
  // removed when empty.
  void TearDown() override {
    for (const char16_t* name : {u"\\Unnamed\\take.wav", u"\\Unnamed\\TAKE.WAV", u"\\Unnamed\\other.wav"}) {
      SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(name);
    }
    RemoveDirectoryW(u"\\Unnamed");
  }
};

TEST_F(UnnamedFile, ShowsOnlyOnceNamedWithItsAttributesAndContents) {
  ScopedHandle file(device::CreateUnnamedFileW(u"\\Unnamed\\take.wav", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(file.IsValid()) << GetLastError();
  ASSERT_TRUE(WriteAll(file.get(), "whole"));
  // The file is looked for in two ways, by listing the folder and by asking for its exact name,
  // and neither may find it yet.
  EXPECT_EQ(DeviceNames(u"\\Unnamed\\*"), u"");
  EXPECT_EQ(GetFileAttributesW(u"\\Unnamed\\take.wav"), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(device::NameUnnamedFile(file.get())) << GetLastError();
  EXPECT_FALSE(device::NameUnnamedFile(file.get()));  // named once only
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The handle still writes after the naming; nothing shares it meanwhile.
  ASSERT_TRUE(WriteAll(file.get(), "!"));
  // The name exists by now, but the open handle shares nothing, so "<missing>" here reflects a
  // refused read. Once the handle is closed the same call returns the contents.
  EXPECT_EQ(ReadDeviceFile(u"\\Unnamed\\take.wav"), "<missing>");
  file.Close();
  // The five bytes written before the naming and the one written after it form a single stream, so
  // naming does not move the file position.
  EXPECT_EQ(ReadDeviceFile(u"\\Unnamed\\take.wav"), "whole!");
  // The attributes given at creation appear with the name. Read-only did not stop the creating
  // handle from writing.
  EXPECT_EQ(GetFileAttributesW(u"\\Unnamed\\take.wav"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(UnnamedFile, ClosedUnnamedLeavesNothing) {
  {
    ScopedHandle file(device::CreateUnnamedFileW(u"\\Unnamed\\take.wav", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(file.IsValid());
    ASSERT_TRUE(WriteAll(file.get(), std::string(100000, 'x')));
  }
  // Leaving the inner scope closed the handle without a naming, which discards the file along with
  // its 100000 bytes.
  EXPECT_EQ(DeviceNames(u"\\Unnamed\\*"), u"");
}

// A file that took the name, in any spelling, while the new one was
// written, stays as it is.
TEST_F(UnnamedFile, NeverReplacesAFileThatTookTheName) {
  // The first pass takes the exact name and the second differs only in case, so the naming has to
  // compare names without regard to case.
  for (const char16_t* taker : {u"\\Unnamed\\take.wav", u"\\Unnamed\\TAKE.WAV"}) {
    SCOPED_TRACE(std::string(taker, taker + std::char_traits<char16_t>::length(taker)));
    ScopedHandle file(device::CreateUnnamedFileW(u"\\Unnamed\\take.wav", 0));
    ASSERT_TRUE(file.IsValid());
    ASSERT_TRUE(WriteAll(file.get(), "copy"));
    // The order matters: the name is still free when the unnamed file is created and written, and
    // is taken only just before the naming.
    ASSERT_TRUE(WriteDeviceFile(taker, "user's"));
    EXPECT_FALSE(device::NameUnnamedFile(file.get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    file.Close();
    EXPECT_EQ(ReadDeviceFile(taker), "user's");
    // Removing the taker frees the name for the next pass. The empty listing that follows also
    // shows that the refused copy did not end up under some other name.
    ASSERT_TRUE(DeleteFileW(taker));
    EXPECT_EQ(DeviceNames(u"\\Unnamed\\*"), u"");
  }
}

TEST_F(UnnamedFile, RefusedWhereNoFileCanBeMade) {
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"\\No such folder\\take.wav", ERROR_PATH_NOT_FOUND},
      {u"\\Unnamed\\bad|name", ERROR_INVALID_NAME},
      {u"\\", ERROR_ACCESS_DENIED},
  };
  // The paths fail for different reasons: a missing parent folder, a character not allowed in
  // names, and the root itself. Each has to be reported when the file is created, not put off
  // until the naming.
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(device::CreateUnnamedFileW(c.path, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A handle to an ordinary file gets the same error as a second naming: in both cases the file
  // already has its name.
  ScopedHandle named(Open(u"\\Unnamed\\other.wav", GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(named.IsValid());
  EXPECT_FALSE(device::NameUnnamedFile(named.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A card pulled while the file is written takes it with it: nothing is
// named, and nothing shows once the card is back.
TEST_F(UnnamedFile, PulledCardLeavesNothingOnIt) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Unnamed Card", 0, &error)) << error;
  ScopedHandle file(device::CreateUnnamedFileW(u"\\Unnamed Card\\take.wav", 0));
  ASSERT_TRUE(file.IsValid());
  ASSERT_TRUE(WriteAll(file.get(), "copy"));
  // The card goes away while the handle is still open, so the naming has to notice the missing
  // card instead of relying on the handle being valid.
  ASSERT_TRUE(device::RemoveCard(u"Unnamed Card", &error)) << error;
  EXPECT_FALSE(device::NameUnnamedFile(file.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  // The stale handle is closed before the card returns, so the listing shows what closing left on
  // the card.
  file.Close();
  ASSERT_TRUE(device::InsertCard(u"Unnamed Card", 0, &error)) << error;
  EXPECT_EQ(DeviceNames(u"\\Unnamed Card\\*"), u"");
  // TearDown cleans up only the \Unnamed folder, so a test that inserts a card has to remove it
  // itself.
  ASSERT_TRUE(device::RemoveCard(u"Unnamed Card", &error)) << error;
}

}  // namespace

namespace {

// Its bytes count against the card's size before any listing sees them:
// it never grows past what the card holds, also by its end.
TEST_F(UnnamedFile, CountsAgainstTheCardsSizeWhileWritten) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Small", 64 * 1024, &error)) << error;
  // The 64 KB card keeps 40 KB free after this file. The first 30 KB block fits, and the second
  // finds room for only 10 KB.
  ASSERT_TRUE(WriteDeviceFile(u"\\Small\\a.bin", std::string(24 * 1024, 'a')));
  ScopedHandle file(device::CreateUnnamedFileW(u"\\Small\\b.bin", 0));
  ASSERT_TRUE(file.IsValid());
  const std::string block(30 * 1024, 'b');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr));
  // The failing write still stores what fits and reports it: FALSE comes together with a count of
  // 10 KB, and those bytes stay in the file.
  EXPECT_FALSE(WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(written, 10u * 1024);
  // Moving the pointer past the end takes no space, so it succeeds. Setting the end there would
  // need 24 + 41 = 65 KB on a 64 KB card and is refused.
  ASSERT_EQ(SetFilePointer(file.get(), 41 * 1024, nullptr, FILE_BEGIN), 41u * 1024);
  EXPECT_FALSE(SetEndOfFile(file.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  ASSERT_TRUE(device::NameUnnamedFile(file.get()));
  file.Close();
  // The size is 30 + 10 KB: the refused SetEndOfFile neither grew nor cut the file, and running
  // out of space did not prevent the naming.
  EXPECT_EQ(ReadDeviceFile(u"\\Small\\b.bin").size(), 40u * 1024);
  ASSERT_TRUE(DeleteFileW(u"\\Small\\b.bin"));
  ASSERT_TRUE(DeleteFileW(u"\\Small\\a.bin"));
  ASSERT_TRUE(device::RemoveCard(u"Small", &error)) << error;
}

}  // namespace
