// A large folder's names are kept between lookups: what any process does to
// the folder afterwards shows in the next lookup, in every case spelling.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/TestDevice.h"

namespace {

using testing_support::HostPath;

// The folder holds more names than a listing is worth; the lookup of a name
// it lacks (in another case) makes the platform keep them.
class FolderNameCache : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(HostPath("\\big").c_str(), 0755), 0);
    for (int i = 0; i < 600; ++i)
      ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\big\\f" + std::to_string(i) + ".wav"), ""));
    ASSERT_FALSE(Exists(u"\\big\\MISSING.wav"));
  }

  static bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

  // The name the device gives an entry found in another case.
  static std::u16string FoundName(const WCHAR* pattern) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
      return u"";
    FindClose(find);
    return data.cFileName;
  }
};

TEST_F(FolderNameCache, ChangesMadeOnTheHostShowInTheNextLookup) {
  EXPECT_TRUE(Exists(u"\\big\\F599.WAV"));

  // Made, renamed and removed behind the platform's back, as another process would.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\big\\Late.Txt"), "x"));
  EXPECT_TRUE(Exists(u"\\big\\late.txt"));
  EXPECT_FALSE(Exists(u"\\big\\moved.txt"));
  ASSERT_EQ(std::rename(HostPath("\\big\\Late.Txt").c_str(), HostPath("\\big\\Moved.TXT").c_str()), 0);
  EXPECT_FALSE(Exists(u"\\big\\LATE.TXT"));
  EXPECT_TRUE(Exists(u"\\big\\moved.txt"));
  ASSERT_EQ(unlink(HostPath("\\big\\f7.wav").c_str()), 0);
  EXPECT_FALSE(Exists(u"\\big\\F7.wav"));

  // A folder made anew under the same name is not the folder that was kept.
  ASSERT_EQ(std::system(("rm -rf '" + HostPath("\\big") + "'").c_str()), 0);
  ASSERT_EQ(mkdir(HostPath("\\big").c_str(), 0755), 0);
  EXPECT_FALSE(Exists(u"\\big\\F599.WAV"));
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\big\\Fresh.wav"), ""));
  EXPECT_TRUE(Exists(u"\\big\\FRESH.WAV"));
}

// More notices than one read of the queue takes: all of them count.
TEST_F(FolderNameCache, ChangesBeyondOneReadOfNoticesShowInTheNextLookup) {
  EXPECT_TRUE(Exists(u"\\big\\F599.WAV"));
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\big\\g" + std::to_string(i) + ".wav"), ""));
  EXPECT_TRUE(Exists(u"\\big\\G999.WAV"));
  EXPECT_TRUE(Exists(u"\\big\\G0.WAV"));
}

TEST_F(FolderNameCache, TheDevicesOwnCallsKeepItCurrentAndSpellingsStayStable) {
  HANDLE file = CreateFileW(u"\\big\\New.ogg", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(CreateFileW(u"\\big\\NEW.OGG", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE)
      << "a name in another case is the same file";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  ASSERT_TRUE(MoveFileW(u"\\big\\new.ogg", u"\\big\\Renamed.ogg"));
  EXPECT_FALSE(Exists(u"\\big\\NEW.ogg"));
  ASSERT_TRUE(DeleteFileW(u"\\big\\RENAMED.OGG"));
  EXPECT_FALSE(Exists(u"\\big\\renamed.ogg"));

  // Two host names that differ only in case: the first in byte order answers.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\big\\twin.txt"), ""));
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\big\\TWIN.txt"), ""));
  EXPECT_EQ(FoundName(u"\\big\\Twin.TXT"), u"TWIN.txt");
  ASSERT_EQ(unlink(HostPath("\\big\\TWIN.txt").c_str()), 0);
  EXPECT_EQ(FoundName(u"\\big\\Twin.TXT"), u"twin.txt");
}

}  // namespace
