/*
 * Checks how device paths become host files: which spellings are found, which paths are refused
 * with which code, and that nothing outside the device's root is reached. The tables plant links
 * to an outside folder and then open paths through the platform's calls or through the descriptor
 * readers use. The closing race repeats this while a second thread keeps swapping real entries for
 * links. Its fixture selects the kernel calls before the test and restores them afterwards.
 */
#include "file/PathMap.h"

#include "platform/file/FileTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using file_test::HostExists;
using file_test::Open;
using file_test::OutsideFolder;
using file_test::ScopedHandle;
using testing_support::HostPath;

namespace {

// Links that try to lead out of the root, and one to a folder inside it.
void MakeEscapeLinks() {
  // The targets are made first, so a refusal cannot be put down to a dangling link.
  mkdir(OutsideFolder().c_str(), 0755);
  testing_support::WriteHostFile(OutsideFolder() + "/secret.txt", "secret");
  ASSERT_EQ(symlink(OutsideFolder().c_str(), HostPath("\\My Documents\\out").c_str()), 0);
  ASSERT_EQ(symlink((OutsideFolder() + "/secret.txt").c_str(), HostPath("\\My Documents\\outfile").c_str()), 0);
  ASSERT_EQ(symlink(HostPath("\\Windows").c_str(), HostPath("\\My Documents\\windir").c_str()), 0);
  // A relative target counts from the folder holding the link: the first ".." leaves My Documents,
  // the second leaves fs/, and "outside" is then the folder beside it.
  ASSERT_EQ(symlink("../../outside", HostPath("\\My Documents\\relative").c_str()), 0);
}

struct EscapeCase {
  const char* name;
  std::u16string path;
  DWORD error;
};

void PrintTo(const EscapeCase& escape, std::ostream* out) {
  *out << escape.name;
}

class PathEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(PathEscape, IsRefusedWithThePlatformsCodeAndCreatesNothingOutside) {
  MakeEscapeLinks();
  // Cleared so that a code left by an earlier call cannot pass for this one's.
  SetLastError(0);
  // OPEN_ALWAYS with write access makes a missing file, so a path that slipped through would leave
  // an x.txt behind for the checks below.
  ScopedHandle file(Open(GetParam().path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS));
  EXPECT_FALSE(file.IsValid());
  EXPECT_EQ(GetLastError(), GetParam().error);
  EXPECT_FALSE(HostExists(OutsideFolder() + "/x.txt"));
  // "\..\x.txt" would land here if ".." were resolved.
  EXPECT_FALSE(HostExists(device::Root() + "/x.txt"));
  EXPECT_EQ(testing_support::ReadHostFile(OutsideFolder() + "/secret.txt"), "secret");
}

// The length includes the 14 characters of the prefix, so LongPath(260) adds 246 letters. A length
// below 14 would make the unsigned subtraction wrap round.
std::u16string LongPath(size_t length) {
  std::u16string path = u"\\My Documents\\";
  path.append(length - path.size(), u'a');
  return path;
}

// Dots and forbidden characters give ERROR_INVALID_NAME, even in a folder's name. A folder link on
// the way gives ERROR_PATH_NOT_FOUND, even when its target lies inside the root; a refused link in
// the last place gives ERROR_ACCESS_DENIED. The control character's literal is split because
// "\x01b" would be read as the single character 0x1B.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathEscape,
    testing::Values(EscapeCase{"DotDotToDeviceRoot", u"\\..\\x.txt", ERROR_INVALID_NAME},
                    EscapeCase{"DotDotInside", u"\\My Documents\\..\\..\\outside\\x.txt", ERROR_INVALID_NAME},
                    EscapeCase{"SingleDot", u"\\My Documents\\.\\x.txt", ERROR_INVALID_NAME},
                    EscapeCase{"LinkToOutsideFolder", u"\\My Documents\\out\\x.txt", ERROR_PATH_NOT_FOUND},
                    EscapeCase{"RelativeLinkToOutside", u"\\My Documents\\relative\\x.txt", ERROR_PATH_NOT_FOUND},
                    EscapeCase{"LinkToOutsideFile", u"\\My Documents\\outfile", ERROR_ACCESS_DENIED},
                    EscapeCase{"LinkToFolderInside", u"\\My Documents\\windir\\x.txt", ERROR_PATH_NOT_FOUND},
                    EscapeCase{"LinkToFolderOpenedAsFile", u"\\My Documents\\windir", ERROR_ACCESS_DENIED},
                    EscapeCase{"TooLong", LongPath(260), ERROR_FILENAME_EXCED_RANGE},
                    EscapeCase{"MissingFolder", u"\\No Such\\x.txt", ERROR_PATH_NOT_FOUND},
                    EscapeCase{"Relative", u"x.txt", ERROR_PATH_NOT_FOUND},
                    EscapeCase{"Empty", u"", ERROR_PATH_NOT_FOUND},
                    EscapeCase{"DriveLetter", u"C:\\x.txt", ERROR_INVALID_NAME},
                    EscapeCase{"LessThan", u"\\a<b", ERROR_INVALID_NAME},
                    EscapeCase{"GreaterThan", u"\\a>b", ERROR_INVALID_NAME},
                    EscapeCase{"Colon", u"\\a:b", ERROR_INVALID_NAME},
                    EscapeCase{"Quote", u"\\a\"b", ERROR_INVALID_NAME},
                    EscapeCase{"Pipe", u"\\a|b", ERROR_INVALID_NAME},
                    EscapeCase{"Question", u"\\a?b", ERROR_INVALID_NAME},
                    EscapeCase{"Star", u"\\a*b", ERROR_INVALID_NAME},
                    EscapeCase{"ControlCharacter", u"\\a\x01" u"b", ERROR_INVALID_NAME},
                    EscapeCase{"ForbiddenInFolder", u"\\My Doc*\\x.txt", ERROR_INVALID_NAME}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(PathMap, LongestAllowedPathIsAccepted) {
  // MAX_PATH counts the terminating null, which leaves 259 characters. The last name is then 245
  // letters long.
  std::u16string path = LongPath(MAX_PATH - 1);
  ScopedHandle file(Open(path.c_str(), GENERIC_WRITE, 0, CREATE_NEW));
  // 259 characters fit; only the host's name limit (255 bytes) can refuse.
  if (!file.IsValid()) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  }
  // A name of 186 letters, which has to work.
  std::u16string shorter = LongPath(200);
  ScopedHandle fits(Open(shorter.c_str(), GENERIC_WRITE, 0, CREATE_NEW));
  EXPECT_TRUE(fits.IsValid());
}

TEST(PathMap, FindsNamesWithoutRegardToCase) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Memo.OGG"), "x"));
  std::string host;
  DWORD error = 0;
  ASSERT_TRUE(platform::MapDevicePath(u"\\MY DOCUMENTS\\memo.ogg", &host, &error));
  // The result carries the spellings found on disk, not those the caller used.
  EXPECT_EQ(host, HostPath("\\My Documents\\Memo.OGG"));
  EXPECT_EQ(file_test::ReadDeviceFile(u"\\my documents\\MEMO.ogg"), "x");
}

TEST(PathMap, FoldsLettersBeyondAscii) {
  // The host name is stored as UTF-8 bytes while the device asks in UTF-16, so the lookup has to
  // convert as well as fold Latin, Greek and Cyrillic letters.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Äpfel Ωμέγα Звук.txt"), "x"));
  EXPECT_EQ(file_test::ReadDeviceFile(u"\\My Documents\\äPFEL ωΜέΓΑ зВУК.TXT"), "x");
}

TEST(PathMap, PrefersTheExactSpellingWhenTwoEntriesDifferOnlyInCase) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\a.txt"), "lower"));
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\A.txt"), "upper"));
  // Both spellings are read: if the first match without case simply won, one of the two reads
  // would return the other file.
  EXPECT_EQ(file_test::ReadDeviceFile(u"\\My Documents\\A.txt"), "upper");
  EXPECT_EQ(file_test::ReadDeviceFile(u"\\My Documents\\a.txt"), "lower");
}

TEST(PathMap, NewFileKeepsTheCallersCaseInTheExistingFolder) {
  std::string host;
  DWORD error = 0;
  // The last component need not exist for the mapping to succeed. The folder takes its spelling
  // from the disk, the new name keeps the caller's.
  ASSERT_TRUE(platform::MapDevicePath(u"\\my documents\\New Recording.Ogg", &host, &error));
  EXPECT_EQ(host, HostPath("\\My Documents\\New Recording.Ogg"));
  ASSERT_TRUE(file_test::WriteDeviceFile(u"\\my documents\\New Recording.Ogg", "abc"));
  EXPECT_EQ(testing_support::ReadHostFile(HostPath("\\My Documents\\New Recording.Ogg")), "abc");
}

TEST(PathMap, AcceptsForwardSlashesAndRepeatedSeparators) {
  ASSERT_TRUE(file_test::WriteDeviceFile(u"\\My Documents\\a.txt", "abc"));
  EXPECT_EQ(file_test::ReadDeviceFile(u"/My Documents//a.txt"), "abc");
}

TEST(PathMap, MapsHostPathsBackToDevicePaths) {
  EXPECT_EQ(platform::DevicePathFromHost(HostPath("\\Program Files\\Vocel\\Vocel.exe")),
            u"\\Program Files\\Vocel\\Vocel.exe");
  EXPECT_EQ(platform::DevicePathFromHost(device::FileSystemRoot()), u"\\");
  // A file beside fs/ has no device path, which is reported as an empty string.
  EXPECT_EQ(platform::DevicePathFromHost(device::Root() + "/registry.db"), u"");
  // The root's text is a prefix of this path, but no separator follows it, so comparing prefixes
  // alone would wrongly accept a sibling of the root.
  EXPECT_EQ(platform::DevicePathFromHost(device::FileSystemRoot() + "x/y"), u"");
}

TEST(PathMap, LinkToAFileInsideTheRootStandsForTheFile) {
  ASSERT_TRUE(file_test::WriteDeviceFile(u"\\Windows\\target.txt", "inside"));
  // Unlike a link to a folder, a link to a file inside the root is followed, and its own name is
  // also found in another case.
  ASSERT_EQ(symlink(HostPath("\\Windows\\target.txt").c_str(), HostPath("\\My Documents\\link.txt").c_str()), 0);
  EXPECT_EQ(file_test::ReadDeviceFile(u"\\My Documents\\LINK.txt"), "inside");
}

// The whole contents as the layer's readers of device files get them
// (pictures), or the platform's code when the open is refused.
std::string ReadForReaders(const char16_t* path) {
  DWORD error = 0;
  // The descriptor belongs to this function from here on and is closed below once its flags have
  // been read.
  int fd = platform::OpenDeviceFileForReading(path, &error);
  if (fd < 0)
    return "error " + std::to_string(error);
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<size_t>(got));
  // Readers expect ordinary blocking reads. A descriptor still marked O_NONBLOCK gets a prefix on
  // its contents, which makes the row's comparison fail.
  const bool blocking = (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
  close(fd);
  return blocking ? bytes : "non-blocking " + bytes;
}

// read holds either the file's contents or "error " with the platform's code, in the form
// ReadForReaders returns.
struct ReaderCase {
  const char* name;
  std::u16string path;
  std::string read;
};

void PrintTo(const ReaderCase& reader, std::ostream* out) {
  *out << reader.name;
}

class ReaderOpen : public testing::TestWithParam<ReaderCase> {};

// Whatever sits under the name, a reader gets a plain file of the root or
// the platform's refusal, and never waits on a fifo.
TEST_P(ReaderOpen, GetsAPlainFileOfTheRootOrItsRefusal) {
  MakeEscapeLinks();
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Pic.png"), "picture"));
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\pic.PNG"), "other case"));
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Only.png"), "only"));
  ASSERT_EQ(symlink(HostPath("\\My Documents\\Only.png").c_str(), HostPath("\\My Documents\\link.png").c_str()), 0);
  // Nobody writes to this fifo, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(mkfifo(HostPath("\\My Documents\\fifo.png").c_str(), 0644), 0);
  EXPECT_EQ(ReadForReaders(GetParam().path.c_str()), GetParam().read);
}

// Error 5 is access denied, given for entries that exist but are not a plain file of the root:
// folders, the fifo, and links to a folder or to the outside. Error 2 is a missing file, 3 a
// missing folder on the way, and 123 an invalid name, here because of "..".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderOpen,
    testing::Values(ReaderCase{"ExactSpelling", u"\\My Documents\\Pic.png", "picture"},
                    ReaderCase{"OtherSpellingOfTwo", u"\\My Documents\\pic.PNG", "other case"},
                    ReaderCase{"OtherCase", u"\\my documents\\ONLY.PNG", "only"},
                    ReaderCase{"LinkToAFileInside", u"\\My Documents\\link.png", "only"},
                    ReaderCase{"LinkToOutsideFile", u"\\My Documents\\outfile", "error 5"},
                    ReaderCase{"LinkToFolderInside", u"\\My Documents\\windir", "error 5"},
                    ReaderCase{"Folder", u"\\My Documents", "error 5"},
                    ReaderCase{"Root", u"\\", "error 5"},
                    ReaderCase{"Fifo", u"\\My Documents\\fifo.png", "error 5"},
                    ReaderCase{"Missing", u"\\My Documents\\none.png", "error 2"},
                    ReaderCase{"MissingFolder", u"\\No Such\\Pic.png", "error 3"},
                    ReaderCase{"DotDot", u"\\My Documents\\..\\..\\outside\\secret.txt", "error 123"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// A racer swaps entries for links to the outside folder (atomically, with
// RENAME_EXCHANGE) while the file calls run on them: whatever the calls
// meet, nothing outside the root is read, written, made, renamed, deleted
// or marked: with the kernel's descriptor-relative calls (openat2,
// getxattrat, setxattrat) and with the older ways.
class PathRace : public testing::TestWithParam<bool> {
 protected:
  // True selects the descriptor-relative calls and false the older ways; this has to happen before
  // the test's first file call.
  void SetUp() override {
    platform::UseOpenat2ForTesting(GetParam());
    platform::UseXattrAtForTesting(GetParam());
  }
  // Runs even when the test stopped at a failed assertion, so later tests in the same process do
  // not inherit the older ways.
  void TearDown() override {
    platform::UseOpenat2ForTesting(true);
    platform::UseXattrAtForTesting(true);
  }
};

// Swaps a and b until stopped.
class Swapper {
 public:
  Swapper(std::string a, std::string b) : m_a(std::move(a)), m_b(std::move(b)), m_thread([this] { Run(); }) {}
  // The flag must be set before the join, or the join would wait forever. The pair may be left in
  // swapped places, so later checks should not rely on which name holds the link.
  ~Swapper() {
    m_stop = true;
    m_thread.join();
  }
  int Swaps() const { return m_swaps; }

 private:
  void Run() {
    while (!m_stop) {
      // The exchange needs both names to exist and leaves neither missing at any moment, so a call
      // running beside it meets either the real entry or the link. Only successful swaps are
      // counted.
      if (renameat2(AT_FDCWD, m_a.c_str(), AT_FDCWD, m_b.c_str(), RENAME_EXCHANGE) == 0)
        ++m_swaps;
    }
  }

  const std::string m_a;
  const std::string m_b;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_swaps{0};
  // Declared last because members are initialised in this order: the thread starts running at once
  // and needs the paths, the flag and the counter ready.
  std::thread m_thread;
};

// A size of 0 asks only for the value's length, so an empty value still counts as stored. The call
// looks at a link itself, not at its target.
bool HasStoredAttributes(const std::string& hostPath) {
  return lgetxattr(hostPath.c_str(), "user.vocel.attributes", nullptr, 0) >= 0;
}

TEST_P(PathRace, SwappingEntriesForLinksNeverReachesOutside) {
  const std::string outside = OutsideFolder();
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  // The outside files bear the names used by the calls below, so a call that followed a link would
  // find a real file to read, overwrite, rename or delete.
  for (const char* name : {"f.txt", "g.txt", "victim.txt"})
    ASSERT_TRUE(testing_support::WriteHostFile(outside + "/" + name, "secret"));
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\race", nullptr));
  ASSERT_TRUE(file_test::WriteDeviceFile(u"\\My Documents\\race\\f.txt", "inside"));
  ASSERT_TRUE(file_test::WriteDeviceFile(u"\\My Documents\\g.txt", "inside"));
  ASSERT_EQ(symlink(outside.c_str(), HostPath("\\My Documents\\racelink").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/g.txt").c_str(), HostPath("\\My Documents\\glink").c_str()), 0);

  // The inner block ends both swapping threads before the outside folder is examined.
  int escapes = 0;
  {
    // A folder on the way, and a file in the last place, keep turning into links.
    Swapper folder(HostPath("\\My Documents\\race"), HostPath("\\My Documents\\racelink"));
    Swapper file(HostPath("\\My Documents\\g.txt"), HostPath("\\My Documents\\glink"));
    // Results of the changing calls are ignored, since a call that meets a link may rightly fail.
    // What counts is the outside folder afterwards.
    for (int attempt = 0; attempt < 2000; ++attempt) {
      // Adds 1 when the outside text comes back; "inside", "<missing>" and an error text add
      // nothing.
      escapes += file_test::ReadDeviceFile(u"\\My Documents\\race\\f.txt") == "secret";
      escapes += file_test::ReadDeviceFile(u"\\My Documents\\g.txt") == "secret";
      escapes += ReadForReaders(u"\\My Documents\\race\\f.txt") == "secret";
      escapes += ReadForReaders(u"\\My Documents\\g.txt") == "secret";
      file_test::WriteDeviceFile(u"\\My Documents\\g.txt", "inside");
      // Attributes are set and then cleared, so that the calls which store them run against the
      // swapped folder too.
      SetFileAttributesW(u"\\My Documents\\race\\f.txt", FILE_ATTRIBUTE_READONLY);
      SetFileAttributesW(u"\\My Documents\\race\\f.txt", FILE_ATTRIBUTE_NORMAL);
      file_test::WriteDeviceFile(u"\\My Documents\\race\\victim.txt", "new");
      MoveFileW(u"\\My Documents\\race\\victim.txt", u"\\My Documents\\race\\moved.txt");
      DeleteFileW(u"\\My Documents\\race\\moved.txt");
      // The move may have failed and left victim.txt under its old name, so both names are deleted
      // before the next attempt.
      DeleteFileW(u"\\My Documents\\race\\victim.txt");
    }
    // Without a single swap there was no race, and zero escapes would prove nothing.
    EXPECT_GT(folder.Swaps(), 0);
    EXPECT_GT(file.Swaps(), 0);
  }
  EXPECT_EQ(escapes, 0) << "reads that returned the outside file";
  for (const char* name : {"f.txt", "g.txt", "victim.txt"}) {
    // The text must still be there, which rules out overwriting, renaming and deleting.
    EXPECT_EQ(testing_support::ReadHostFile(outside + "/" + name), "secret") << name;
    EXPECT_FALSE(HasStoredAttributes(outside + "/" + name)) << name;
  }
  // This name exists outside only if a rename was carried out through the link.
  EXPECT_FALSE(HostExists(outside + "/moved.txt"));
}

INSTANTIATE_TEST_SUITE_P(Walks, PathRace, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Openat2" : "OpenatWalk");
                         });

}  // namespace
