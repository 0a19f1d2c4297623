// The file elements on a stand-in frame: which files the list shows and with
// which images, sorting, the ".." row, stepping, the delete question asked
// once, renames through the listener, Copy To and Move To with their
// events, a recycled folder's activation, and the folder label's messages.
#include "app/files/FileElementsSupport.h"

#include "filemanager/dialogs/FolderChoice.h"
#include "app/files/FolderLabelWindow.h"
#include "filemanager/views/FileListView.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/WindowHelpers.h"
#include "support/DialogDriver.h"
#include "support/ScreenSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using files_test::Event;
using files_test::FrameStandIn;
using shell_test::Exists;
using shell_test::ItemPtr;
using shell_test::MakeFile;
using shell_test::MakeFolder;

std::u16string S(const WCHAR* text) { return text ? text : u""; }

// The groups {wav} and {ogg}, as the files view hands them over.
IconGroups WavAndOgg() {
  IconGroups groups = new WCHAR*[3];
  groups[0] = new WCHAR[5];
  memcpy(groups[0], u"wav\0", 5 * sizeof(WCHAR));
  groups[1] = new WCHAR[5];
  memcpy(groups[1], u"ogg\0", 5 * sizeof(WCHAR));
  groups[2] = nullptr;
  return groups;
}

// Records the events; answers the delete question and the rename request
// as a test sets them.
class RecordingListener final : public SkinListener {
 public:
  intptr_t OnElementEventWide(SkinElement*, int code, intptr_t value, intptr_t extra) override {
    Event event{code, {}, {}};
    if (code == kCurrentMoving && onCurrentMoving)
      onCurrentMoving();
    switch (code) {
      case kCurrentMoving:
      case kCurrentMoved:
      case kFileActivated:
      case kFileDeleting:
        event.value = reinterpret_cast<const WCHAR*>(value);
        break;
      case kFileRenamed:
      case kFileCopied:
        event.value = reinterpret_cast<const WCHAR*>(value);
        event.extra = reinterpret_cast<const WCHAR*>(extra);
        break;
      case kFolderEntered:
        event.value = reinterpret_cast<const ShellItem*>(value)->name;
        break;
      case kDeleteQuestion:
        wcscpy(reinterpret_cast<WCHAR*>(value), question.c_str());
        break;
      case kRenameAsked:
        event.value = reinterpret_cast<const WCHAR*>(value);
        if (renameTo) {
          *reinterpret_cast<BOOL*>(extra) = TRUE;
          wcscpy(reinterpret_cast<WCHAR*>(value), renameTo);
        }
        break;
      default:
        break;
    }
    events.push_back(event);
    return 0;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Event& event : events)
      codes.push_back(event.code);
    return codes;
  }

  std::vector<Event> events;
  std::u16string question = u"Delete?";
  const WCHAR* renameTo = nullptr;  // null: the list edits in place
  std::function<void()> onCurrentMoving;  // the player letting its file go
};

class FileListElementTest : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    m_frame = std::make_unique<FrameStandIn>();
    m_list = m_frame->MakeList();
    ASSERT_NE(m_list, nullptr);
    m_list->SetListener(&m_listener);
    m_images = ImageList_Create(16, 16, 0, 0, 1);
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);  // two images
    ReleaseDC(nullptr, screen);
    ImageList_Add(m_images, strip, nullptr);
    DeleteObject(strip);
    m_list->SetFormatIcons(m_images, WavAndOgg());
  }
  void TearDown() override {
    if (m_held != INVALID_HANDLE_VALUE)
      CloseHandle(m_held);
    SetFolderChooser(nullptr);
    m_frame.reset();
    ImageList_Destroy(m_images);
    ShellLibraryTest::TearDown();
  }

  // path becomes the current file, held open as the player holds it until
  // the list says it moves.
  // As the player does: asked to let its file go, it closes it, and its
  // close event tells the list that no file is current.
  void OpenInThePlayer(const WCHAR* path) {
    m_list->SetCurrentFile(path);
    m_held = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(m_held, INVALID_HANDLE_VALUE);
    m_listener.onCurrentMoving = [this] {
      CloseHandle(m_held);
      m_held = INVALID_HANDLE_VALUE;
      m_list->SetCurrentFile(nullptr);
    };
  }

  // "\Rec": a.ogg, b.wav, c.txt and the folder Sub.
  void MakeRecFolder() {
    ASSERT_TRUE(MakeFolder(u"\\Rec"));
    ASSERT_TRUE(MakeFolder(u"\\Rec\\Sub"));
    ASSERT_TRUE(MakeFile(u"\\Rec\\a.ogg"));
    ASSERT_TRUE(MakeFile(u"\\Rec\\b.wav"));
    ASSERT_TRUE(MakeFile(u"\\Rec\\c.txt"));
  }
  int Show(const char16_t* path) {
    ItemPtr folder = Item(path);
    const int count = m_list->ShowFolder(folder.get());
    testing_support::PumpUntilIdle();
    return count;
  }
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> rows;
    for (int i = 0; i < m_list->View()->Count(); ++i)
      rows.push_back(ItemNamePart(m_list->View()->GetItem(i)));
    return rows;
  }
  int Row(const char16_t* name) {
    for (int i = 0; i < m_list->View()->Count(); ++i) {
      if (std::u16string(ItemNamePart(m_list->View()->GetItem(i))) == name)
        return i;
    }
    return -1;
  }
  void Select(std::vector<int> rows) {
    ListView_SetItemState(m_list->ListWindow(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int row : rows)
      ListView_SetItemState(m_list->ListWindow(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  int SelectedRow() {
    return static_cast<int>(
        SendMessageW(m_list->ListWindow(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  int ImageOf(int row) {
    NMLVDISPINFOW info = {};
    info.hdr = NMHDR{m_list->ListWindow(), kFileListControlId, LVN_GETDISPINFOW};
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = row;
    SendMessageW(m_frame->Handle(), WM_NOTIFY, kFileListControlId, reinterpret_cast<LPARAM>(&info));
    return info.item.iImage;
  }

  HANDLE m_held = INVALID_HANDLE_VALUE;
  std::unique_ptr<FrameStandIn> m_frame;
  FileListElement* m_list = nullptr;
  HIMAGELIST m_images = nullptr;
  RecordingListener m_listener;
};

TEST_F(FileListElementTest, ListsTheFormatsFilesWithTheirImagesAndFoldersWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  EXPECT_EQ(Show(u"\\Rec"), 2);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"a.ogg", u"b.wav"}));
  EXPECT_EQ(ImageOf(Row(u"a.ogg")), 1);
  EXPECT_EQ(ImageOf(Row(u"b.wav")), 0);
  m_list->SetShowFolders(TRUE);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"..", u"Sub", u"a.ogg", u"b.wav"}));
  EXPECT_EQ(ImageOf(Row(u"Sub")), 2);  // the folder image comes after the formats' icons
  EXPECT_EQ(m_list->ShowFolder(nullptr), 4);
}

// Without a format's icon a file shows the plain file's picture, never the
// folder's; the pictures are added once, however often the icons are set.
TEST_F(FileListElementTest, AFileOfNoFormatLooksLikeAFileNotAFolder) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  HIMAGELIST bare = ImageList_Create(16, 16, 0, 0, 1);
  m_list->SetFormatIcons(bare, nullptr);
  m_list->SetFormatIcons(bare, nullptr);
  ImageList_Destroy(m_images);
  m_images = bare;
  m_list->SetShowFolders(TRUE);
  Show(u"\\Rec");
  EXPECT_EQ(ImageList_GetImageCount(bare), 2);
  EXPECT_EQ(ImageOf(Row(u"Sub")), 0);
  EXPECT_EQ(ImageOf(Row(u"c.txt")), 1);
  EXPECT_EQ(ImageOf(Row(u"b.wav")), 1);
}

TEST_F(FileListElementTest, SortsOnlyByNameSizeOrDate) {
  const struct {
    DWORD asked;
    DWORD kept;
  } cases[] = {{5, kSortByName}, {0, kSortByName}, {kSortBySize, kSortBySize}, {kSortByDate, kSortByDate},
               {kSortByName, kSortByName}};
  for (const auto& row : cases) {
    m_list->SetSortBy(row.asked);
    EXPECT_EQ(m_list->GetSortBy(), row.kept) << row.asked;
  }
}

TEST_F(FileListElementTest, SecondColumnComesWithTheFirstFolderAndStaysAcrossFolders) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  const auto secondWidth = [&] { return SendMessageW(m_list->ListWindow(), LVM_GETCOLUMNWIDTH, 1, 0); };
  m_list->SetSecondColumn(kCmdColumnSize);
  EXPECT_EQ(secondWidth(), 0);  // no folder yet
  Show(u"\\Rec");
  const LRESULT width = secondWidth();
  EXPECT_GT(width, 0);
  Show(u"\\Rec\\Sub");
  EXPECT_EQ(secondWidth(), width);
  m_list->SetSecondColumn(kCmdColumnNone);
  EXPECT_EQ(secondWidth(), 0);
}

// The second column holds its text whole, or takes half of the list when
// the text is longer: the name keeps at least half.
TEST_F(FileListElementTest, SecondColumnFitsItsTextAndLeavesTheNameHalf) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  const struct {
    UINT command;
    UINT kind;
  } columns[] = {{kCmdColumnDate, kDisplayDate}, {kCmdColumnTime, kDisplayDateTime}, {kCmdColumnSize, kDisplaySize}};
  HWND list = m_list->ListWindow();
  for (const auto& column : columns) {
    m_list->SetSecondColumn(column.command);
    const LRESULT name = SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0);
    const LRESULT second = SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0);
    ShellItem* item = m_list->View()->GetItem(0);
    WCHAR text[64] = {};
    item->folder->GetDisplayNameOf(item, column.kind, text, 64);
    HDC dc = GetDC(list);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
    SelectObject(dc, previous);
    ReleaseDC(list, dc);
    EXPECT_GE(second, std::min<LRESULT>(extent.cx + 1, (name + second) / 2)) << column.kind;
    EXPECT_GE(name, second) << column.kind;
  }
}

// The columns fill the list's width, so that a selected row is marked to
// its right edge: without a scroll bar, and with one once the rows need it.
TEST_F(FileListElementTest, ColumnsFillTheListWithOrWithoutItsScrollBar) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
  HWND list = m_list->ListWindow();
  const auto expectFilled = [list](const char* when) {
    RECT client;
    GetClientRect(list, &client);
    const LRESULT columns = SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) + SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0);
    EXPECT_EQ(columns, client.right) << when;
  };
  for (UINT second : {kCmdColumnNone, kCmdColumnSize}) {
    m_list->SetSecondColumn(second);
    Show(u"\\Rec");
    EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
    expectFilled("one row");
  }
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(MakeFile((u"\\Rec\\b" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                          std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u".wav")
                             .c_str()));
  Show(u"\\Rec");
  EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
  expectFilled("rows that scroll");
}

TEST_F(FileListElementTest, ParentRowShowsTheParentWithTheFolderLeftSelected) {
  ASSERT_TRUE(MakeFolder(u"\\My Documents\\Rec"));
  ASSERT_TRUE(MakeFolder(u"\\My Documents\\Other"));
  m_list->SetShowFolders(TRUE);
  Show(u"\\My Documents\\Rec");
  ASSERT_EQ(Row(u".."), 0);
  EXPECT_TRUE(m_list->HandleCommand(kCmdOpenItem, m_list->View()->GetItem(0)));
  EXPECT_EQ(S(m_list->FolderPath()), u"\\My Documents");
  ASSERT_GE(SelectedRow(), 0);
  EXPECT_EQ(S(ItemNamePart(m_list->View()->GetItem(SelectedRow()))), u"Rec");
  ASSERT_EQ(m_listener.events.size(), 1u);
  EXPECT_EQ(m_listener.events[0], (Event{kFolderEntered, u"\\My Documents", {}}));
}

TEST_F(FileListElementTest, ActivatingAFileReportsItsPath) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  NMLISTVIEW activation = {};
  activation.hdr = NMHDR{m_list->ListWindow(), kFileListControlId, kFileListActivate};
  activation.lParam = reinterpret_cast<LPARAM>(m_list->View()->GetItem(Row(u"b.wav")));
  SendMessageW(m_frame->Handle(), WM_NOTIFY, kFileListControlId, reinterpret_cast<LPARAM>(&activation));
  ASSERT_EQ(m_listener.events.size(), 1u);
  EXPECT_EQ(m_listener.events[0], (Event{kFileActivated, u"\\Rec\\b.wav", {}}));
}

TEST_F(FileListElementTest, StepsOverFoldersAndWrapsAtBothEnds) {
  ASSERT_TRUE(MakeFolder(u"\\Steps"));
  ASSERT_TRUE(MakeFolder(u"\\Steps\\A"));
  ASSERT_TRUE(MakeFolder(u"\\Steps\\B"));
  ASSERT_TRUE(MakeFile(u"\\Steps\\x.wav"));
  ASSERT_TRUE(MakeFile(u"\\Steps\\y.wav"));
  m_list->SetShowFolders(TRUE);
  Show(u"\\Steps");
  WCHAR path[MAX_PATH];
  Select({Row(u"y.wav")});
  ASSERT_TRUE(m_list->StepFile(1, path));
  EXPECT_EQ(S(path), u"\\Steps\\x.wav");
  EXPECT_EQ(S(ItemNamePart(m_list->View()->GetItem(SelectedRow()))), u"x.wav");
  ASSERT_TRUE(m_list->StepFile(-1, path));
  EXPECT_EQ(S(path), u"\\Steps\\y.wav");
  ASSERT_TRUE(MakeFolder(u"\\Empty"));
  Show(u"\\Empty");
  EXPECT_FALSE(m_list->StepFile(1, path));
  EXPECT_EQ(S(path), u"");
}

TEST_F(FileListElementTest, DeletingSelectedFilesAsksOnceAndNoKeepsThemAll) {
  ASSERT_TRUE(MakeFolder(u"\\Del"));
  for (const char16_t* path : {u"\\Del\\1.wav", u"\\Del\\2.wav", u"\\Del\\3.wav"})
    ASSERT_TRUE(MakeFile(path));
  Show(u"\\Del");
  Select({0, 1, 2});
  dialog_test::AnswerBoxes({IDNO});
  EXPECT_TRUE(m_list->HandleCommand(kCmdDelete, nullptr));
  EXPECT_EQ(dialog_test::AskedBoxes().size(), 1u);
  EXPECT_TRUE(Exists(u"\\Del\\1.wav") && Exists(u"\\Del\\2.wav") && Exists(u"\\Del\\3.wav"));
  EXPECT_TRUE(m_listener.Codes() == std::vector<int>{kDeleteQuestion});

  m_listener.events.clear();
  Select({0, 1, 2});
  dialog_test::AnswerBoxes({IDYES});
  EXPECT_TRUE(m_list->HandleCommand(kCmdDelete, nullptr));
  EXPECT_EQ(dialog_test::AskedBoxes().size(), 1u);
  EXPECT_FALSE(Exists(u"\\Del\\1.wav") || Exists(u"\\Del\\2.wav") || Exists(u"\\Del\\3.wav"));
  std::vector<std::u16string> deleting;
  for (const Event& event : m_listener.events) {
    if (event.code == kFileDeleting)
      deleting.push_back(event.value);
  }
  EXPECT_EQ(deleting, (std::vector<std::u16string>{u"\\Del\\1.wav", u"\\Del\\2.wav", u"\\Del\\3.wav"}));
  EXPECT_EQ(m_list->View()->Count(), 0);
}

TEST_F(FileListElementTest, AnEmptyDeleteQuestionDeletesNothingWithoutAsking) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  m_listener.question.clear();
  dialog_test::AnswerBoxes({});  // forget the boxes an earlier test asked
  EXPECT_TRUE(m_list->HandleCommand(kCmdDelete, nullptr));
  EXPECT_TRUE(dialog_test::AskedBoxes().empty());
  EXPECT_TRUE(Exists(u"\\Rec\\b.wav"));
}

struct RenameCase {
  const char* name;
  const WCHAR* renameTo;  // what the listener's dialog returns
  BOOL current;           // the file is the current one
  const char16_t* remaining;
  std::vector<int> codes;
};

void PrintTo(const RenameCase& row, std::ostream* out) { *out << row.name; }

class FileListRenameTest : public FileListElementTest, public testing::WithParamInterface<RenameCase> {};

TEST_P(FileListRenameTest, RenamesThroughTheListenersDialog) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  if (GetParam().current)
    m_list->SetCurrentFile(u"\\Rec\\b.wav");
  Select({Row(u"b.wav")});
  m_listener.renameTo = GetParam().renameTo;
  EXPECT_TRUE(m_list->HandleCommand(kCmdRenameFile, nullptr));
  EXPECT_TRUE(Exists(GetParam().remaining));
  EXPECT_EQ(m_listener.Codes(), GetParam().codes);
  EXPECT_GE(Row(GetParam().remaining + 5), 0);  // the row shows the name the file has
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListRenameTest,
    testing::Values(RenameCase{"cancelled", u"\\Rec\\b.wav", FALSE, u"\\Rec\\b.wav",
                               {kLabelEditStarts, kRenameAsked, kLabelEditEnds}},
                    RenameCase{"renamed", u"\\Rec\\n.wav", FALSE, u"\\Rec\\n.wav",
                               {kLabelEditStarts, kRenameAsked, kFileRenamed, kLabelEditEnds}},
                    RenameCase{"current", u"\\Rec\\n.wav", TRUE, u"\\Rec\\n.wav",
                               {kLabelEditStarts, kRenameAsked, kCurrentMoving, kFileRenamed, kCurrentMoved,
                                kLabelEditEnds}}));

// A name that fits the edit but not its folder is refused with a word: the
// edit must not just snap back to the old name.
TEST_F(FileListElementTest, InPlaceNameTooLongForItsFolderIsRefusedWithAMessage) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  dialog_test::AnswerBoxes({});
  EXPECT_TRUE(m_list->HandleCommand(kCmdRenameFile, nullptr));
  HWND edit = reinterpret_cast<HWND>(SendMessageW(m_list->ListWindow(), LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  const std::u16string name(MAX_PATH - 5, u'n');  // with "\Rec\" a character too many
  SetWindowTextW(edit, name.c_str());
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  PumpMessages();
  EXPECT_TRUE(Exists(u"\\Rec\\b.wav"));
  ASSERT_EQ(dialog_test::AskedBoxes().size(), 1u);
  EXPECT_EQ(dialog_test::AskedBoxes()[0].rfind("Cannot rename file 'b.wav'.", 0), 0u) << dialog_test::AskedBoxes()[0];
}

// Renaming onto the recording open in the player: the player lets its file
// go first, so that the replace can be done, and opens what then bears the
// name.
TEST_F(FileListElementTest, RenameOntoTheCurrentFileClosesItFirst) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  ASSERT_TRUE(MakeFile(u"\\Rec\\n.wav", 7));
  Show(u"\\Rec");
  ASSERT_NO_FATAL_FAILURE(OpenInThePlayer(u"\\Rec\\n.wav"));
  Select({Row(u"b.wav")});
  m_listener.renameTo = u"\\Rec\\n.wav";
  dialog_test::AnswerBoxes({IDYES});  // replace it
  EXPECT_TRUE(m_list->HandleCommand(kCmdRenameFile, nullptr));
  EXPECT_FALSE(Exists(u"\\Rec\\b.wav"));
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Rec\\n.wav")).size(), 4u);
  EXPECT_EQ(m_listener.Codes(), (std::vector<int>{kLabelEditStarts, kRenameAsked, kCurrentMoving, kFileRenamed,
                                                  kCurrentMoved, kLabelEditEnds}));
}

// A rename of the open recording onto another file's name that the user
// refuses leaves both files as they were: the player opens again the file
// it had, not the one whose name was asked for.
TEST_F(FileListElementTest, RefusedRenameOfTheCurrentFileReopensIt) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  ASSERT_TRUE(MakeFile(u"\\Rec\\n.wav", 7));
  Show(u"\\Rec");
  ASSERT_NO_FATAL_FAILURE(OpenInThePlayer(u"\\Rec\\b.wav"));
  Select({Row(u"b.wav")});
  m_listener.renameTo = u"\\Rec\\n.wav";
  dialog_test::AnswerBoxes({IDNO});  // keep n.wav
  EXPECT_TRUE(m_list->HandleCommand(kCmdRenameFile, nullptr));
  EXPECT_TRUE(Exists(u"\\Rec\\b.wav"));
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Rec\\n.wav")).size(), 7u);
  EXPECT_EQ(m_listener.Codes(),
            (std::vector<int>{kLabelEditStarts, kRenameAsked, kCurrentMoving, kCurrentMoved, kLabelEditEnds}));
  std::u16string reopened;
  for (const Event& event : m_listener.events) {
    if (event.code == kCurrentMoved)
      reopened = event.value;
  }
  EXPECT_EQ(reopened, u"\\Rec\\b.wav");
}

// The chooser sees buffers of its own, empty, and answers "\Dest".
BOOL ChooseDest(HWND, const WCHAR* title, WCHAR* path, const WCHAR* initialFolder) {
  if (path[0] || initialFolder[0] || path == initialFolder)
    return FALSE;
  wcscpy(path, u"\\Dest");
  return TRUE;
}

TEST_F(FileListElementTest, CopyToCopiesWithItsEvent) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  ASSERT_TRUE(MakeFolder(u"\\Dest"));
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  SetFolderChooser(&ChooseDest);
  EXPECT_TRUE(m_list->HandleCommand(kCmdCopyTo, nullptr));
  EXPECT_TRUE(Exists(u"\\Dest\\b.wav") && Exists(u"\\Rec\\b.wav"));
  EXPECT_EQ(m_listener.events, (std::vector<Event>{{kFileCopied, u"\\Dest\\b.wav", u"\\Rec\\b.wav"}}));
}

TEST_F(FileListElementTest, CopyOntoAnExistingFileAsksAndNoKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  ASSERT_TRUE(MakeFolder(u"\\Dest"));
  ASSERT_TRUE(MakeFile(u"\\Dest\\b.wav", 9));
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  SetFolderChooser(&ChooseDest);
  dialog_test::AnswerBoxes({IDNO});
  EXPECT_TRUE(m_list->HandleCommand(kCmdCopyTo, nullptr));
  ASSERT_EQ(dialog_test::AskedBoxes().size(), 1u);
  EXPECT_EQ(dialog_test::AskedBoxes()[0],
            "The file \"b.wav\" already exists. Do you wish to overwrite it?|Vocel");
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Dest\\b.wav")).size(), 9u);
  EXPECT_TRUE(m_listener.events.empty());
}

// Copy To onto the recording open in the player: as for a rename, the
// player lets its file go first and opens what then bears the name.
TEST_F(FileListElementTest, CopyOntoTheCurrentFileClosesItFirst) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  ASSERT_TRUE(MakeFolder(u"\\Dest"));
  ASSERT_TRUE(MakeFile(u"\\Dest\\b.wav", 9));
  Show(u"\\Rec");
  ASSERT_NO_FATAL_FAILURE(OpenInThePlayer(u"\\Dest\\b.wav"));
  Select({Row(u"b.wav")});
  SetFolderChooser(&ChooseDest);
  dialog_test::AnswerBoxes({IDYES});  // replace it
  EXPECT_TRUE(m_list->HandleCommand(kCmdCopyTo, nullptr));
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Dest\\b.wav")).size(), 4u);
  EXPECT_EQ(m_listener.events, (std::vector<Event>{{kCurrentMoving, u"\\Dest\\b.wav", {}},
                                                   {kFileCopied, u"\\Dest\\b.wav", u"\\Rec\\b.wav"},
                                                   {kCurrentMoved, u"\\Dest\\b.wav", {}}}));
}

TEST_F(FileListElementTest, MovingTheCurrentFileClosesAndReopensIt) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  ASSERT_TRUE(MakeFolder(u"\\Dest"));
  Show(u"\\Rec");
  m_list->SetCurrentFile(u"\\Rec\\b.wav");
  SetFolderChooser(&ChooseDest);
  EXPECT_TRUE(m_list->HandleCommand(kCmdMoveTo, nullptr));
  EXPECT_TRUE(Exists(u"\\Dest\\b.wav"));
  EXPECT_FALSE(Exists(u"\\Rec\\b.wav"));
  EXPECT_EQ(m_listener.events, (std::vector<Event>{{kCurrentMoving, u"\\Rec\\b.wav", {}},
                                                   {kFileRenamed, u"\\Dest\\b.wav", u"\\Rec\\b.wav"},
                                                   {kCurrentMoved, u"\\Dest\\b.wav", {}}}));
  EXPECT_EQ(Row(u"b.wav"), -1);  // the list followed the move
}

TEST_F(FileListElementTest, RefusedMoveOfTheCurrentFileReopensItWhereItStayed) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  ASSERT_TRUE(MakeFolder(u"\\Dest"));
  ASSERT_TRUE(MakeFile(u"\\Dest\\b.wav", 9));
  Show(u"\\Rec");
  m_list->SetCurrentFile(u"\\Rec\\b.wav");
  SetFolderChooser(&ChooseDest);
  dialog_test::AnswerBoxes({IDNO});
  EXPECT_TRUE(m_list->HandleCommand(kCmdMoveTo, nullptr));
  EXPECT_TRUE(Exists(u"\\Rec\\b.wav"));
  EXPECT_EQ(m_listener.events, (std::vector<Event>{{kCurrentMoving, u"\\Rec\\b.wav", {}},
                                                   {kCurrentMoved, u"\\Rec\\b.wav", {}}}));
}

BOOL ChooseNothing(HWND, const WCHAR*, WCHAR*, const WCHAR*) { return FALSE; }

TEST_F(FileListElementTest, NoChosenFolderCopiesNothing) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  SetFolderChooser(&ChooseNothing);
  EXPECT_TRUE(m_list->HandleCommand(kCmdCopyTo, nullptr));
  EXPECT_TRUE(m_listener.events.empty());
}

TEST_F(FileListElementTest, ARecycledFoldersActivationIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  ShellItem* bin = nullptr;
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &bin), 0);
  ItemPtr keep(bin);
  EXPECT_TRUE(m_list->HandleCommand(kCmdOpenItem, bin));
  EXPECT_TRUE(m_listener.events.empty());
  EXPECT_EQ(S(m_list->FolderPath()), u"\\Rec");
}

// Runs a job from inside a modal loop (a menu's): the job is posted, so it
// runs after what is in the queue before it.
class PostedJob {
 public:
  explicit PostedJob(std::function<void()> job) : m_job(std::move(job)) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &PostedJob::Proc;
    windowClass.lpszClassName = u"PostedJob";
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, u"PostedJob", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(m_window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~PostedJob() { DestroyWindow(m_window); }
  void Post() { PostMessageW(m_window, WM_APP, 0, 0); }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PostedJob* self = reinterpret_cast<PostedJob*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (message == WM_APP && self) {
      self->m_job();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  std::function<void()> m_job;
  HWND m_window = nullptr;
};

struct HeldCase {
  const char* name;
  bool heldFileGone;  // the held file is deleted while the menu is open
};

class HeldItemMenu : public FileListElementTest, public testing::WithParamInterface<HeldCase> {
 protected:
  // Holds the stylus on the row of name; while the menu is open a change
  // notice lists the folder anew (after job), then the menu's Delete is
  // chosen with the keys and the question answered Yes.
  void HoldAndDelete(const char16_t* name, std::function<void()> job) {
    RECT row = {};
    row.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(m_list->ListWindow(), LVM_GETITEMRECT, Row(name), reinterpret_cast<LPARAM>(&row)));
    NMLISTVIEW hold = {};
    hold.hdr = NMHDR{m_list->ListWindow(), kFileListControlId, static_cast<UINT>(-191)};
    hold.ptAction = POINT{row.left + 5, (row.top + row.bottom) / 2};
    ClientToScreen(m_list->ListWindow(), &hold.ptAction);
    PostedJob reload([&] {
      job();
      ItemPtr folder = Item(u"\\Rec");
      m_list->ShowFolder(folder.get());  // what a change notice does
    });
    reload.Post();
    // Export, Copy To, Move To, Send To, Rename, Delete.
    for (int i = 0; i < 6; ++i)
      PostMessageW(m_frame->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(m_frame->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    dialog_test::AnswerBoxes({IDYES});
    SendMessageW(m_frame->Handle(), WM_NOTIFY, kFileListControlId, reinterpret_cast<LPARAM>(&hold));
  }
};

// The item menu acts on the file the user held, also when a change notice
// lists the folder anew while the menu is open; a held file that is gone
// meanwhile is left alone, and so is every other file.
TEST_P(HeldItemMenu, DeleteActsOnTheHeldFileOnly) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  for (const char16_t* path : {u"\\Rec\\b.wav", u"\\Rec\\d.wav", u"\\Rec\\f.wav"})
    ASSERT_TRUE(MakeFile(path));
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  HoldAndDelete(u"d.wav", [&] {
    // New rows before and after the held one; the list's items are made anew.
    ASSERT_TRUE(MakeFile(u"\\Rec\\a.wav"));
    ASSERT_TRUE(MakeFile(u"\\Rec\\c.wav"));
    if (GetParam().heldFileGone) {
      ASSERT_TRUE(DeleteFileW(u"\\Rec\\d.wav"));
    }
  });
  testing_support::PumpUntilIdle();
  EXPECT_FALSE(Exists(u"\\Rec\\d.wav"));
  for (const char16_t* path : {u"\\Rec\\a.wav", u"\\Rec\\b.wav", u"\\Rec\\c.wav", u"\\Rec\\f.wav"})
    EXPECT_TRUE(Exists(path)) << std::string(path, path + std::char_traits<char16_t>::length(path));
  EXPECT_EQ(dialog_test::AskedBoxes().size(), GetParam().heldFileGone ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldItemMenu,
                         testing::Values(HeldCase{"HeldFileStays", false}, HeldCase{"HeldFileGone", true}),
                         [](const testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

// A change notice lists the folder anew: the rows the user selected stay
// selected, so a command of the menu bar chosen meanwhile acts on them.
TEST_F(FileListElementTest, ListingAnewKeepsTheSelectedRows) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  ASSERT_TRUE(MakeFile(u"\\Rec\\0.wav"));
  ItemPtr folder = Item(u"\\Rec");
  m_list->ShowFolder(folder.get());
  EXPECT_EQ(SelectedRow(), Row(u"b.wav"));
  EXPECT_EQ(SendMessageW(m_list->ListWindow(), LVM_GETSELECTEDCOUNT, 0, 0), 1);
  dialog_test::AnswerBoxes({IDYES});
  EXPECT_TRUE(m_list->HandleCommand(kCmdDelete, nullptr));
  EXPECT_FALSE(Exists(u"\\Rec\\b.wav"));
  EXPECT_TRUE(Exists(u"\\Rec\\0.wav") && Exists(u"\\Rec\\a.ogg"));
}

// A file the Recycle Bin cannot take (here over its limit on a small card)
// is deleted for good only after a question of its own.
TEST_F(FileListElementTest, AFileTheBinCannotTakeIsDeletedForGoodOnlyAfterAsking) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Small", 1 << 20, &error)) << error;
  ASSERT_TRUE(MakeFolder(u"\\Small\\Rec"));
  ASSERT_TRUE(MakeFile(u"\\Small\\Rec\\big.wav", 200000));
  Show(u"\\Small\\Rec");
  Select({Row(u"big.wav")});
  dialog_test::AnswerBoxes({IDYES, IDNO});
  EXPECT_TRUE(m_list->HandleCommand(kCmdDelete, nullptr));
  ASSERT_EQ(dialog_test::AskedBoxes().size(), 2u);
  EXPECT_EQ(dialog_test::AskedBoxes()[1],
            "The Recycle Bin cannot take \"big.wav\". Do you wish to delete it for good?|Vocel");
  EXPECT_TRUE(Exists(u"\\Small\\Rec\\big.wav"));

  Select({Row(u"big.wav")});
  dialog_test::AnswerBoxes({IDYES, IDYES});
  EXPECT_TRUE(m_list->HandleCommand(kCmdDelete, nullptr));
  EXPECT_FALSE(Exists(u"\\Small\\Rec\\big.wav"));
}

TEST_F(FileListElementTest, ItemMenuOffersTheFileCommandsAndTheViewMenu) {
  ASSERT_NO_FATAL_FAILURE(MakeRecFolder());
  Show(u"\\Rec");
  Select({Row(u"b.wav")});
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(m_list->FillMenu(menu, nullptr));
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    ids.push_back(GetMenuItemID(menu, i));
  const UINT popup = static_cast<UINT>(-1);
  EXPECT_EQ(ids, (std::vector<UINT>{kCmdFileExport, kCmdCopyTo, kCmdMoveTo, popup, kCmdRenameFile, kCmdDelete, popup,
                                    kCmdFileProperties}));
  DestroyMenu(menu);
}

TEST(FileListPatterns, PatternListHoldsEveryExtensionHoweverMany) {
  std::u16string extensions;
  for (int i = 0; i < 100; ++i)
    extensions += u"ex" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + std::u16string(1, u'0' + i / 26) +
                  std::u16string(1, u'\0');
  IconGroups groups = new WCHAR*[2];
  groups[0] = new WCHAR[extensions.size() + 1];
  memcpy(groups[0], extensions.c_str(), (extensions.size() + 1) * sizeof(WCHAR));
  groups[1] = nullptr;
  std::unique_ptr<WCHAR[]> patterns(BuildPatternList(groups));
  ASSERT_NE(patterns, nullptr);
  int count = 0;
  const WCHAR* last = nullptr;
  for (const WCHAR* p = patterns.get(); *p; p += wcslen(p) + 1, ++count)
    last = p;
  EXPECT_EQ(count, 100);
  EXPECT_EQ(S(last), u"*.exv3");
  EXPECT_EQ(FindIconGroup(groups, u"EXV3"), 0);
  FreeIconGroups(groups);
  IconGroups two = WavAndOgg();
  EXPECT_EQ(FindIconGroup(two, u"OGG"), 1);
  EXPECT_EQ(FindIconGroup(two, u"mp3"), -1) << "no group of that type";
  FreeIconGroups(two);
}

// ---- The folder label ----

class FolderLabelTest : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    m_frame = std::make_unique<FrameStandIn>();
    m_label = m_frame->MakeLabel();
    ASSERT_NE(m_label, nullptr);
  }
  void TearDown() override {
    m_frame.reset();
    ShellLibraryTest::TearDown();
  }
  std::unique_ptr<FrameStandIn> m_frame;
  FileDirElement* m_label = nullptr;
};

TEST_F(FolderLabelTest, ShowsThePathItIsGivenAndHandsOutItsItem) {
  ASSERT_TRUE(MakeFolder(u"\\Rec"));
  HWND label = m_label->LabelWindow();
  SetWindowTextW(label, u"\\Rec");
  WCHAR text[MAX_PATH] = {};
  EXPECT_EQ(GetWindowTextW(label, text, MAX_PATH), 4);
  EXPECT_EQ(S(text), u"\\Rec");
  ShellItem* folder = nullptr;
  SendMessageW(label, kLabelGetFolder, 0, reinterpret_cast<LPARAM>(&folder));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(S(folder->name), u"\\Rec");
  EXPECT_EQ(SendMessageW(label, kLabelAnswerOne1, 0, 0), 1);
  EXPECT_EQ(SendMessageW(label, kLabelAnswerOne2, 0, 0), 1);
  ShellItem* other = nullptr;
  ASSERT_EQ(ItemFromPath(u"\\", &other), 0);
  SendMessageW(label, kLabelSetFolder, 0, reinterpret_cast<LPARAM>(other));  // taken over
  GetWindowTextW(label, text, MAX_PATH);
  EXPECT_EQ(S(text), u"\\");
}

TEST_F(FolderLabelTest, ChosenFolderIsReported) {
  RecordingListener listener;
  m_label->SetListener(&listener);
  ShellItem* folder = nullptr;
  ASSERT_EQ(ItemFromPath(u"\\", &folder), 0);
  ItemPtr keep(folder);
  SendMessageW(m_frame->Handle(), WM_COMMAND, MAKEWPARAM(kFolderLabelId, kLabelFolderChosen),
               reinterpret_cast<LPARAM>(folder));
  EXPECT_EQ(listener.Codes(), std::vector<int>{kFolderChosen});
}

// The label's line fits between its frame lines at each skin's size, so
// the tops of the backslash and of capitals are not cut.
struct LabelSize {
  int screenWidth;
  int screenHeight;
  RECT rect;  // as the skin of that size places the label
};

class FolderLabelSizes : public shell_test::ShellLibraryTest, public testing::WithParamInterface<LabelSize> {};

TEST_P(FolderLabelSizes, LineFitsBetweenTheFrameLines) {
  const LabelSize& size = GetParam();
  if (!testing_support::RunsOnScreen(size.screenWidth, size.screenHeight))
    return;
  FrameStandIn frame;
  FileDirElement* element = frame.MakeLabel(size.rect);
  ASSERT_NE(element, nullptr);
  HWND label = element->LabelWindow();
  HDC dc = GetDC(label);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT line = {0, 0, 1000, 0};
  DrawTextW(dc, u"\\Ay", 3, &line, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, previous);
  ReleaseDC(label, dc);
  EXPECT_LE(line.bottom - line.top, size.rect.bottom - size.rect.top - GetSystemMetrics(SM_CYBORDER));
}

// A path too long for the label is cut so that its end stays clear of the
// right frame line: no letter is drawn in the columns just inside it,
// whatever the length of the last folder's name, also when that name alone
// is wider than the label.
TEST_P(FolderLabelSizes, LongPathEndsBeforeTheRightFrameLine) {
  const LabelSize& size = GetParam();
  if (!testing_support::RunsOnScreen(size.screenWidth, size.screenHeight))
    return;
  const std::u16string twenty(20, u'W');
  const std::u16string parent = u"\\" + twenty + u"\\" + twenty;
  ASSERT_TRUE(MakeFolder((u"\\" + twenty).c_str()));
  ASSERT_TRUE(MakeFolder(parent.c_str()));
  FrameStandIn frame;
  SetWindowPos(frame.Handle(), nullptr, 0, 0, size.screenWidth, size.screenHeight, SWP_NOZORDER);
  FileDirElement* element = frame.MakeLabel(size.rect);
  ASSERT_NE(element, nullptr);
  HWND label = element->LabelWindow();
  std::vector<int> reachingTheFrame;  // lengths of the last name
  for (int length = 1; length <= 50; ++length) {
    const std::u16string folder = parent + u"\\" + std::u16string(length, u'W');
    ASSERT_TRUE(MakeFolder(folder.c_str()));
    SetWindowTextW(label, folder.c_str());
    testing_support::PumpUntilIdle();
    HDC screen = GetDC(nullptr);
    SetPixel(screen, 0, size.screenHeight - 1, GetSysColor(COLOR_BTNFACE));
    const COLORREF face = GetPixel(screen, 0, size.screenHeight - 1);  // as the screen keeps it
    int letters = 0;
    for (int y = size.rect.top + 2; y < size.rect.bottom - 2; ++y) {
      for (int x = size.rect.right - 4; x < size.rect.right - 2; ++x)
        letters += GetPixel(screen, x, y) != face;
    }
    ReleaseDC(nullptr, screen);
    if (letters)
      reachingTheFrame.push_back(length);
  }
  EXPECT_TRUE(reachingTheFrame.empty()) << "first: a last name of " << reachingTheFrame.front() << " letters";
}

INSTANTIATE_TEST_SUITE_P(Skins, FolderLabelSizes,
                         testing::Values(LabelSize{240, 320, {4, 162, 236, 178}}, LabelSize{480, 640, {8, 324, 472, 356}},
                                         LabelSize{480, 800, {8, 324, 472, 356}}, LabelSize{176, 220, {0, 0, 176, 18}}),
                         [](const testing::TestParamInfo<LabelSize>& info) {
                           return "At" + std::to_string(info.param.screenWidth) + "x" +
                                  std::to_string(info.param.screenHeight);
                         });

TEST(FolderPathShortening, CutsFromTheLeftAtABackslash) {
  HDC dc = CreateCompatibleDC(nullptr);
  const WCHAR* path = u"\\My Documents\\Recordings\\2026";
  SIZE whole = {};
  GetTextExtentPoint32W(dc, path, static_cast<int>(wcslen(path)), &whole);
  SIZE tail = {};
  GetTextExtentPoint32W(dc, u"\\Recordings\\2026", 16, &tail);
  WCHAR out[MAX_PATH];
  ShortenFolderPath(dc, path, whole.cx, out, MAX_PATH);
  EXPECT_EQ(S(out), S(path));
  SIZE ellipsis = {};
  GetTextExtentPoint32W(dc, u"...", 3, &ellipsis);
  ShortenFolderPath(dc, path, tail.cx + ellipsis.cx, out, MAX_PATH);
  EXPECT_EQ(S(out), u"...\\Recordings\\2026");
  ShortenFolderPath(dc, path, 1, out, MAX_PATH);
  EXPECT_EQ(S(out), u"...\\2026");
  DeleteDC(dc);
}

// What is shown, "..." included, is never wider than the room it was cut
// for, whenever a tail fits at all.
TEST(FolderPathShortening, ShownTextFitsItsRoom) {
  HDC dc = CreateCompatibleDC(nullptr);
  const WCHAR* path = u"\\My Documents\\Meetings\\Sub folder";
  SIZE last = {};
  GetTextExtentPoint32W(dc, u"...\\Sub folder", 14, &last);
  SIZE whole = {};
  GetTextExtentPoint32W(dc, path, static_cast<int>(wcslen(path)), &whole);
  std::vector<int> overflowing;
  for (int room = last.cx; room < whole.cx; ++room) {
    WCHAR out[MAX_PATH];
    ShortenFolderPath(dc, path, room, out, MAX_PATH);
    SIZE shown = {};
    GetTextExtentPoint32W(dc, out, static_cast<int>(wcslen(out)), &shown);
    if (shown.cx > room)
      overflowing.push_back(room);
  }
  DeleteDC(dc);
  EXPECT_TRUE(overflowing.empty()) << "first room too small for what is shown: " << overflowing.front();
}

}  // namespace
