// The file dialogs: result texts within the caller's buffer (one file,
// several, overflow), the notifications an owner sees and its refusals,
// the Open, Save, Select Folder and New Folder dialogs driven as a user
// does, and two golden screenshots.

#include "filemanager/items/ShellTestSupport.h"

#include "filemanager/dialogs/FileDialogResults.h"
#include "filemanager/dialogs/FileDialogs.h"
#include "filemanager/views/FileListView.h"
#include "filemanager/views/FolderTreeView.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/dialogs/OpenDialog.h"
#include "filemanager/dialogs/SaveDialog.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"
#include "support/ScreenSupport.h"

#include <commctrl.h>
#include <vocel/cards.h>
#include <vocel/testhooks.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using shell_test::MakeFile;
using shell_test::MakeFolder;

// The whole result buffer up to its terminating double NUL (or capacity).
std::u16string ResultText(const WCHAR* buffer, size_t capacity) {
  // The text holds single NULs between its parts, so the scan looks for two in a row and the
  // string is built with an explicit length. With "\Rec" NUL "a.wav" NUL NUL it stops at 10.
  // Without a double NUL it stops at capacity - 1, and a capacity of 0 or 1 gives an empty text
  // without reading the buffer.
  size_t end = 0;
  while (end + 1 < capacity && !(buffer[end] == 0 && buffer[end + 1] == 0))
    ++end;
  return std::u16string(buffer, end);
}

// ---- Results ----

struct MultipleCase {
  const char* name;
  std::vector<std::u16string> paths;
  // Counted in characters, the terminating NULs included.
  DWORD capacity;
  std::u16string expected;  // without the final NUL
  // The number of files written, not of groups: two files in two folders give 2.
  int written;
  bool overflow;
};

class MultipleResult : public testing::TestWithParam<MultipleCase> {};

TEST_P(MultipleResult, WritesGroupsWithinTheBufferAndTellsOverflow) {
  const MultipleCase& row = GetParam();
  // These pointers borrow the strings of the test row, which outlives the call.
  std::vector<const WCHAR*> paths;
  for (const std::u16string& path : row.paths)
    paths.push_back(path.c_str());
  // The 8 extra characters are a guard zone: a '#' that changes there shows a write past the
  // capacity. They also keep buffer[0] readable when the capacity is 0.
  std::vector<WCHAR> buffer(row.capacity + 8, u'#');
  BOOL overflow = FALSE;
  EXPECT_EQ(WriteMultipleResult(buffer.data(), row.capacity, paths.data(), static_cast<int>(paths.size()), &overflow),
            row.written);
  EXPECT_EQ(overflow != FALSE, row.overflow);
  // With no capacity even buffer[0] belongs to the guard zone, and there is no text to compare.
  if (row.capacity == 0) {
    EXPECT_EQ(buffer[0], u'#') << "nothing written into an empty buffer";
    return;
  }
  EXPECT_EQ(ResultText(buffer.data(), row.capacity), row.expected);
  for (size_t i = row.capacity; i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], u'#') << "written past the buffer at " << i;
}

// Joined piece by piece, because a string made from one literal pointer would end at the first
// embedded NUL. The length is 4 + 1 + 5 + 1 + 5 = 16.
const std::u16string kTwoInRec = std::u16string(u"\\Rec") + u'\0' + u"a.wav" + u'\0' + u"b.wav";

// A part that starts with a backslash opens a new folder group, and the names after it belong to
// that folder. With 20 characters b.wav is dropped whole and a.wav stays. With 5 not even "\Rec"
// is left behind, since a folder without a file would be no result.
INSTANTIATE_TEST_SUITE_P(
    Rows, MultipleResult,
    testing::Values(
        MultipleCase{"OneFolder", {u"\\Rec\\a.wav", u"\\Rec\\b.wav"}, 260, kTwoInRec, 2, false},
        MultipleCase{"NewGroupPerFolder",
                     {u"\\Rec\\a.wav", u"\\Work\\c.wav"},
                     260,
                     std::u16string(u"\\Rec") + u'\0' + u"a.wav" + u'\0' + u"\\Work" + u'\0' + u"c.wav",
                     2,
                     false},
        MultipleCase{"RootFolderIsBackslash",
                     {u"\\x.txt", u"\\y.txt"},
                     260,
                     std::u16string(u"\\") + u'\0' + u"x.txt" + u'\0' + u"y.txt",
                     2,
                     false},
        // "\Rec" NUL "a.wav" NUL "b.wav" NUL is 17 characters: it needs 17 + 4.
        MultipleCase{"ExactlyFits", {u"\\Rec\\a.wav", u"\\Rec\\b.wav"}, 21, kTwoInRec, 2, false},
        MultipleCase{"OneShortDropsTheLast",
                     {u"\\Rec\\a.wav", u"\\Rec\\b.wav"},
                     20,
                     std::u16string(u"\\Rec") + u'\0' + u"a.wav",
                     1,
                     true},
        MultipleCase{"NothingFits", {u"\\Rec\\a.wav"}, 5, u"", 0, true},
        MultipleCase{"CapacityOne", {u"\\Rec\\a.wav"}, 1, u"", 0, true},
        MultipleCase{"CapacityZero", {u"\\Rec\\a.wav"}, 0, u"", 0, true}),
    [](const testing::TestParamInfo<MultipleCase>& info) { return std::string(info.param.name); });

struct AcceptCase {
  const char* name;
  const char16_t* path;
  DWORD capacity;
  bool accepted;
  // Offsets count characters from the start of the path: in "\Rec\take.wav" the name begins at 5
  // and the extension, after its dot, at 10.
  WORD nameOffset;
  WORD extensionOffset;
};

class AcceptName : public testing::TestWithParam<AcceptCase> {};

// A single file needs its length plus two characters, for the NUL that ends the path and the one
// that ends the list. A path that does not fit is refused whole and never cut short.
TEST_P(AcceptName, CopiesPathAndSecondNulOnlyWhenBothFit) {
  const AcceptCase& row = GetParam();
  std::vector<WCHAR> buffer(row.capacity + 8, u'#');
  FileDialogParams params = {};
  params.lStructSize = sizeof params;
  params.lpstrFile = buffer.data();
  params.nMaxFile = row.capacity;
  EXPECT_EQ(AcceptFileName(nullptr, &params, row.path) != FALSE, row.accepted);
  const std::u16string path = row.path;
  if (!row.accepted) {
    // The loop covers the guard zone too, so a refusal must leave no partial path and not even a
    // first NUL.
    for (WCHAR c : buffer)
      ASSERT_EQ(c, u'#') << "nothing written for a path that does not fit";
    return;
  }
  EXPECT_EQ(std::u16string(buffer.data()), path);
  EXPECT_EQ(buffer[path.size() + 1], 0) << "second NUL";
  // Exactly two NULs are written. In the ExactLengthPlusTwo row they land at 13 and 14, the last
  // places of the buffer, and index 15 is already the guard zone.
  EXPECT_EQ(buffer[path.size() + 2], u'#');
  EXPECT_EQ(params.nFileOffset, row.nameOffset);
  EXPECT_EQ(params.nFileExtension, row.extensionOffset);
}

// "\Rec\take.wav" is 13 characters, so 15 is the smallest capacity accepted and 14 is refused. In
// "\v1.2\take" the dot belongs to the folder, so the extension offset is 0, which stands for no
// extension.
INSTANTIATE_TEST_SUITE_P(Rows, AcceptName,
                         testing::Values(AcceptCase{"Fits", u"\\Rec\\take.wav", 260, true, 5, 10},
                                         AcceptCase{"ExactLengthPlusTwo", u"\\Rec\\take.wav", 15, true, 5, 10},
                                         AcceptCase{"NoRoomForSecondNul", u"\\Rec\\take.wav", 14, false, 0, 0},
                                         AcceptCase{"ExactLength", u"\\Rec\\take.wav", 13, false, 0, 0},
                                         AcceptCase{"CapacityOne", u"\\a", 1, false, 0, 0},
                                         AcceptCase{"CapacityZero", u"\\a", 0, false, 0, 0},
                                         AcceptCase{"DotOnlyInFolder", u"\\v1.2\\take", 260, true, 6, 0}),
                         [](const testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

TEST(FileDialogTexts, FolderLineAndInitialFolders) {
  WCHAR out[MAX_PATH + 4];
  // 60 characters: "..." and the longest tail from a '\' within 40.
  const std::u16string longPath = u"\\My Documents\\Recordings\\2026\\December\\Interviews\\Morning";
  ASSERT_EQ(longPath.size(), 57u);
  const std::u16string sixty = longPath + u"\\ab";
  ShortenFolderText(sixty.c_str(), out);
  // The tail from \2026 is 36 characters; with \Recordings in front it would be 47, over the 40
  // allowed.
  EXPECT_EQ(std::u16string(out), u"...\\2026\\December\\Interviews\\Morning\\ab");
  // With no separator inside the tail there is no place to cut, so the whole name stays and the
  // dots replace just the leading backslash. The result, 62 characters, is longer than the input
  // of 60, so a caller's buffer needs room for that.
  const std::u16string noSeparator = u"\\" + std::u16string(59, u'x');
  ShortenFolderText(noSeparator.c_str(), out);
  EXPECT_EQ(std::u16string(out), u"..." + std::u16string(59, u'x'));
  // A path of exactly 40 characters is still within the limit and comes back unchanged.
  const std::u16string forty = u"\\" + std::u16string(39, u'y');
  ShortenFolderText(forty.c_str(), out);
  EXPECT_EQ(std::u16string(out), forty);

  // The last part holds a wildcard, so it is taken as a pattern and cut off together with the
  // separators before it, a doubled one included. For a pattern directly in the root the backslash
  // stays, as the folder would otherwise be empty.
  InitialOpenFolder(u"\\My Documents\\*.wav", out);
  EXPECT_EQ(std::u16string(out), u"\\My Documents");
  InitialOpenFolder(u"\\My Documents\\\\*.wav", out);
  EXPECT_EQ(std::u16string(out), u"\\My Documents");
  InitialOpenFolder(u"\\a?.wav", out);
  EXPECT_EQ(std::u16string(out), u"\\");

  WCHAR extension[MAX_PATH];
  // The first of several patterns decides the extension. A bare "*" and "*.*" name no particular
  // extension and give an empty one, so nothing would be added to a typed name.
  PatternExtension(u"*.wav;*.ogg", extension);
  EXPECT_EQ(std::u16string(extension), u".wav");
  PatternExtension(u"*", extension);
  EXPECT_EQ(std::u16string(extension), u"");
  PatternExtension(u"*.*", extension);
  EXPECT_EQ(std::u16string(extension), u"");

  // Pairs of label and pattern, each ended by a NUL. The literal's own closing NUL follows the
  // last written one and makes the empty string that ends the list.
  const WCHAR filter[] = u"Wave\0*.wav\0Ogg\0*.ogg\0";
  // The index counts pairs from 1. Both 0 and an index past the last pair fall back to the first
  // pattern, and a null filter gives "*".
  EXPECT_EQ(std::u16string(FilterPattern(filter, 0)), u"*.wav");
  EXPECT_EQ(std::u16string(FilterPattern(filter, 2)), u"*.ogg");
  EXPECT_EQ(std::u16string(FilterPattern(filter, 7)), u"*.wav");
  EXPECT_EQ(std::u16string(FilterPattern(nullptr, 1)), u"*");
}

// ---- Dialogs ----

// The owner of the dialogs: records each notification (code and text) and
// answers CDN_FILEOK as told.
class FakeOwner {
 public:
  struct Seen {
    UINT code;
    std::u16string text;
  };

  // Each test makes its own owner, so the class is registered again and again; later registrations
  // fail, which does no harm because the class from the first one is still there.
  FakeOwner() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = u"FileDialogOwner";
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, u"FileDialogOwner", u"", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                               nullptr);
    // The pointer is stored once the window exists, so messages sent during creation find null in
    // Proc and take the default path.
    SetWindowLongW(m_window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // The window goes while the members still exist, so messages sent during its destruction can
  // still use them through Proc.
  ~FakeOwner() { DestroyWindow(m_window); }

  HWND Window() const { return m_window; }
  // Refuses the next given number of CDN_FILEOK notifications; those after them are accepted
  // again.
  void RejectFileOk(int times) { m_rejections = times; }
  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const Seen& seen : m_seen)
      codes.push_back(seen.code);
    return codes;
  }
  const std::vector<Seen>& Seen_() const { return m_seen; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FakeOwner* self = reinterpret_cast<FakeOwner*>(GetWindowLongW(window, GWL_USERDATA));
    // Notifications are told apart by the id in wParam; other messages, and those without an
    // object yet, get the default handling.
    if (message == WM_NOTIFY && self && wParam == kFileDialogNotifyId)
      return self->OnNotify(reinterpret_cast<FileDialogNotify*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT OnNotify(const FileDialogNotify* record) {
    EXPECT_EQ(record->hdr.idFrom, kFileDialogNotifyId);
    EXPECT_TRUE(IsWindow(record->hdr.hwndFrom));
    // The text is copied, so the record can be compared after the dialog has returned; a null
    // pszFile is kept as an empty text.
    m_seen.push_back({record->hdr.code, record->pszFile ? record->pszFile : u""});
    if (record->hdr.code == CDN_FILEOK && m_rejections > 0) {
      --m_rejections;
      // A nonzero result is the refusal that keeps the dialog open; 0 lets it go on.
      return 1;
    }
    return 0;
  }

  HWND m_window = nullptr;
  int m_rejections = 0;
  std::vector<Seen> m_seen;
};

// The fixture shared by the dialog tests. A test puts a path into m_file, queues a Script and then
// calls a Show function, which blocks in the dialog's own loop while the script acts as the user.
// The results are read from m_params, m_file and the owner's record after the call returns.
class FileDialogsTest : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    dialog_test::AnswerBoxes({});
    m_params.lStructSize = sizeof m_params;
    m_params.hwndOwner = m_owner.Window();
    // The dialogs read the starting path from this buffer and write the result over it, so a test
    // must set it before each call.
    m_params.lpstrFile = m_file;
    m_params.nMaxFile = MAX_PATH;
  }
  void TearDown() override {
    // A script left in the queue means that the dialog it was meant for never ran.
    EXPECT_EQ(dialog_test::PendingScripts(), 0u);
    device::SetMessageBoxAnswer(nullptr, nullptr);
    ShellLibraryTest::TearDown();
  }

  void SetFile(const std::u16string& text) {
    // Strictly less, so that the terminating NUL below still fits.
    ASSERT_LT(text.size(), static_cast<size_t>(MAX_PATH));
    std::copy(text.begin(), text.end(), m_file);
    m_file[text.size()] = 0;
  }

  // "\Rec": a.wav, b.wav, notes.txt and the folder Old.
  static void MakeRecFolder() {
    ASSERT_TRUE(MakeFolder(u"\\Rec"));
    ASSERT_TRUE(MakeFolder(u"\\Rec\\Old"));
    // b.wav is made before a.wav, so a list in order of creation would not pass for a sorted one.
    ASSERT_TRUE(MakeFile(u"\\Rec\\b.wav"));
    ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
    ASSERT_TRUE(MakeFile(u"\\Rec\\notes.txt"));
  }

  // Gives the row whose display name matches, or -1 when there is none or the window has no view.
  // Rows are looked up by name because sorting and filtering move them.
  static int RowNamed(HWND list, const std::u16string& name) {
    FileListView* view = FileListView::FromWindow(list);
    for (int row = 0; view && row < view->Count(); ++row) {
      if (shell_test::DisplayName(view->GetItem(row), kDisplayName) == name)
        return row;
    }
    return -1;
  }
  static void SelectRows(HWND dialog, std::vector<std::u16string> names) {
    HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
    for (const std::u16string& name : names) {
      const int row = RowNamed(list, name);
      ASSERT_GE(row, 0) << dialog_test::Utf8(name.c_str());
      // This adds to the selection and clears nothing, so a test that wants a fresh choice must
      // first deselect all rows. The focus ends on the last name given.
      ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  // Runs the script in the dialog, then cancels whatever is left of it.
  // The shown dialog: the active window (the owner keeps the foreground
  // after an earlier dialog), once it is up.
  static HWND ShownDialog() {
    // Null is returned until a visible window of the class "Dialog" is active; Script takes that
    // as a sign to try again later.
    HWND window = GetActiveWindow();
    WCHAR className[16] = {};
    const bool isDialog = window && GetClassNameW(window, className, 16) && std::u16string(className) == u"Dialog";
    return isDialog && IsWindowVisible(window) ? window : nullptr;
  }
  // True until the dialog was ended (its window lives until its loop ends).
  static bool StillOpen(HWND dialog) {
    // The stored pointer is taken as a Window first and only then cast down to Dialog, as the
    // window data holds the base pointer. A result of -1 means that EndDialog has not been called;
    // asking whether the window exists would not tell, since it outlives that call.
    const Window* object = reinterpret_cast<Window*>(GetWindowLongW(dialog, GWL_USERDATA));
    return object && static_cast<const Dialog*>(object)->Result() == -1;
  }
  // Runs the script once the dialog is up (a loop may take messages before
  // that), then cancels whatever is left of it.
  static void Script(std::function<void(HWND)> script) {
    // The function is captured by value because it runs after Script has returned. The locals that
    // a test captures by reference stay valid, as the test is still waiting inside its Show call.
    dialog_test::WhenDialogRuns([script](HWND) {
      HWND dialog = ShownDialog();
      if (!dialog) {
        // Not up yet: the same script is queued once more for a later turn of the loop.
        Script(script);
        return;
      }
      script(dialog);
      // Posted to the dialog found above, so a script that leaves it open, or an assertion that
      // ends the script early, cannot leave the test stuck in the modal loop. This is also why
      // tests that never accept a choice expect FALSE.
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
  }

  FakeOwner m_owner;
  WCHAR m_file[MAX_PATH] = {};
  FileDialogParams m_params = {};
};

TEST_F(FileDialogsTest, OpenShowsTheFolderOfAWildcardAndReturnsOneFile) {
  MakeRecFolder();
  SetFile(u"\\Rec\\*.wav");
  // The starting pattern and the first filter pair agree here, so the list holds *.wav files
  // whichever of the two it follows.
  const WCHAR filter[] = u"Wave\0*.wav\0All\0*\0";
  m_params.lpstrFilter = filter;
  std::vector<std::u16string> rows;
  Script([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
      rows.push_back(shell_test::DisplayName(FileListView::FromWindow(list)->GetItem(row), kDisplayName));
    EXPECT_EQ(dialog_test::TextOf(GetDlgItem(dialog, IDC_OPEN_FOLDER)), "\\Rec");
    SelectRows(dialog, {u"b.wav"});
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowOpenDialog(&m_params));
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"a.wav", u"b.wav"})) << "the pattern's files, no folders";
  EXPECT_EQ(ResultText(m_file, MAX_PATH), u"\\Rec\\b.wav");
  // On success lCustData returns the number of files chosen.
  EXPECT_EQ(m_params.lCustData, 1);
  // In "\Rec\b.wav" the name starts at 5, its dot is at 6 and the extension starts at 7.
  EXPECT_EQ(m_params.nFileOffset, 5);
  EXPECT_EQ(m_params.nFileExtension, 7);
  // The starting folder is reported too, after CDN_INITDONE, so an owner gets one folder change
  // without any action by the user.
  EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_FILEOK}));
  EXPECT_EQ(m_owner.Seen_()[1].text, u"\\Rec");
  EXPECT_EQ(m_owner.Seen_()[2].text, u"\\Rec\\b.wav");
}

TEST_F(FileDialogsTest, OpenReturnsSeveralFilesSortedAndRefusesAFolder) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  m_params.Flags = OFN_ALLOWMULTISELECT;
  Script([&](HWND dialog) {
    // Folders are not in the list until this command, so "Old" would have no row to select.
    dialog_test::Command(dialog, IDM_OPEN_LIST_FOLDERS);
    SelectRows(dialog, {u"Old"});
    dialog_test::Command(dialog, IDOK);
    EXPECT_TRUE(StillOpen(dialog)) << "a folder alone is no choice";
    // Index -1 addresses all rows; this drops "Old" before the next selection is built.
    ListView_SetItemState(GetDlgItem(dialog, IDC_OPEN_LIST), -1, 0, LVIS_SELECTED);
    // b.wav is selected first, yet the result names a.wav first: it follows the sort order and not
    // the order of selection. The folder in the selection is skipped as long as there are files
    // beside it.
    SelectRows(dialog, {u"b.wav", u"a.wav", u"Old"});
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowOpenDialog(&m_params));
  EXPECT_EQ(dialog_test::AskedBoxes(), (std::vector<std::string>{"No file was selected.|ERROR"}));
  // 16 characters of text and the NUL after b.wav; the NUL that ends the whole list follows at
  // index 17.
  EXPECT_EQ(std::u16string(m_file, 17), kTwoInRec + u'\0');
  EXPECT_EQ(m_file[17], 0) << "ends with two NULs";
  EXPECT_EQ(m_params.lCustData, 2);
  EXPECT_EQ(m_params.nMaxFile, static_cast<DWORD>(MAX_PATH));
}

TEST_F(FileDialogsTest, OpenSeveralFilesThatDoNotFitEndTheListAndZeroTheSize) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  m_params.Flags = OFN_ALLOWMULTISELECT;
  m_params.nMaxFile = 20;  // room for "\Rec", "a.wav" only
  Script([&](HWND dialog) {
    SelectRows(dialog, {u"a.wav", u"b.wav"});
    dialog_test::Command(dialog, IDOK);
  });
  // An overflow still returns TRUE, with the files that did fit. The caller learns of it through
  // nMaxFile, which is set to 0, so the return value alone is not enough to trust the list as
  // complete.
  ASSERT_TRUE(ShowOpenDialog(&m_params));
  EXPECT_EQ(ResultText(m_file, 20), std::u16string(u"\\Rec") + u'\0' + u"a.wav");
  EXPECT_EQ(m_params.nMaxFile, 0u);
  EXPECT_EQ(m_file[20], 0) << "the caller's zeroed buffer beyond its size is untouched";
}

// The zero in nMaxFile must not appear before the owner has accepted. If it did, the dialog that
// stays open would take the buffer as empty and refuse the shorter choice that follows.
TEST_F(FileDialogsTest, OpenKeepsTheBufferSizeWhenTheOwnerRejectsAnOverflow) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  m_params.Flags = OFN_ALLOWMULTISELECT;
  m_params.nMaxFile = 20;
  m_owner.RejectFileOk(1);
  // Starts at a value other than 20, so the check below fails if the script never gets to read the
  // size.
  DWORD sizeSeen = MAX_PATH;
  Script([&](HWND dialog) {
    SelectRows(dialog, {u"a.wav", u"b.wav"});
    dialog_test::Command(dialog, IDOK);
    EXPECT_TRUE(StillOpen(dialog)) << "rejected by the owner";
    sizeSeen = m_params.nMaxFile;
    // Without this a.wav would stay selected, and the second OK would overflow again.
    ListView_SetItemState(GetDlgItem(dialog, IDC_OPEN_LIST), -1, 0, LVIS_SELECTED);
    SelectRows(dialog, {u"b.wav"});
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowOpenDialog(&m_params));
  EXPECT_EQ(sizeSeen, 20u) << "the dialog stayed with the caller's buffer";
  // One file needs 10 + 2 characters, well within the 20.
  EXPECT_EQ(ResultText(m_file, 20), u"\\Rec\\b.wav");
  EXPECT_EQ(m_params.nMaxFile, 20u);
  EXPECT_EQ(dialog_test::AskedBoxes(), std::vector<std::string>{});
}

TEST_F(FileDialogsTest, OpenStaysWhenTheOwnerRejectsOrThePathDoesNotFit) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  m_owner.RejectFileOk(1);
  Script([&](HWND dialog) {
    SelectRows(dialog, {u"a.wav"});
    dialog_test::Command(dialog, IDOK);
    EXPECT_TRUE(StillOpen(dialog)) << "rejected by the owner";
    // Changed while the dialog is open: the limit is read from the caller's record at the time of
    // OK.
    m_params.nMaxFile = 11;  // "\Rec\a.wav" is 10: no room for the second NUL
    dialog_test::Command(dialog, IDOK);
    EXPECT_TRUE(StillOpen(dialog)) << "too long for the buffer";
  });
  EXPECT_FALSE(ShowOpenDialog(&m_params));
  EXPECT_EQ(dialog_test::AskedBoxes(), (std::vector<std::string>{"The file name is too long.|ERROR"}));
  // CDN_FILEOK appears once for two presses of OK. A path that does not fit is refused before the
  // owner is asked about it.
  EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_FILEOK}));
}

TEST_F(FileDialogsTest, OpenGoesUpAndIntoFoldersAndFallsBackToMyDocuments) {
  MakeRecFolder();
  // The folder does not exist, so the dialog starts in \My Documents. The first step up reaches
  // the root and the second has no effect there.
  SetFile(u"\\Missing\\x.wav");
  std::vector<std::u16string> shown;
  Script([&](HWND dialog) {
    OpenDialog* open = static_cast<OpenDialog*>(reinterpret_cast<Window*>(GetWindowLongW(dialog, GWL_USERDATA)));
    shown.push_back(open->FolderPath());
    dialog_test::Command(dialog, IDM_OPEN_UP);
    shown.push_back(open->FolderPath());
    dialog_test::Command(dialog, IDM_OPEN_UP);
    shown.push_back(open->FolderPath());
    dialog_test::Command(dialog, IDM_OPEN_LIST_FOLDERS);
    HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
    // The notification that the list sends for an activated row is built by hand. The item travels
    // in lParam, and the control id is both in the header and in wParam.
    NMLISTVIEW activation = {};
    activation.hdr = {list, IDC_OPEN_LIST, kFileListActivate};
    activation.lParam = reinterpret_cast<LPARAM>(FileListView::FromWindow(list)->GetItem(RowNamed(list, u"Rec")));
    SendMessageW(dialog, WM_NOTIFY, IDC_OPEN_LIST, reinterpret_cast<LPARAM>(&activation));
    shown.push_back(open->FolderPath());
  });
  EXPECT_FALSE(ShowOpenDialog(&m_params));
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"\\My Documents", u"\\", u"\\", u"\\Rec"}));
}

TEST_F(FileDialogsTest, HookSeesMessagesFirstAndInitWithTheRecord) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  // The hook is a plain function pointer and can capture nothing, so what it sees goes into
  // statics. They are cleared first because they would keep their content if the test ran again in
  // the same process.
  static std::vector<UINT> s_hooked;
  static LPARAM s_initParam;
  s_hooked.clear();
  m_params.Flags = OFN_ENABLEHOOK | OFN_SHOWHELP;
  m_params.lpfnHook = [](HWND, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (message == WM_INITDIALOG)
      s_initParam = lParam;
    if (message == WM_INITDIALOG || message == WM_HELP || message == WM_COMMAND)
      s_hooked.push_back(message);
    // The hook takes every command from the dialog.
    return message == WM_COMMAND ? 1 : 0;
  };
  Script([&](HWND dialog) {
    SendMessageW(dialog, WM_HELP, 0, 0);
    dialog_test::Command(dialog, IDOK);
    EXPECT_TRUE(StillOpen(dialog)) << "the hook kept OK from the dialog";
    // The cancel that Script posts is a WM_COMMAND as well, and the hook would swallow it, leaving
    // the dialog open for good. With the flag cleared in the shared record the dialog stops
    // calling the hook, so WM_COMMAND is recorded just once.
    m_params.Flags &= ~OFN_ENABLEHOOK;
  });
  EXPECT_FALSE(ShowOpenDialog(&m_params));
  EXPECT_EQ(s_hooked, (std::vector<UINT>{WM_INITDIALOG, WM_HELP, WM_COMMAND}));
  EXPECT_EQ(s_initParam, reinterpret_cast<LPARAM>(&m_params)) << "lCustData 0: the record";
  EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_HELP}));
}

TEST_F(FileDialogsTest, OpenChangesTheTypeAndBrowsesToAnotherFolder) {
  MakeRecFolder();
  ASSERT_TRUE(MakeFolder(u"\\Other"));
  ASSERT_TRUE(MakeFile(u"\\Other\\c.txt"));
  SetFile(u"\\Rec");
  const WCHAR filter[] = u"Wave\0*.wav\0Text\0*.txt\0";
  m_params.lpstrFilter = filter;
  std::vector<int> counts;
  Script([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
    counts.push_back(ListView_GetItemCount(list));
    // The inner script is queued before the command that opens the type dialog, because that
    // command does not return until the type dialog has ended. The browse step below follows the
    // same order.
    Script([](HWND types) { dialog_test::PickListRow(types, IDC_FILE_TYPES, 1); dialog_test::Command(types, IDOK); });
    dialog_test::Command(dialog, IDM_OPEN_CHANGE_TYPE);
    counts.push_back(ListView_GetItemCount(list));
    Script([](HWND folders) {
      SendDlgItemMessageW(folders, IDC_FOLDER_TREE, kTreeSelectPath, 16, reinterpret_cast<LPARAM>(u"\\Other"));
      dialog_test::Command(folders, IDOK);
    });
    dialog_test::Command(dialog, IDM_OPEN_BROWSE);
    counts.push_back(ListView_GetItemCount(list));
    EXPECT_EQ(dialog_test::TextOf(GetDlgItem(dialog, IDC_OPEN_FOLDER)), "\\Other");
  });
  EXPECT_FALSE(ShowOpenDialog(&m_params));
  EXPECT_EQ(counts, (std::vector<int>{2, 1, 1})) << "a.wav b.wav, then notes.txt, then c.txt";
  // The picked row counts from 0 and the filter index from 1, so row 1 becomes 2. The change is
  // written to the record even though the dialog is cancelled in the end.
  EXPECT_EQ(m_params.nFilterIndex, 2u);
  // Changing the type sends CDN_TYPECHANGE and then a folder change, as the folder is shown anew;
  // browsing adds the last folder change.
  EXPECT_EQ(m_owner.Codes(),
            (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_TYPECHANGE, CDN_FOLDERCHANGE, CDN_FOLDERCHANGE}));
  EXPECT_EQ(m_owner.Seen_().back().text, u"\\Other");
}

TEST_F(FileDialogsTest, OpenNewFolderIsFocusedForItsName) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  bool editing = false;
  std::u16string focused;
  Script([&](HWND dialog) {
    // The new folder needs a row in the list to be focused and named there, so folders must be
    // shown first.
    dialog_test::Command(dialog, IDM_OPEN_LIST_FOLDERS);
    dialog_test::Command(dialog, kCmdNewFolder);
    HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
    const int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (row >= 0)
      focused = shell_test::DisplayName(FileListView::FromWindow(list)->GetItem(row), kDisplayName);
    // The list has an edit control just while a label is being edited, so a nonzero handle shows
    // that the name can be typed at once.
    editing = SendMessageW(list, LVM_GETEDITCONTROL, 0, 0) != 0;
    // While the name is being edited the first Cancel does not end the dialog, and so Script's own
    // cancel cannot be relied on to close it.
    dialog_test::Command(dialog, IDCANCEL);
    EXPECT_TRUE(StillOpen(dialog)) << "Cancel waits for the name";
    // Ends the dialog directly, past the handling of commands.
    static_cast<Dialog*>(reinterpret_cast<Window*>(GetWindowLongW(dialog, GWL_USERDATA)))->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(ShowOpenDialog(&m_params));
  // The folder is made on disk before it is named, so it is there under its first name although
  // the dialog was cancelled.
  EXPECT_TRUE(shell_test::Exists(u"\\Rec\\NewFolder"));
  EXPECT_EQ(focused, u"NewFolder");
  EXPECT_TRUE(editing);
}

// The menu's commands change the list and the checks the menu shows; the
// same sort again turns the order round.
TEST_F(FileDialogsTest, OpenMenuCommandsChangeTheListAndTheirChecks) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  Script([&](HWND dialog) {
    OpenDialog* open = static_cast<OpenDialog*>(reinterpret_cast<Window*>(GetWindowLongW(dialog, GWL_USERDATA)));
    HWND list = GetDlgItem(dialog, IDC_OPEN_LIST);
    FileListView* view = FileListView::FromWindow(list);
    // The flags returned tell both whether the menu item is checked and whether it is enabled.
    auto state = [open](UINT command) { return open->GetCommandState(command, nullptr, nullptr); };
    auto firstRow = [view]() { return shell_test::DisplayName(view->GetItem(0), kDisplayName); };
    EXPECT_EQ(firstRow(), u"a.wav");
    EXPECT_EQ(state(IDM_OPEN_BY_NAME) & kCommandCheck, kCommandCheck);
    dialog_test::Command(dialog, IDM_OPEN_BY_NAME);
    // The list was already sorted by name, so the same command turns a.wav, b.wav, notes.txt
    // round.
    EXPECT_EQ(firstRow(), u"notes.txt") << "name order reversed";
    dialog_test::Command(dialog, IDM_OPEN_BY_SIZE);
    EXPECT_EQ(state(IDM_OPEN_BY_SIZE) & kCommandCheck, kCommandCheck);
    EXPECT_EQ(state(IDM_OPEN_BY_NAME) & kCommandUncheck, kCommandUncheck);

    // At the start the column header is hidden but can be switched on, as the list is in Details.
    EXPECT_EQ(state(IDM_OPEN_SHOW_HEADER), kCommandUncheck | kCommandEnable);
    dialog_test::Command(dialog, IDM_OPEN_SHOW_HEADER);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_NOCOLUMNHEADER, 0);
    dialog_test::Command(dialog, IDM_OPEN_LIST);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_LIST);
    // The check stays while the item is gray: the setting is remembered when the view cannot show
    // a header.
    EXPECT_EQ(state(IDM_OPEN_SHOW_HEADER), kCommandCheck | kCommandGray) << "only in Details";

    // Back to Details before the remaining commands change how the rows look.
    dialog_test::Command(dialog, IDM_OPEN_DETAILS);
    dialog_test::Command(dialog, IDM_OPEN_SMALL_FONT);
    dialog_test::Command(dialog, IDM_OPEN_SHOW_EXTENSIONS);
    EXPECT_EQ(state(IDM_OPEN_SMALL_FONT), kCommandCheck);
    EXPECT_EQ(state(IDM_OPEN_NORMAL_FONT), kCommandUncheck);
    EXPECT_EQ(state(IDM_OPEN_SHOW_EXTENSIONS), kCommandCheck);
    // a.wav, b.wav and notes.txt; the folder "Old" is not counted, as folders were never switched
    // on here.
    EXPECT_EQ(view->Count(), 3) << "the folder shown again";
  });
  EXPECT_FALSE(ShowOpenDialog(&m_params));
}

// ---- Save ----

struct SaveCase {
  const char* name;
  const char16_t* typed;
  const char16_t* expected;  // null: refused, the dialog stays
  const char* box;           // the message shown, or null
};

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SaveName : public FileDialogsTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveName, JoinsTheTrimmedNameWithTheTypesExtensionOrRefuses) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  SetFile(u"\\Rec");
  const WCHAR filter[] = u"Wave\0*.wav\0Ogg\0*.ogg;*.oga\0";
  m_params.lpstrFilter = filter;
  const SaveCase& row = GetParam();
  bool stayed = false;
  Script([&](HWND dialog) {
    SetDlgItemTextW(dialog, IDC_SAVE_NAME, row.typed);
    dialog_test::Command(dialog, IDOK);
    // Read inside the script, before the cancel that Script posts closes a dialog that refused the
    // name.
    stayed = StillOpen(dialog);
  });
  // In the rows that are refused FALSE comes from the closing cancel, so "stayed" is what shows
  // that OK did not end the dialog.
  EXPECT_EQ(ShowSaveDialog(&m_params) != FALSE, row.expected != nullptr);
  EXPECT_EQ(stayed, row.expected == nullptr);
  if (row.expected)
    EXPECT_EQ(ResultText(m_file, MAX_PATH), row.expected);
  else
    EXPECT_EQ(std::u16string(m_file), u"\\Rec") << "nothing written";
  EXPECT_EQ(dialog_test::AskedBoxes(), row.box ? std::vector<std::string>{row.box} : std::vector<std::string>{});
}

// Blanks around the name are trimmed before it is checked, so "   " counts as empty and " .. " as
// the parent folder. The type adds its extension just when the name has none: take1 becomes
// take1.wav, while take1.ogg stays as typed although Wave is the type. The forbidden characters
// end with a bar, hence the two bars before ERROR.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveName,
    testing::Values(SaveCase{"Blanks", u"  take1  ", u"\\Rec\\take1.wav", nullptr},
                    SaveCase{"OwnExtensionKept", u"take1.ogg", u"\\Rec\\take1.ogg", nullptr},
                    SaveCase{"Empty", u"   ", nullptr, "The File name field is empty.|ERROR"},
                    SaveCase{"Backslash", u"..\\take", nullptr,
                             "A filename cannot contain any of the following characters:\n/\\:*?\"<>||ERROR"},
                    SaveCase{"Parent", u" .. ", nullptr, "The specified path is invalid.|ERROR"},
                    SaveCase{"Itself", u".", nullptr, "The specified path is invalid.|ERROR"},
                    SaveCase{"Slash", u"a/b", nullptr,
                             "A filename cannot contain any of the following characters:\n/\\:*?\"<>||ERROR"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

struct LongSaveCase {
  const char* name;
  size_t nameChars;  // before ".wav", in a folder of 242 characters
  DWORD capacity;
  bool saved;
};

class SaveLongPath : public FileDialogsTest, public testing::WithParamInterface<LongSaveCase> {};

// Two limits apply: the caller's buffer must hold the path and two NULs, and the path itself may
// not exceed 259 characters, however large the buffer is.
TEST_P(SaveLongPath, FitsThePathLimitAndTheCallersBuffer) {
  const LongSaveCase& row = GetParam();
  // Each level is a backslash and 120 letters, so the two make 2 * 121 = 242 characters.
  std::u16string folder = u"\\" + std::u16string(120, u'f');
  ASSERT_TRUE(MakeFolder(folder.c_str()));
  folder += u"\\" + std::u16string(120, u'g');
  ASSERT_TRUE(MakeFolder(folder.c_str()));
  SetFile(folder);
  // Four guard characters follow the capacity; the last check of the test looks at the first of
  // them.
  std::vector<WCHAR> buffer(row.capacity + 4, u'#');
  std::copy(folder.begin(), folder.end(), buffer.begin());
  buffer[folder.size()] = 0;
  m_params.lpstrFile = buffer.data();
  m_params.nMaxFile = row.capacity;
  const WCHAR filter[] = u"Wave\0*.wav\0";
  m_params.lpstrFilter = filter;
  const std::u16string name(row.nameChars, u'n');
  Script([&](HWND dialog) {
    SetDlgItemTextW(dialog, IDC_SAVE_NAME, name.c_str());
    dialog_test::Command(dialog, IDOK);
  });
  EXPECT_EQ(ShowSaveDialog(&m_params) != FALSE, row.saved);
  if (row.saved) {
    EXPECT_EQ(ResultText(buffer.data(), row.capacity), folder + u"\\" + name + u".wav");
  } else {
    EXPECT_EQ(std::u16string(buffer.data()), folder) << "nothing written";
    EXPECT_EQ(dialog_test::AskedBoxes(), (std::vector<std::string>{"The file name is too long.|ERROR"}));
  }
  EXPECT_EQ(buffer[row.capacity], u'#');
}

// The path is 242 + 1 + nameChars + 4 characters. With 11 letters it is 258 and just fits 260;
// with 12 it is 259 and needs 261. With 13 it is 260, and although a buffer of 262 would hold it
// with both NULs, it is refused.
INSTANTIATE_TEST_SUITE_P(Rows, SaveLongPath,
                         testing::Values(LongSaveCase{"Path258In260", 11, 260, true},
                                         LongSaveCase{"Path259In260", 12, 260, false},
                                         LongSaveCase{"Path259In261", 12, 261, true},
                                         LongSaveCase{"Path260", 13, 262, false}),
                         [](const testing::TestParamInfo<LongSaveCase>& info) { return std::string(info.param.name); });

TEST_F(FileDialogsTest, SaveAsksBeforeReplacingAndKeepsTheGivenExtension) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\take.amr"));
  SetFile(u"\\Rec\\take.amr");
  m_params.Flags = OFN_OVERWRITEPROMPT;
  // The boxes are answered in this order: the first OK gets No, the second gets Yes.
  dialog_test::AnswerBoxes({IDNO, IDYES});
  Script([&](HWND dialog) {
    // The name field shows the name without its extension; the extension of the given path is kept
    // aside and comes back in the result.
    EXPECT_EQ(dialog_test::TextOf(GetDlgItem(dialog, IDC_SAVE_NAME)), "take");
    EXPECT_EQ(dialog_test::TextOf(GetDlgItem(dialog, IDC_SAVE_FOLDER)), "\\Rec");
    dialog_test::Command(dialog, IDOK);
    EXPECT_TRUE(StillOpen(dialog)) << "No keeps the dialog";
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowSaveDialog(&m_params));
  EXPECT_EQ(ResultText(m_file, MAX_PATH), u"\\Rec\\take.amr") << "the built-in filter gives no extension";
  EXPECT_EQ(dialog_test::AskedBoxes().size(), 2u);
  // One CDN_FILEOK for two presses of OK: the owner is not asked while the user still refuses to
  // replace the file.
  EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{CDN_INITDONE, CDN_FILEOK}));
}

TEST_F(FileDialogsTest, SaveOfSeveralFilesReturnsTheFolderWithoutAsking) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  SetFile(u"\\Rec");
  // For several files just the folder is chosen, so the name field is a fixed label that cannot be
  // edited, and the result is the folder without a name.
  m_params.Flags = kSaveMultipleFiles;
  Script([&](HWND dialog) {
    EXPECT_EQ(dialog_test::TextOf(GetDlgItem(dialog, IDC_SAVE_NAME)), "Multiple Files");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SAVE_NAME)));
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowSaveDialog(&m_params));
  EXPECT_EQ(ResultText(m_file, MAX_PATH), u"\\Rec");
  // No CDN_FILEOK is sent in this mode, so an owner has no chance to refuse the folder.
  EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{CDN_INITDONE}));
}

TEST_F(FileDialogsTest, SaveTypeChangeIsReportedWithTheNewIndex) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  SetFile(u"\\Rec");
  const WCHAR filter[] = u"Wave\0*.wav\0Ogg\0*.ogg\0";
  m_params.lpstrFilter = filter;
  m_params.nFilterIndex = 1;
  Script([&](HWND dialog) {
    // Row 1 counts from 0 and is the second type, index 2 in the record; its extension is then
    // added to the typed name.
    dialog_test::PickListRow(dialog, IDC_SAVE_TYPE, 1);
    SetDlgItemTextW(dialog, IDC_SAVE_NAME, u"take");
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowSaveDialog(&m_params));
  EXPECT_EQ(m_params.nFilterIndex, 2u);
  EXPECT_EQ(ResultText(m_file, MAX_PATH), u"\\Rec\\take.ogg");
  EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{CDN_INITDONE, CDN_TYPECHANGE, CDN_FILEOK}));
}

// The type list ends where the edit boxes end, its spinner inside that
// width, as high as the list and as wide as other dialogs' spinners.
TEST_F(FileDialogsTest, SaveTypeSpinnerStandsBesideItsListAtFullSize) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  SetFile(u"\\Rec\\take.wav");
  Script([&](HWND dialog) {
    // Screen coordinates, so the edges of different controls can be compared directly.
    const auto box = [dialog](int id) {
      RECT rect;
      GetWindowRect(GetDlgItem(dialog, id), &rect);
      return rect;
    };
    const RECT name = box(IDC_SAVE_NAME);
    const RECT list = box(IDC_SAVE_TYPE);
    const RECT spinner = box(IDC_SAVE_TYPE_SPIN);
    EXPECT_EQ(spinner.right, name.right);
    // The right edge of a RECT lies just outside it, so equal values mean that the two controls
    // touch without overlapping.
    EXPECT_EQ(spinner.left, list.right);
    EXPECT_EQ(spinner.top, list.top);
    EXPECT_EQ(spinner.bottom, list.bottom);
    // The width must be at least two thirds of the height: for a list 18 pixels high, 12 or more.
    EXPECT_GE(spinner.right - spinner.left, 2 * (list.bottom - list.top) / 3);
    dialog_test::Command(dialog, IDCANCEL);
  });
  EXPECT_FALSE(ShowSaveDialog(&m_params));
}

TEST_F(FileDialogsTest, SaveIntoAFolderMadeFromTheDialog) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  SetFile(u"\\Rec\\take.wav");
  Script([&](HWND dialog) {
    // Queued before the command that opens the New Folder dialog, since that command returns once
    // the inner dialog is closed.
    Script([](HWND newFolder) {
      SetDlgItemTextW(newFolder, IDC_NEW_FOLDER_NAME, u"Sub");
      dialog_test::Command(newFolder, IDOK);
    });
    dialog_test::Command(dialog, kCmdNewFolder);
    // The Save dialog moves into the new folder, and the name "take" stays for the OK that
    // follows.
    EXPECT_EQ(dialog_test::TextOf(GetDlgItem(dialog, IDC_SAVE_FOLDER)), "\\Rec\\Sub");
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowSaveDialog(&m_params));
  EXPECT_EQ(ResultText(m_file, MAX_PATH), u"\\Rec\\Sub\\take.wav");
  EXPECT_TRUE(IsExistingFolder(u"\\Rec\\Sub"));
}

// ---- Select Folder and New Folder ----

TEST_F(FileDialogsTest, FolderDialogReturnsTheFolderUnlessRejectedOrTooLong) {
  MakeRecFolder();
  SetFile(u"\\Rec\\Old");
  m_owner.RejectFileOk(1);
  Script([&](HWND dialog) {
    dialog_test::Command(dialog, IDOK);
    // The messages still waiting are served first, so the check would notice a dialog that ends
    // through one of them.
    testing_support::PumpUntilIdle();
    EXPECT_TRUE(StillOpen(dialog)) << "the owner's rejection keeps the dialog";
    m_params.nMaxFile = 9;  // "\Rec\Old" is 8
    dialog_test::Command(dialog, IDOK);
    testing_support::PumpUntilIdle();
    EXPECT_TRUE(StillOpen(dialog)) << "no room for the second NUL";
    // 8 characters and two NULs: the smallest size that is accepted.
    m_params.nMaxFile = 10;
    dialog_test::Command(dialog, IDOK);
  });
  ASSERT_TRUE(ShowFolderDialog(&m_params, nullptr));
  EXPECT_EQ(ResultText(m_file, 10), u"\\Rec\\Old");
  // For this dialog nFilterIndex returns the kind of the chosen item and not a filter.
  EXPECT_EQ(m_params.nFilterIndex, static_cast<DWORD>(kItemKindFileSystem));
  EXPECT_EQ(dialog_test::AskedBoxes(), (std::vector<std::string>{"The file name is too long.|ERROR"}));
  // Three presses of OK give two CDN_FILEOK, the rejected one and the last; the one that found no
  // room was refused before the owner was asked.
  EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{CDN_INITDONE, CDN_FILEOK, CDN_FILEOK}));
}

// Opened at the folder shown, the Recycle Bin included when the dialog
// offers it, so that Select at once keeps what is shown.
TEST_F(FileDialogsTest, FolderDialogStartsAtTheShownFolderOrTheBin) {
  MakeRecFolder();
  ShellItem* bin = nullptr;
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &bin), 0);
  // The bin's path is asked from the shell, so the test does not depend on how it is spelled. The
  // item is freed once its path has been copied.
  WCHAR binPath[MAX_PATH] = {};
  bin->folder->GetDisplayNameOf(bin, kDisplayFullPath, binPath, MAX_PATH);
  FreeShellItem(bin);
  for (const std::u16string start : {std::u16string(u"\\Rec"), std::u16string(binPath)}) {
    SetFile(start);
    // The flag is set for both starting folders: offering the bin must not move the selection away
    // from an ordinary folder.
    m_params.Flags = kFolderRecycleBin;
    Script([&](HWND dialog) { dialog_test::Command(dialog, IDOK); });
    EXPECT_TRUE(ShowFolderDialog(&m_params, nullptr)) << dialog_test::Utf8(start.c_str());
    EXPECT_EQ(ResultText(m_file, MAX_PATH), start);
  }
}

TEST_F(FileDialogsTest, FolderDialogKeyOneTogglesTheSubfoldersBox) {
  MakeRecFolder();
  SetFile(u"\\Rec");
  m_params.Flags = kFolderSubfoldersBox;
  for (int presses : {1, 2}) {
    // The box starts ticked, so one press must give FALSE and a second brings back TRUE.
    BOOL subfolders = TRUE;
    Script([&](HWND dialog) {
      HWND tree = GetDlgItem(dialog, IDC_FOLDER_TREE);
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_FOLDER_SUBFOLDERS)));
      for (int i = 0; i < presses; ++i) {
        // The key goes to the tree and not to the dialog, so the test also covers the way from the
        // tree to the box.
        SendMessageW(tree, WM_KEYDOWN, u'1', 0);
        testing_support::PumpUntilIdle();
      }
      dialog_test::Command(dialog, IDOK);
    });
    ASSERT_TRUE(ShowFolderDialog(&m_params, &subfolders));
    EXPECT_EQ(subfolders, presses == 2) << presses << " presses";
  }
}

// Serves this thread's messages until the condition holds; false when it
// did not within 10 s.
template <typename Condition>
bool PumpUntil(Condition condition) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    // The unsigned difference stays right even when the tick count wraps around between the two
    // readings.
    if (GetTickCount() - start > 10000)
      return false;
    // Waits for a message, but no longer than 20 ms, so a condition that changes without any
    // message is noticed as well.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    testing_support::PumpUntilIdle();
  }
  return true;
}

// A storage card pulled while the dialog is open leaves its tree, so it
// cannot be chosen as a folder that is gone, and a folder on it that was
// selected gives the selection to the root, not to the next folder down;
// put back, the card is there again.
TEST_F(FileDialogsTest, FolderDialogFollowsAStorageCardGoingAndComingBack) {
  ASSERT_TRUE(MakeFolder(u"\\Storage Card\\Rec"));
  SetFile(u"\\Storage Card\\Rec");
  std::string error;
  Script([&](HWND dialog) {
    HWND tree = GetDlgItem(dialog, IDC_FOLDER_TREE);
    // A node for the card's path exists just as long as the tree shows the card.
    const auto cardShown = [tree] {
      return SendMessageW(tree, kTreeNodeOfPath, 16, reinterpret_cast<LPARAM>(u"\\Storage Card")) != 0;
    };
    ASSERT_TRUE(cardShown());
    // A failed assertion leaves this script alone; Script still cancels the dialog, so the test
    // ends.
    ASSERT_TRUE(device::RemoveCard(u"Storage Card", &error)) << error;
    // The tree learns of the removal through messages, so the test must serve them until the node
    // is gone. The same holds when the card returns.
    EXPECT_TRUE(PumpUntil([&] { return !cardShown(); })) << "the pulled card left the tree";
    const HTREEITEM selected = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    WCHAR path[MAX_PATH] = {};
    SendMessageW(tree, kTreeGetPath, reinterpret_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(path));
    // The selection was \Storage Card\Rec, which went with the card, and the nearest folder left
    // above it is the root.
    EXPECT_EQ(std::u16string(path), u"\\") << "the selection went up to the folder that held the card";
    ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
    EXPECT_TRUE(PumpUntil(cardShown)) << "the card is back";
  });
  EXPECT_FALSE(ShowFolderDialog(&m_params, nullptr));
}

TEST_F(FileDialogsTest, NewFolderMakesTakesOrRefusesTheName) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFolder(u"\\Rec\\Kept"));
  struct Row {
    const char16_t* name;
    BOOL made;
    const char16_t* result;
  };
  // A folder that already exists counts as success and its path is returned. A name with a
  // separator or an empty one is refused, and the caller's path then stays \Rec.
  for (const Row& row : {Row{u"New", TRUE, u"\\Rec\\New"}, Row{u"Kept", TRUE, u"\\Rec\\Kept"},
                         Row{u"..\\Out", FALSE, u"\\Rec"}, Row{u"", FALSE, u"\\Rec"}}) {
    // Holds the parent folder on entry and the path of the new folder on success.
    WCHAR folder[MAX_PATH] = u"\\Rec";
    const unsigned beeps = device::BeepCount();
    Script([&](HWND dialog) {
      SetDlgItemTextW(dialog, IDC_NEW_FOLDER_NAME, row.name);
      dialog_test::Command(dialog, IDOK);
    });
    EXPECT_EQ(ShowNewFolderDialog(folder, m_owner.Window()), row.made) << dialog_test::Utf8(row.name);
    EXPECT_EQ(std::u16string(folder), row.result);
    // The beep is the sign of a refusal, so the counter must rise in those rows and stay in the
    // others.
    EXPECT_EQ(device::BeepCount() > beeps, !row.made);
  }
  EXPECT_TRUE(shell_test::Exists(u"\\Rec\\New"));
  // "..\Out" taken from \Rec would lead here, outside the folder that the caller gave.
  EXPECT_FALSE(shell_test::Exists(u"\\Out"));
}

// ---- Screens ----

TEST_F(FileDialogsTest, OpenAndSaveLookAsDesignedAt240x320) {
  // The pictures hold for this screen size alone; on another size the test ends here without
  // failing.
  if (!testing_support::RunsOnScreen(240, 320))
    return;
  MakeRecFolder();
  // Fixed times, so the rows do not change with the day.
  for (const char16_t* path : {u"\\Rec\\a.wav", u"\\Rec\\b.wav", u"\\Rec\\notes.txt"}) {
    // The third field is the day of the week, which the conversion ignores; the day of the month
    // is the fourth.
    SYSTEMTIME time = {2024, 3, 0, 5, 9, 30, 0, 0};
    FILETIME fileTime;
    ASSERT_TRUE(SystemTimeToFileTime(&time, &fileTime));
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &fileTime));
    // The file was opened without sharing, so it must be closed before the dialog lists the
    // folder.
    CloseHandle(file);
  }
  SetFile(u"\\Rec");
  // Clears what earlier tests have drawn, so the area around the dialog is the same in every run.
  testing_support::ClearScreen(RGB(0, 0, 0));
  Script([&](HWND dialog) {
    SelectRows(dialog, {u"a.wav"});
    // The selection has to be painted before the screen is compared.
    testing_support::PumpUntilIdle();
    testing_support::ExpectScreen("open_dialog", 0x84ac5d2b157d5c56ull);
  });
  EXPECT_FALSE(ShowOpenDialog(&m_params));
  // Cleared again, so nothing of the Open dialog is left in the picture of the Save dialog.
  testing_support::ClearScreen(RGB(0, 0, 0));
  SetFile(u"\\Rec\\take.wav");
  Script([&](HWND) {
    testing_support::PumpUntilIdle();
    testing_support::ExpectScreen("save_dialog", 0xe434056a546015ccull);
  });
  EXPECT_FALSE(ShowSaveDialog(&m_params));
}

}  // namespace
