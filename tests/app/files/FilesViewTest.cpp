// The files view with a recording host: its reactions to the elements'
// events in list and single-file mode, the rename prompt and the delete
// question, the folder and view settings it restores and stores, the
// change notices it follows, stepping, the File menu and the commands it
// passes to the list.
#include "app/files/FileElementsSupport.h"

#include "app/files/FilesView.h"
#include "app/files/FilesViewHost.h"
#include "filemanager/dialogs/FolderChoice.h"
#include "app/files/FolderLabelWindow.h"
#include "app/settings/SettingsStore.h"
#include "filemanager/views/FileListView.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/items/ShellItem.h"
#include "foundation/Dialog.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"

#include <gtest/gtest.h>
#include <win/changenotify.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using dialog_test::Utf8;
using files_test::FrameStandIn;
using shell_test::Exists;
using shell_test::MakeFile;
using shell_test::MakeFolder;

// Runs one FilesView against a host that logs the actions asked of it as text, so a test can
// compare both the calls and their order with a list of strings. Events enter through Raise, menu
// commands through OnCommand and the player's news through OnPlayerOpened. State passes between
// tests and view through the global TheSettings, the files on disk, and the path and mode the host
// reports. Settings have to be stored before the elements are attached, because attaching reads
// them. Tests of list behaviour attach the elements first, while the event table and the rename
// cases run without a list.
const WCHAR kSettingsKey[] = u"\\Software\\Tarvo\\VocelFilesTest";
const WCHAR kCurrent[] = u"\\Rec\\b.wav";

class RecordingHost final : public FilesViewHost {
 public:
  HWND MainWindow() override { return window; }
  const WCHAR* CurrentPath() override { return current; }
  // An empty path gives null without asking ItemFromPath, and a result other than 0 gives null
  // too. The host keeps no pointer to the item it returns.
  ShellItem* CurrentItem() override {
    ShellItem* item = nullptr;
    return current[0] && ItemFromPath(current, &item) == 0 ? item : nullptr;
  }
  int EngineMode() override { return mode; }
  void CloseAll() override { log.push_back("CloseAll"); }
  // The call is logged before the result is chosen, so a failed start still leaves its "Play"
  // entry, followed by whatever the view does about the failure.
  BOOL StartPlaying(const WCHAR* path, BOOL start) override {
    log.push_back("Play " + Utf8(path) + (start ? " 1" : " 0"));
    return !playFails;
  }
  void StopPlayback() override { log.push_back("StopPlayback"); }
  void ShowError() override { log.push_back("ShowError"); }
  void EnableButtons(BOOL on) override { log.push_back(on ? "Buttons 1" : "Buttons 0"); }
  void RenameBookmarks(const WCHAR* newPath, const WCHAR* oldPath) override {
    log.push_back("RenameBookmarks " + Utf8(newPath) + " " + Utf8(oldPath));
  }
  void CopyBookmarks(const WCHAR* newPath, const WCHAR* sourcePath) override {
    log.push_back("CopyBookmarks " + Utf8(newPath) + " " + Utf8(sourcePath));
  }
  void RemoveBookmarks(const WCHAR* path) override { log.push_back("RemoveBookmarks " + Utf8(path)); }
  // A null answer plays the part of Cancel: FALSE is returned and the caller's buffer stays
  // untouched. The copy has no length check, so an answer must fit the buffer the view passes. The
  // name offered for editing is logged, the two text ids are not.
  BOOL AskText(HWND, UINT titleId, UINT promptId, const WCHAR* name, WCHAR* entered) override {
    log.push_back("AskText " + Utf8(name));
    if (!answer)
      return FALSE;
    wcscpy(entered, answer);
    return TRUE;
  }
  // Reports FALSE whatever the path, so tests see the request but never a finished export. The
  // digit at the end of the entry is fromPlayer.
  BOOL Export(HWND, const WCHAR* path, BOOL fromPlayer) override {
    log.push_back("Export " + Utf8(path) + (fromPlayer ? " 1" : " 0"));
    return FALSE;
  }
  void ShowProperties(HWND, const WCHAR* path, BOOL fromPlayer) override {
    log.push_back("Properties " + Utf8(path) + (fromPlayer ? " 1" : " 0"));
  }
  void RunFilesPopup(FilesView*, SkinContainer*) override { log.push_back("Popup"); }

  HWND window = nullptr;
  const WCHAR* current = kCurrent;
  // The cases use 2 for a file open in the player and 1 for a prepared recording. Export shows the
  // difference: mode 1 logs "Export \Rec\b.wav 0", mode 2 logs "StopPlayback" first and then ends
  // the export entry in 1.
  int mode = 1;
  BOOL playFails = FALSE;
  const WCHAR* answer = nullptr;
  // One entry for a logged call, its arguments separated by spaces and flags written as 1 or 0.
  // Expected lists are compared whole, so an extra call or another order fails a test.
  std::vector<std::string> log;
};

class FilesViewTest : public shell_test::ShellLibraryTest {
 protected:
  // The settings are loaded from a key of their own, and the host gets its window before a test
  // can make the view ask for it.
  void SetUp() override {
    ShellLibraryTest::SetUp();
    ASSERT_TRUE(TheSettings.Load(kSettingsKey));
    m_frame = std::make_unique<FrameStandIn>();
    m_host.window = m_frame->Handle();
  }
  // Watching ends while the frame's window still exists, because that window receives the change
  // notices. The base class cleans up last.
  void TearDown() override {
    m_view.StopWatching();
    m_frame.reset();
    ShellLibraryTest::TearDown();
  }
  // Giving the view a files frame is what switches it to single-file mode; until then it is in
  // list mode.
  void SingleFileMode() { m_view.SetFilesFrame(m_frame.get()); }
  // The list and the label on the stand-in frame, attached.
  void MakeElements() {
    // The frame makes both elements, and they are bound before Attach so that it finds them. A
    // failed assertion leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    FileListElement* list = m_frame->MakeList();
    FileDirElement* label = m_frame->MakeLabel();
    ASSERT_TRUE(list && label);
    m_view.Bind(list, label);
    m_view.Attach();
    // Drops what attaching may have logged, so a test's expected list starts with its own first
    // action.
    m_host.log.clear();
  }
  // Packs the arguments as an element would. The view writes its answer through value for
  // kDeleteQuestion and kRenameAsked, so these codes need a writable buffer of MAX_PATH characters
  // despite the const. The last argument carries either a text pointer or the address of a BOOL.
  intptr_t Raise(int code, const WCHAR* value = nullptr, intptr_t extra = 0) {
    return m_view.OnElementEventWide(nullptr, code, reinterpret_cast<intptr_t>(value), extra);
  }
  // The elements attached with the folder Last stored, showing it.
  void MakeElementsIn(const WCHAR* folder) {
    // Both values must be stored before MakeElements: GotoLast makes the view open a stored
    // folder, and Last names it.
    TheSettings.SetDword(kSettingGotoLast, 1);
    TheSettings.SetString(kSettingLast, folder);
    MakeElements();
  }
  std::u16string LabelText() {
    // Zeroed first, so a window without text gives an empty string.
    WCHAR text[MAX_PATH] = {};
    GetWindowTextW(m_view.Label()->LabelWindow(), text, MAX_PATH);
    return text;
  }
  // Compares the whole name, case included. A match is added to the selection without clearing
  // earlier ones, and a name not in the list changes nothing and reports nothing.
  void Select(const char16_t* name) {
    FileListView* view = m_view.List()->View();
    for (int i = 0; i < view->Count(); ++i) {
      if (std::u16string(ItemNamePart(view->GetItem(i))) == name)
        ListView_SetItemState(view->Window(), i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }

  // Members are destroyed in reverse order, so the view goes before the host whose address it was
  // given.
  std::unique_ptr<FrameStandIn> m_frame;
  RecordingHost m_host;
  FilesView m_view{&m_host};
};

struct EventCase {
  const char* name;
  BOOL single;
  int mode;
  int code;
  const WCHAR* value;
  const WCHAR* extra;
  BOOL playFails;
  std::vector<std::string> log;
};

// Makes the test framework name the row in its messages instead of dumping the struct's bytes.
void PrintTo(const EventCase& row, std::ostream* out) { *out << row.name; }

class FilesViewEventTest : public FilesViewTest, public testing::WithParamInterface<EventCase> {};

// No elements are bound here, so the reactions come from the view and its host alone. The return
// value is 0 for handled codes and for the unknown code 99 alike.
TEST_P(FilesViewEventTest, ReactsAsTheTableSays) {
  const EventCase& row = GetParam();
  if (row.single)
    SingleFileMode();
  m_host.mode = row.mode;
  m_host.playFails = row.playFails;
  EXPECT_EQ(Raise(row.code, row.value, reinterpret_cast<intptr_t>(row.extra)), 0);
  EXPECT_EQ(m_host.log, row.log);
}

// The first row writes the path as \REC\B.WAV while the host reports \Rec\b.wav, so it passes only
// if the view ignores case when it compares paths. In the row deleting the current file the order
// matters: CloseAll has to come before the bookmarks are removed.
INSTANTIATE_TEST_SUITE_P(
    Codes, FilesViewEventTest,
    testing::Values(
        EventCase{"MovingTheCurrentFileClosesIt", FALSE, 2, kCurrentMoving, u"\\REC\\B.WAV", nullptr, FALSE,
                  {"CloseAll"}},
        EventCase{"MovingAnotherFileClosesNothing", FALSE, 2, kCurrentMoving, u"\\Rec\\a.wav", nullptr, FALSE, {}},
        EventCase{"MovedFileOpensWithoutPlaying", FALSE, 0, kCurrentMoved, u"\\Rec\\n.wav", nullptr, FALSE,
                  {"Play \\Rec\\n.wav 0"}},
        EventCase{"MovedFileThatCannotOpenShowsTheError", FALSE, 0, kCurrentMoved, u"\\Rec\\n.wav", nullptr, TRUE,
                  {"Play \\Rec\\n.wav 0", "ShowError"}},
        EventCase{"ActivatedFilePlays", FALSE, 0, kFileActivated, u"\\Rec\\a.wav", nullptr, FALSE,
                  {"Play \\Rec\\a.wav 1"}},
        EventCase{"EditingStartsButtonsOff", FALSE, 0, kLabelEditStarts, nullptr, nullptr, FALSE, {"Buttons 0"}},
        EventCase{"EditingEndsButtonsOn", FALSE, 0, kLabelEditEnds, nullptr, nullptr, FALSE, {"Buttons 1"}},
        EventCase{"RenamedFileTakesItsBookmarks", FALSE, 0, kFileRenamed, u"\\Rec\\n.wav", u"\\Rec\\b.wav", FALSE,
                  {"RenameBookmarks \\Rec\\n.wav \\Rec\\b.wav"}},
        EventCase{"CopiedFileGetsCopiesOfTheBookmarks", FALSE, 0, kFileCopied, u"\\D\\b.wav", u"\\Rec\\b.wav", FALSE,
                  {"CopyBookmarks \\D\\b.wav \\Rec\\b.wav"}},
        EventCase{"DeletingTheCurrentFileClosesItFirst", FALSE, 2, kFileDeleting, kCurrent, nullptr, FALSE,
                  {"CloseAll", "RemoveBookmarks \\Rec\\b.wav"}},
        EventCase{"DeletingAnotherFileDropsItsBookmarks", FALSE, 2, kFileDeleting, u"\\Rec\\a.wav", nullptr, FALSE,
                  {"RemoveBookmarks \\Rec\\a.wav"}},
        EventCase{"ExportOfTheCurrentRecording", TRUE, 1, kExportAsked, nullptr, nullptr, FALSE,
                  {"Export \\Rec\\b.wav 0"}},
        EventCase{"ExportOfThePlayedFileStopsItAndTakesTheDecoder", TRUE, 2, kExportAsked, nullptr, nullptr, FALSE,
                  {"StopPlayback", "Export \\Rec\\b.wav 1"}},
        EventCase{"ExportWithoutASelectionDoesNothing", FALSE, 2, kExportAsked, nullptr, nullptr, FALSE, {}},
        EventCase{"PropertiesOfThePlayedFileKeepItPlaying", TRUE, 2, kPropertiesAsked, nullptr, nullptr, FALSE,
                  {"Properties \\Rec\\b.wav 1"}},
        EventCase{"OtherCodesAreIgnored", FALSE, 2, 99, u"\\Rec\\a.wav", nullptr, FALSE, {}}));

TEST_F(FilesViewTest, DeleteQuestionSpeaksOfTheActiveFileOnlyInSingleFileMode) {
  WCHAR text[MAX_PATH] = {};
  Raise(kDeleteQuestion, text);
  EXPECT_EQ(Utf8(text), "Do you wish to delete selected items?");
  SingleFileMode();
  Raise(kDeleteQuestion, text);
  EXPECT_EQ(Utf8(text), "Do you really want to delete active file?");
  // With a popup set, the question speaks of selected items again, even though the view is still
  // in single-file mode.
  Dialog popup(IDD_FILES_POPUP, nullptr);
  m_view.SetPopup(&popup);
  Raise(kDeleteQuestion, text);
  EXPECT_EQ(Utf8(text), "Do you wish to delete selected items?");
  // The view outlives this local dialog, so the pointer is taken back before the dialog is
  // destroyed.
  m_view.SetPopup(nullptr);
}

// The last two fields are expected results: what the view writes to the handled flag, and the path
// left in the buffer.
struct RenamePromptCase {
  const char* name;
  BOOL single;
  const WCHAR* answer;
  BOOL handled;
  const char* path;
};

void PrintTo(const RenamePromptCase& row, std::ostream* out) { *out << row.name; }

class FilesViewRenameTest : public FilesViewTest, public testing::WithParamInterface<RenamePromptCase> {};

TEST_P(FilesViewRenameTest, AsksForTheNameOnlyInSingleFileMode) {
  if (GetParam().single)
    SingleFileMode();
  // The list mode row has an answer too, u"x", so a prompt wrongly shown there would alter the
  // path and fail the case.
  m_host.answer = GetParam().answer;
  // Two dots show that only the last part counts as the extension: the prompt offers "take.one",
  // and the answer "New" gives \Rec\New.wav.
  WCHAR path[MAX_PATH] = u"\\Rec\\take.one.wav";
  // Neither TRUE nor FALSE, so the comparison proves that the view wrote the flag, also where
  // FALSE is expected. Cancel sets it to TRUE as well: the request was dealt with, and the
  // unchanged path means no rename.
  BOOL handled = 2;
  Raise(kRenameAsked, path, reinterpret_cast<intptr_t>(&handled));
  EXPECT_EQ(handled, GetParam().handled);
  EXPECT_EQ(Utf8(path), GetParam().path);
  if (GetParam().single) {
    EXPECT_EQ(m_host.log, std::vector<std::string>{"AskText take.one"});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilesViewRenameTest,
                         testing::Values(RenamePromptCase{"ListModeEditsInPlace", FALSE, u"x", FALSE, "\\Rec\\take.one.wav"},
                                         RenamePromptCase{"NewNameKeepsTheExtension", TRUE, u"New", TRUE,
                                                          "\\Rec\\New.wav"},
                                         RenamePromptCase{"CancelKeepsThePath", TRUE, nullptr, TRUE,
                                                          "\\Rec\\take.one.wav"}));

TEST_F(FilesViewTest, AttachRestoresTheViewAndSaveStateStoresIt) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFolder(u"\\Rec\\Sub"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
  TheSettings.SetDword(kSettingShowFolders, 1);
  TheSettings.SetDword(kSettingSortBy, 8);
  TheSettings.SetDword(kSettingSecondColumn, 1032);
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  EXPECT_EQ(LabelText(), u"\\Rec");
  EXPECT_EQ(std::u16string(m_view.List()->FolderPath()), u"\\Rec");
  EXPECT_EQ(m_view.List()->View()->Count(), 3);  // "..", Sub, a.wav
  EXPECT_EQ(m_view.List()->GetSortBy(), 8u);
  EXPECT_EQ(m_view.List()->GetSecondColumn(), 1032u);

  // Both commands move the list away from the values restored above, sorting from 8 to 2 and the
  // second column from 1032 to 0. The checks after SaveState therefore can't pass on what was
  // stored before.
  m_view.List()->HandleCommand(1263, nullptr);  // sort by name
  m_view.List()->HandleCommand(1030, nullptr);  // no second column
  m_view.SaveState();
  EXPECT_EQ(TheSettings.GetDword(kSettingSortBy), 2u);
  EXPECT_EQ(TheSettings.GetDword(kSettingSecondColumn), 0u);
  EXPECT_EQ(TheSettings.GetDword(kSettingShowFolders), 1u);
  WCHAR last[kSettingTextChars];
  TheSettings.GetString(kSettingLast, last);
  EXPECT_EQ(std::u16string(last), u"\\Rec");
}

class FilesViewLastTest : public FilesViewTest, public testing::WithParamInterface<const char16_t*> {};

// One path does not exist and the other exists but is a file, so checking for existence alone
// would not be enough.
TEST_P(FilesViewLastTest, ALastThatIsNoFolderOpensTheDocumentsFolder) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(GetParam()));
  EXPECT_EQ(LabelText(), u"\\My Documents");
}

INSTANTIATE_TEST_SUITE_P(Lasts, FilesViewLastTest, testing::Values(u"\\Gone", u"\\Rec\\a.wav"));

// The notices the window got for changes: their items' paths.
std::vector<std::string> NoticesUntil(HWND window, const char* expected) {
  std::vector<std::string> paths;
  const DWORD deadline = GetTickCount() + 10000;
  // The signed difference stays right when the tick counter wraps. Started at 0xFFFFFFF0, the
  // deadline wraps to 9984, and the difference is still 10000.
  while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
    MSG message;
    // Takes this one message and leaves the others in the queue. The wait below is limited to 50
    // ms, so the deadline is checked again even if nothing arrives.
    if (!PeekMessageW(&message, window, WM_FILECHANGEINFO, WM_FILECHANGEINFO, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    FILECHANGENOTIFY* notify = reinterpret_cast<FILECHANGENOTIFY*>(message.lParam);
    paths.push_back(Utf8(reinterpret_cast<const WCHAR*>(notify->fci.dwItem1)));
    // The receiver has to free the notice. Its path was copied into a string just before, as the
    // pointer is of no use afterwards.
    SHChangeNotifyFree(notify);
    if (paths.back() == expected)
      break;
  }
  return paths;
}

TEST_F(FilesViewTest, OnlyTheFolderShownLastIsWatched) {
  ASSERT_TRUE(MakeFolder(u"\\A"));
  ASSERT_TRUE(MakeFolder(u"\\B"));
  m_view.WatchFolder(u"\\A");
  m_view.WatchFolder(u"\\B");
  // The file in the folder watched first is made first. If \A were still watched, its notice would
  // be collected before the one for \B ends the loop.
  ASSERT_TRUE(MakeFile(u"\\A\\one.wav"));
  ASSERT_TRUE(MakeFile(u"\\B\\two.wav"));
  EXPECT_EQ(NoticesUntil(m_frame->Handle(), "\\B\\two.wav"), std::vector<std::string>{"\\B\\two.wav"});
}

TEST_F(FilesViewTest, ANoticeOfAHiddenFileDoesNotReloadTheList) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  ASSERT_EQ(m_view.List()->View()->Count(), 1);
  // The file is on disk now, but the list keeps its count of 1 until a notice makes it reload. The
  // count thus shows whether OnShellChange reloaded.
  ASSERT_TRUE(MakeFile(u"\\Rec\\b.wav"));
  // The item pointers stay null, so the two calls differ in the attributes alone: the hidden one
  // leaves the count at 1, the normal one brings it to 2.
  FILECHANGENOTIFY notify = {};
  notify.fci.uFlags = SHCNF_PATH;
  notify.fci.dwAttributes = FILE_ATTRIBUTE_HIDDEN;
  m_view.OnShellChange(&notify);
  EXPECT_EQ(m_view.List()->View()->Count(), 1);
  notify.fci.dwAttributes = FILE_ATTRIBUTE_NORMAL;
  m_view.OnShellChange(&notify);
  EXPECT_EQ(m_view.List()->View()->Count(), 2);
}

TEST_F(FilesViewTest, NextOnTheLastFileGoesToTheFirst) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\b.wav"));
  TheSettings.SetDword(kSettingAutoPlayNext, 1);
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  m_view.OnPlayerOpened(TRUE);  // marks \Rec\b.wav
  // The mark moves with the stepping although the host goes on reporting b.wav: next wraps from
  // b.wav to a.wav, and previous wraps from there back to b.wav. With the mark left on b.wav,
  // previous would play a.wav again.
  m_view.PlayNext();
  m_view.PlayPrevious();
  EXPECT_EQ(m_host.log, (std::vector<std::string>{"Play \\Rec\\a.wav 1", "Play \\Rec\\b.wav 1"}));
  WCHAR next[MAX_PATH];
  EXPECT_TRUE(m_view.SelectNextFile(next));
  EXPECT_EQ(Utf8(next), "\\Rec\\a.wav");
}

TEST_F(FilesViewTest, ThePlayedFilesFolderIsShown) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(kCurrent));
  // Keeps Attach from opening a stored folder, so the folder and selection checked below can only
  // come from OnPlayerOpened.
  TheSettings.SetDword(kSettingGotoLast, 0);
  ASSERT_NO_FATAL_FAILURE(MakeElements());
  m_view.OnPlayerOpened(TRUE);
  EXPECT_EQ(LabelText(), u"\\Rec");
  WCHAR selected[MAX_PATH];
  ASSERT_TRUE(m_view.List()->GetSelectedPath(selected));
  EXPECT_EQ(Utf8(selected), "\\Rec\\b.wav");
}

// The main menu's Action submenu, as the resources have it.
HMENU MakeActionMenu() {
  HMENU action = CreatePopupMenu();
  AppendMenuW(action, MF_STRING, kCmdBrowseFolder, u"Browse Folder");
  AppendMenuW(action, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), u"Bookmarks");
  HMENU files = CreatePopupMenu();
  AppendMenuW(files, MF_STRING, 13018, u"Export");
  AppendMenuW(action, MF_POPUP, reinterpret_cast<UINT_PTR>(files), u"Files");
  AppendMenuW(action, MF_STRING, 13027, u"Exit");
  return action;
}

TEST_F(FilesViewTest, SingleFileModeGraysTheFileMenuWithoutAPlayer) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(kCurrent));
  ASSERT_NO_FATAL_FAILURE(MakeElements());
  SingleFileMode();
  HMENU action = MakeActionMenu();
  m_view.UpdateMenu(action);
  // For an item with a submenu, GetMenuState also returns the submenu's item count in the high
  // byte, so the gray bit is tested by itself.
  EXPECT_TRUE(GetMenuState(action, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(GetMenuItemID(action, 0), kCmdBrowseFiles);
  m_host.mode = 2;
  m_view.UpdateMenu(action);
  EXPECT_FALSE(GetMenuState(action, 2, MF_BYPOSITION) & MF_GRAYED);
  HMENU files = GetSubMenu(action, 2);
  // GetMenuItemID gives -1 for an item that opens a submenu, which is the -1 in the expected list.
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(files); ++i)
    ids.push_back(GetMenuItemID(files, i));
  // The current recording's commands, without New Folder and View.
  EXPECT_EQ(ids, (std::vector<UINT>{13018, 13117, 13118, static_cast<UINT>(-1), 13120, 30006, 13074}));
  DestroyMenu(action);
}

TEST_F(FilesViewTest, ThePopupsMenuHoldsTheCommandsOfTheSelection) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  SingleFileMode();
  Select(u"a.wav");
  Dialog popup(IDD_FILES_POPUP, nullptr);
  m_view.SetPopup(&popup);
  HMENU menu = CreatePopupMenu();
  // An item from before the update: its absence afterwards shows that UpdateMenu clears the menu
  // before filling it.
  AppendMenuW(menu, MF_STRING, 702, u"Close");
  m_view.UpdateMenu(menu);
  // Taken back before the assertion below, which could leave the test while the view still pointed
  // to the local dialog.
  m_view.SetPopup(nullptr);
  ASSERT_GT(GetMenuItemCount(menu), 0);
  EXPECT_EQ(GetMenuItemID(menu, 0), 13018u);  // Export of the selected file
  EXPECT_EQ(GetMenuState(menu, 702, MF_BYCOMMAND), static_cast<UINT>(-1));  // the dialog adds Close again
  DestroyMenu(menu);
}

TEST_F(FilesViewTest, ListModeFileCommandsReachTheListWhateverTheEngineDoes) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  Select(u"a.wav");
  m_host.mode = 1;  // a recording is prepared
  dialog_test::AnswerBoxes({IDYES});
  EXPECT_TRUE(m_view.OnCommand(kCmdDelete));
  EXPECT_FALSE(Exists(u"\\Rec\\a.wav"));
  // No CloseAll here, since the deleted file is not the one the host reports as current.
  EXPECT_EQ(m_host.log, std::vector<std::string>{"RemoveBookmarks \\Rec\\a.wav"});
}

TEST_F(FilesViewTest, SingleFileModeDeletesThePlayedRecordingAfterAskingAboutIt) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(kCurrent));
  TheSettings.SetDword(kSettingGotoLast, 0);  // the list shows no folder
  ASSERT_NO_FATAL_FAILURE(MakeElements());
  // With an empty list there is no selection, so the delete command has to take its file from the
  // host.
  SingleFileMode();
  m_host.mode = 2;
  dialog_test::AnswerBoxes({IDYES});
  EXPECT_TRUE(m_view.OnCommand(kCmdDelete));
  EXPECT_FALSE(Exists(kCurrent));
  ASSERT_EQ(dialog_test::AskedBoxes().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests that the box's
  // text begins with the question.
  EXPECT_EQ(dialog_test::AskedBoxes()[0].rfind("Do you really want to delete active file?|", 0), 0u);
  EXPECT_EQ(m_host.log, (std::vector<std::string>{"CloseAll", "RemoveBookmarks \\Rec\\b.wav"}));
}

// The chooser is a plain function without a context argument, so the window reaches it through
// this global. Set it, or clear it to null, before running a command with ChooseOther installed.
HWND g_labelToClose = nullptr;

// Answers "\Other"; closes the label first when asked to, as a skin
// rebuilt while the question is open would.
BOOL ChooseOther(HWND, const WCHAR*, WCHAR* path, const WCHAR*) {
  if (g_labelToClose)
    DestroyWindow(g_labelToClose);
  wcscpy(path, u"\\Other");
  return TRUE;
}

TEST_F(FilesViewTest, BrowsedFolderIsShownAndGoesToTheLabelOrIsFreed) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFolder(u"\\Other"));
  ASSERT_TRUE(MakeFile(u"\\Other\\o.wav"));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  // The chooser is shared by the whole program, so the test puts null back when it is done.
  SetFolderChooser(&ChooseOther);
  g_labelToClose = nullptr;
  EXPECT_TRUE(m_view.OnCommand(kCmdBrowseFolder));
  EXPECT_EQ(LabelText(), u"\\Other");
  EXPECT_EQ(std::u16string(m_view.List()->FolderPath()), u"\\Other");
  // From here the label's window is destroyed inside the chooser, so the view comes back from the
  // question to a label that can no longer take the folder.
  g_labelToClose = m_view.Label()->LabelWindow();
  EXPECT_TRUE(m_view.OnCommand(kCmdBrowseFolder));  // the item nobody takes is freed
  EXPECT_EQ(m_view.Label()->LabelWindow(), nullptr);
  SetFolderChooser(nullptr);
}

// Answers with the name the label then displays for the bin.
BOOL ChooseRecycleBin(HWND, const WCHAR*, WCHAR* path, const WCHAR*) {
  wcscpy(path, u"\\Recycle Bin");
  return TRUE;
}

// A deleted file can be had back: Browse Folder reaches the Recycle Bin,
// the list shows what the bin holds, and the file's menu restores it.
TEST_F(FilesViewTest, BrowsedRecycleBinListsADeletedFileThatItsMenuRestores) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\gone.wav", 9));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  Select(u"gone.wav");
  dialog_test::AnswerBoxes({IDYES});
  ASSERT_TRUE(m_view.OnCommand(kCmdDelete));
  ASSERT_FALSE(Exists(u"\\Rec\\gone.wav"));
  SetFolderChooser(&ChooseRecycleBin);
  EXPECT_TRUE(m_view.OnCommand(kCmdBrowseFolder));
  SetFolderChooser(nullptr);
  EXPECT_EQ(LabelText(), u"\\Recycle Bin");
  // The list has been filled anew with the bin's content, so the file is selected again, still
  // under the name it had in \Rec.
  Select(u"gone.wav");
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(m_view.List()->FillMenu(menu, nullptr));
  // GetMenuState returns -1 for a command the menu does not have, so this check wants the item
  // present and the next one wants it absent.
  EXPECT_NE(GetMenuState(menu, kCmdRestore, MF_BYCOMMAND), static_cast<UINT>(-1)) << "the menu offers Restore";
  EXPECT_EQ(GetMenuState(menu, kCmdNewFolder, MF_BYCOMMAND), static_cast<UINT>(-1)) << "no new folder in the bin";
  DestroyMenu(menu);
  EXPECT_TRUE(m_view.OnCommand(kCmdRestore));
  EXPECT_TRUE(Exists(u"\\Rec\\gone.wav"));
}

// Leaving while the Recycle Bin is shown keeps as Last the folder the user
// came from: the bin has no folder a later start could open.
TEST_F(FilesViewTest, SaveStateWhileTheBinIsShownStoresTheFolderBeforeIt) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  SetFolderChooser(&ChooseRecycleBin);
  EXPECT_TRUE(m_view.OnCommand(kCmdBrowseFolder));
  SetFolderChooser(nullptr);
  // Confirms that the bin really is shown. Otherwise \Rec would be stored anyway and the check at
  // the end would prove nothing.
  ASSERT_EQ(LabelText(), u"\\Recycle Bin");
  m_view.SaveState();
  WCHAR last[kSettingTextChars];
  TheSettings.GetString(kSettingLast, last);
  EXPECT_EQ(std::u16string(last), u"\\Rec");
}

// A file played from the Recycle Bin keeps the bin in the list: its hidden
// folder is not shown in the bin's place.
TEST_F(FilesViewTest, AFilePlayedFromTheBinKeepsTheBinShown) {
  ASSERT_TRUE(Exists(u"\\Rec") || MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\gone.wav", 9));
  ASSERT_NO_FATAL_FAILURE(MakeElementsIn(u"\\Rec"));
  Select(u"gone.wav");
  dialog_test::AnswerBoxes({IDYES});
  ASSERT_TRUE(m_view.OnCommand(kCmdDelete));
  SetFolderChooser(&ChooseRecycleBin);
  EXPECT_TRUE(m_view.OnCommand(kCmdBrowseFolder));
  SetFolderChooser(nullptr);
  // The played file's path lies in the bin's hidden folder. For an ordinary file OnPlayerOpened
  // shows the file's folder, which here would replace the bin with \~Recycled.
  m_host.current = u"\\~Recycled\\gone.wav";
  m_view.OnPlayerOpened(TRUE);
  EXPECT_EQ(LabelText(), u"\\Recycle Bin");
}

TEST_F(FilesViewTest, BrowseOpensThePopupInSingleFileMode) {
  ASSERT_NO_FATAL_FAILURE(MakeElements());
  SingleFileMode();
  EXPECT_TRUE(m_view.OnCommand(kCmdBrowseFolder));
  EXPECT_TRUE(m_view.OnCommand(kCmdBrowseFiles));
  EXPECT_EQ(m_host.log, (std::vector<std::string>{"Popup", "Popup"}));
  // Exit is not one of the view's commands, so FALSE tells the caller to handle it, and the log
  // stays at the two popups.
  EXPECT_FALSE(m_view.OnCommand(13027));
}

}  // namespace
