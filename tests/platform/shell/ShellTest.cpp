// The shell's special folders, file information and file-change notices.

#include "platform/DevicePeer.h"
#include "platform/file/FileTestSupport.h"
#include "platform/user/WindowFixture.h"
#include "support/TestDevice.h"

#include <aygshell.h>
#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using file_test::WriteDeviceFile;

namespace {

// Each UTF-16 unit becomes one char, so only ASCII comes through intact; that is enough for the
// failure messages it is used in.
std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// The name becomes the test's suffix, the id is the CSIDL asked for, and the path is the exact
// spelling expected back.
struct SpecialFolderCase {
  const char* name;
  int id;
  const char16_t* path;
};

class SpecialFolder : public testing::TestWithParam<SpecialFolderCase> {};

// The test holds whether or not the folder is there at the start: only a missing one must be
// refused without the create flag. Once made with the flag, it must be found without it.
TEST_P(SpecialFolder, IsMadeOnRequest) {
  const SpecialFolderCase& wanted = GetParam();
  // The junk makes sure that a path that matches later was written by the call.
  WCHAR path[MAX_PATH] = u"junk";
  bool existed = GetFileAttributesW(wanted.path) != INVALID_FILE_ATTRIBUTES;
  if (!existed) {
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, wanted.id, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, wanted.id, TRUE));
  EXPECT_EQ(std::u16string(path), wanted.path);
  // Compared for equality, so the folder may carry no further attribute, such as hidden or
  // read-only.
  EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, wanted.id, FALSE));
}

// The last argument names each test by its row, as in Shell/SpecialFolder.IsMadeOnRequest/StartUp,
// so the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Shell, SpecialFolder,
    testing::Values(SpecialFolderCase{"Personal", CSIDL_PERSONAL, u"\\My Documents"},
                    SpecialFolderCase{"StartUp", CSIDL_STARTUP, u"\\Windows\\StartUp"},
                    SpecialFolderCase{"AppData", CSIDL_APPDATA, u"\\Application Data"},
                    SpecialFolderCase{"Windows", CSIDL_WINDOWS, u"\\Windows"},
                    SpecialFolderCase{"Programs", CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"}),
    [](const testing::TestParamInfo<SpecialFolderCase>& info) { return std::string(info.param.name); });

TEST(Shell, UnknownSpecialFolderFails) {
  WCHAR path[MAX_PATH];
  // The create flag is TRUE, so the refusal must come from the id itself, and the error differs
  // from the one for a folder that is merely missing.
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7F, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The path, attributes and flags are what goes in, the type name and icon what must come out. The
// flags hold only a row's extras, as the test adds the common ones itself.
struct FileInfoCase {
  const char* name;
  const char16_t* path;
  DWORD attributes;
  UINT flags;
  const char16_t* typeName;
  int icon;
};

class FileInfo : public testing::TestWithParam<FileInfoCase> {};

TEST_P(FileInfo, NamesTheTypeAndIconFromNameAndAttributes) {
  const FileInfoCase& wanted = GetParam();
  SHFILEINFO info = {};
  // SHGFI_USEFILEATTRIBUTES makes the shell go by the given name and attributes without looking
  // for the file, so the paths in the table need not exist.
  EXPECT_NE(SHGetFileInfo(wanted.path, wanted.attributes, &info, sizeof info,
                          wanted.flags | SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | SHGFI_SYSICONINDEX),
            0u);
  EXPECT_EQ(std::u16string(info.szTypeName), wanted.typeName);
  EXPECT_EQ(info.iIcon, wanted.icon);
}

// The extension decides for files, whatever its case: "Song.WAV" is a Wave Sound. An unknown one
// is named in capitals, so "a.qqq" gives "QQQ File" with icon 0. A dot in a folder's name, as in
// "\v.1\readme", or one with nothing after it counts as no extension and gives plain "File". The
// temporary attribute turns a folder into a storage card.
INSTANTIATE_TEST_SUITE_P(
    Shell, FileInfo,
    testing::Values(FileInfoCase{"Folder", u"\\NonExist", FILE_ATTRIBUTE_DIRECTORY, 0, u"Folder", 1},
                    FileInfoCase{"OpenFolder", u"\\NonExist", FILE_ATTRIBUTE_DIRECTORY, SHGFI_OPENICON, u"Folder", 2},
                    FileInfoCase{"Card", u"\\NonExist", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0,
                                 u"Storage Card", 3},
                    FileInfoCase{"Wave", u"\\x\\Song.WAV", FILE_ATTRIBUTE_NORMAL, 0, u"Wave Sound", 5},
                    FileInfoCase{"Program", u"a.exe", FILE_ATTRIBUTE_NORMAL, 0, u"Application", 4},
                    FileInfoCase{"Unknown", u"\\a.qqq", FILE_ATTRIBUTE_NORMAL, 0, u"QQQ File", 0},
                    FileInfoCase{"DotInFolderName", u"\\v.1\\readme", FILE_ATTRIBUTE_NORMAL, 0, u"File", 0},
                    FileInfoCase{"TrailingDot", u"\\name.", FILE_ATTRIBUTE_NORMAL, 0, u"File", 0}),
    [](const testing::TestParamInfo<FileInfoCase>& info) { return std::string(info.param.name); });

// The type name is found in two steps: the default value of ".wav" names a class, and the default
// value of that class's key is the description shown.
TEST(Shell, RegisteredTypeNameWinsAndMissingFilesFailWithoutAttributes) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".wav", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
  const char16_t className[] = u"Tarvo_wavfile";
  // A null value name sets the key's default value. sizeof counts bytes with the closing zero,
  // which REG_SZ data includes.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(className), sizeof className);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, className, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
  const char16_t description[] = u"Voice Note";
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(description), sizeof description);
  RegCloseKey(key);

  SHFILEINFO info = {};
  // The FileInfo cases get "Wave Sound" for the same extension, so "Voice Note" can only come from
  // the keys written above.
  ASSERT_NE(SHGetFileInfo(u"a.wav", 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME), 0u);
  EXPECT_EQ(std::u16string(info.szTypeName), u"Voice Note");
  // Without SHGFI_USEFILEATTRIBUTES the file itself must exist: the missing one gives 0, though
  // its extension has a registered type.
  EXPECT_EQ(SHGetFileInfo(u"\\My Documents\\none.wav", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\there.txt", "t"));
  EXPECT_NE(SHGetFileInfo(u"\\My Documents\\there.txt", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  EXPECT_EQ(std::u16string(info.szTypeName), u"Text Document");
}

// A window that registers folders and collects what it is told.
class ChangeNotify : public user_test::WindowFixture {
 protected:
  // A notice copied out of the shell's own block, so it stays valid after that block is freed.
  struct Notice {
    LONG event;
    std::u16string item;
    // The new name of a rename; empty when the notice carries no second item.
    std::u16string newItem;
    DWORD attributes;
  };

  // The tests lean on the default mask twice: it has to cover create, rename, attributes and
  // delete, and it has to leave SHCNE_MKDIR out.
  void Watch(HWND window, const char16_t* folder, DWORD mask = 0x1807, BOOL recursive = FALSE) {
    SHCHANGENOTIFYENTRY entry = {mask, const_cast<LPWSTR>(folder), recursive};
    ASSERT_TRUE(SHChangeNotifyRegister(window, &entry));
  }

  // Takes the window's notices until one of the event for the item
  // arrives (within 10 s); false when none does.
  bool WaitFor(HWND window, LONG event, const std::u16string& item, Notice* found = nullptr) {
    // The unsigned difference stays right even when the tick count wraps round to 0 during the
    // wait.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 10000) {
      MSG msg;
      // The filter takes only this window's change notices, so a wait on one window leaves those
      // of another in place.
      while (PeekMessageW(&msg, window, WM_FILECHANGEINFO, WM_FILECHANGEINFO, PM_REMOVE)) {
        auto* notify = reinterpret_cast<FILECHANGENOTIFY*>(msg.lParam);
        // Both names are copied here because the pointers belong to the notify block, which is
        // freed a few lines on.
        Notice notice{notify->fci.wEventId, reinterpret_cast<const WCHAR*>(notify->fci.dwItem1),
                      notify->fci.dwItem2 ? reinterpret_cast<const WCHAR*>(notify->fci.dwItem2) : u"",
                      notify->fci.dwAttributes};
        EXPECT_EQ(notify->fci.uFlags, static_cast<ULONG>(SHCNF_PATH));
        SHChangeNotifyFree(notify);
        // Notices that don't match are kept here too, so a test can count them later. They are
        // gone from the queue, though: waiting for an event that an earlier wait has passed over
        // finds nothing.
        m_seen.push_back(notice);
        if (notice.event == event && notice.item == item) {
          if (found)
            *found = notice;
          // Returning at the match leaves later notices queued for the next call.
          return true;
        }
      }
      // Sleeps until new input comes, but at most 100 ms, so the 10 s limit is checked even when
      // the queue stays silent.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return false;
  }

  // Looks without waiting or removing, so a "no" means something only once a later change is known
  // to have been told.
  bool HasNotice(HWND window) {
    MSG msg;
    return PeekMessageW(&msg, window, WM_FILECHANGEINFO, WM_FILECHANGEINFO, PM_NOREMOVE) != FALSE;
  }

  // Grows over all the waits of a test and is not cleared between them; the counts below rely on
  // that.
  std::vector<Notice> m_seen;
};

TEST_F(ChangeNotify, TellsCreateRenameAttributesAndDeleteInTheWatchedFolder) {
  HWND window = MakeWindow();
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Notes", nullptr));
  // Registered in lower case on purpose: the folder is matched without regard to case, and the
  // notices name it as it was created.
  Watch(window, u"\\my documents\\notes");

  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\Notes\\a.wav", "a"));
  EXPECT_TRUE(WaitFor(window, SHCNE_CREATE, u"\\My Documents\\Notes\\a.wav"));
  ASSERT_TRUE(MoveFileW(u"\\My Documents\\Notes\\a.wav", u"\\My Documents\\Notes\\b.wav"));
  Notice renamed;
  ASSERT_TRUE(WaitFor(window, SHCNE_RENAMEITEM, u"\\My Documents\\Notes\\a.wav", &renamed));
  EXPECT_EQ(renamed.newItem, u"\\My Documents\\Notes\\b.wav");
  ASSERT_TRUE(SetFileAttributesW(u"\\My Documents\\Notes\\b.wav", FILE_ATTRIBUTE_HIDDEN));
  Notice changed;
  ASSERT_TRUE(WaitFor(window, SHCNE_ATTRIBUTES, u"\\My Documents\\Notes\\b.wav", &changed));
  EXPECT_EQ(changed.attributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN)) << "a hidden item can be told apart";
  ASSERT_TRUE(DeleteFileW(u"\\My Documents\\Notes\\b.wav"));
  EXPECT_TRUE(WaitFor(window, SHCNE_DELETE, u"\\My Documents\\Notes\\b.wav"));
  EXPECT_TRUE(SHChangeNotifyDeregister(window));
  EXPECT_FALSE(SHChangeNotifyDeregister(window)) << "nothing left to end";
}

// A rename is one notice with both names however the notices' reads fall:
// the kernel queues its two halves one after the other, and a read of the
// queue may come between them (on a busy machine, now and then).
TEST_F(ChangeNotify, EveryRenameIsOneNoticeWithBothNames) {
  HWND window = MakeWindow();
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Notes", nullptr));
  // Creations and deletions are asked for as well, or a rename broken into its halves would go
  // unnoticed.
  Watch(window, u"\\My Documents\\Notes", SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE);
  const char16_t* names[] = {u"\\My Documents\\Notes\\a.wav", u"\\My Documents\\Notes\\b.wav"};
  ASSERT_TRUE(WriteDeviceFile(names[0], "a"));
  constexpr int kRenames = 1500;
  // Even rounds move a to b and odd ones b to a, so the source is there each time and the target
  // is free.
  for (int i = 0; i < kRenames; ++i)
    ASSERT_TRUE(MoveFileW(names[i % 2], names[(i + 1) % 2]));
  // Notices come in the order of the changes: after this one, every rename's.
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\Notes\\end.txt", "e"));
  // This one wait collects the whole run in m_seen, so all 1,500 renames must be read within its
  // 10 s.
  ASSERT_TRUE(WaitFor(window, SHCNE_CREATE, u"\\My Documents\\Notes\\end.txt"));

  int renames = 0;
  int others = 0;  // a rename told as a deletion and a creation shows here
  for (const Notice& notice : m_seen)
    ++(notice.event == SHCNE_RENAMEITEM ? renames : others);
  EXPECT_EQ(renames, kRenames);
  EXPECT_EQ(others, 2) << "the first file's creation and the end's";
}

TEST_F(ChangeNotify, TellsChangesMadeByAnotherProcess) {
  HWND window = MakeWindow();
  Watch(window, u"\\My Documents");
  // The file is written by a separate program, so the notice has to cross from one process to
  // another.
  ASSERT_EQ(device_peer::Run("devicepeer", {"file-write", "\\My Documents\\peer.txt", "hello"}), 0);
  EXPECT_TRUE(WaitFor(window, SHCNE_CREATE, u"\\My Documents\\peer.txt"));
}

TEST_F(ChangeNotify, KeepsToTheFolderTheMaskAndTheRegistration) {
  HWND quiet = MakeWindow();
  HWND watcher = MakeWindow();
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Sub", nullptr));
  Watch(quiet, u"\\My Documents");
  // The quiet window gives up the very folder the watcher then registers, so a registration left
  // behind would show up in its queue.
  EXPECT_TRUE(SHChangeNotifyDeregister(quiet));
  Watch(watcher, u"\\My Documents");
  // A second registration adds to the window's first, and each keeps its own mask: new folders are
  // told under \Windows but not under \My Documents.
  Watch(watcher, u"\\Windows", SHCNE_MKDIR);

  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\Sub\\deep.wav", "below"));  // not recursive: untold
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\New", nullptr));        // no SHCNE_MKDIR asked there
  ASSERT_TRUE(CreateDirectoryW(u"\\Windows\\New", nullptr));
  ASSERT_TRUE(WaitFor(watcher, SHCNE_MKDIR, u"\\Windows\\New"));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\last.wav", "x"));
  // The last file is made after the changes that must stay untold, so a wrong notice about them
  // would be in m_seen by now.
  ASSERT_TRUE(WaitFor(watcher, SHCNE_CREATE, u"\\My Documents\\last.wav"));
  for (const Notice& notice : m_seen) {
    EXPECT_EQ(notice.item.find(u"Sub"), std::u16string::npos) << Narrow(notice.item);
    EXPECT_NE(notice.item, u"\\My Documents\\New");
  }
  EXPECT_FALSE(HasNotice(quiet)) << "a deregistered window hears nothing";

  // Registration itself refuses a null entry and a folder that does not exist, rather than
  // accepting a watch that could never fire.
  EXPECT_FALSE(SHChangeNotifyRegister(watcher, nullptr));
  SHCHANGENOTIFYENTRY missing = {0x1807, const_cast<LPWSTR>(u"\\Nowhere"), FALSE};
  EXPECT_FALSE(SHChangeNotifyRegister(watcher, &missing));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ChangeNotify, RecursiveRegistrationFollowsNewSubfolders) {
  HWND window = MakeWindow();
  Watch(window, u"\\My Documents", SHCNE_CREATE | SHCNE_MKDIR, TRUE);
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Day", nullptr));
  // Day did not exist at registration, so it has to join the watch by itself. The file is written
  // only after Day's own notice is in.
  ASSERT_TRUE(WaitFor(window, SHCNE_MKDIR, u"\\My Documents\\Day"));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\Day\\rec.wav", "r"));
  EXPECT_TRUE(WaitFor(window, SHCNE_CREATE, u"\\My Documents\\Day\\rec.wav"));
}

// A folder renamed within a watched tree keeps being watched under its new
// name, down to its own subfolders. Renamed on the host, as fast as it
// goes, the renames queue faster than they are read; names of unlike
// lengths make the halves unlike in size, so full reads end between a
// rename's two halves.
TEST_F(ChangeNotify, ChangesInARenamedFolderNameItsNewPath) {
  HWND window = MakeWindow();
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Day", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Day\\Sub", nullptr));
  Watch(window, u"\\My Documents", SHCNE_CREATE | SHCNE_RENAMEFOLDER, TRUE);
  // Host paths let rename() change the folders directly, without going through MoveFileW.
  const std::string names[] = {testing_support::HostPath("\\My Documents\\Day"),
                               testing_support::HostPath("\\My Documents\\Night after the evening")};
  constexpr int kRenames = 1501;  // odd: it ends under the second name
  for (int i = 0; i < kRenames; ++i)
    ASSERT_EQ(rename(names[i % 2].c_str(), names[(i + 1) % 2].c_str()), 0);
  const std::u16string renamed = u"\\My Documents\\Night after the evening";
  ASSERT_TRUE(WriteDeviceFile((renamed + u"\\top.wav").c_str(), "t"));
  ASSERT_TRUE(WriteDeviceFile((renamed + u"\\Sub\\deep.wav").c_str(), "d"));
  // The waits follow the order of the writes, since the first would otherwise use up the notice
  // the second needs.
  EXPECT_TRUE(WaitFor(window, SHCNE_CREATE, renamed + u"\\top.wav"));
  EXPECT_TRUE(WaitFor(window, SHCNE_CREATE, renamed + u"\\Sub\\deep.wav"));
  int renames = 0;
  for (const Notice& notice : m_seen) {
    renames += notice.event == SHCNE_RENAMEFOLDER;
    // Only creations are checked, because a rename's notice rightly names Day. A stale path would
    // read "\My Documents\Day\top.wav".
    if (notice.event == SHCNE_CREATE)
      EXPECT_EQ(notice.item.find(u"Day"), std::u16string::npos) << Narrow(notice.item);
  }
  EXPECT_EQ(renames, kRenames);
}

// A card going in is told once as an added drive, however many steps its
// insertion takes; a card that stays in tells nothing new.
TEST_F(ChangeNotify, InsertedCardIsToldOnceAsAnAddedDrive) {
  HWND window = MakeWindow();
  // With only SHCNE_DRIVEADD asked for at the root, removals and plain folders must leave no trace
  // in m_seen.
  Watch(window, u"\\", SHCNE_DRIVEADD);
  std::string error;
  // The device starts with this card in, so it must go out before it can be inserted.
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;
  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  Notice added;
  ASSERT_TRUE(WaitFor(window, SHCNE_DRIVEADD, u"\\Storage Card", &added));
  EXPECT_EQ(added.attributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
  ASSERT_TRUE(device::InsertCard(u"New Card", 0, &error)) << error;
  ASSERT_TRUE(WaitFor(window, SHCNE_DRIVEADD, u"\\New Card")) << "a card inserted for the first time";
  // The card is already in, so this only sets its limit to 1 MiB and must not be told as a second
  // arrival.
  ASSERT_TRUE(device::InsertCard(u"New Card", 1 << 20, &error)) << "a new limit only";
  ASSERT_TRUE(CreateDirectoryW(u"\\Plain", nullptr));
  ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;
  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  // This closing round trip shows that a returning card is told again, and brings in whatever the
  // steps before it may have queued.
  ASSERT_TRUE(WaitFor(window, SHCNE_DRIVEADD, u"\\Storage Card"));
  int told = 0;
  for (const Notice& notice : m_seen) {
    EXPECT_EQ(notice.event, SHCNE_DRIVEADD);
    told += notice.item == u"\\New Card" ? 1 : 0;
  }
  EXPECT_EQ(told, 1);
  // Storage Card twice and New Card once.
  EXPECT_EQ(m_seen.size(), 3u);
}

}  // namespace
