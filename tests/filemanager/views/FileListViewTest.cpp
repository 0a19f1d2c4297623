// The file list: sort orders by column clicks and messages, item-change
// notices that keep their own records, marks answering the selection
// messages, quick find, renames accepted or refused by the parent, a
// failed append, the column provider and one golden screenshot.

#include "filemanager/items/ShellTestSupport.h"
#include "filemanager/views/ViewTestSupport.h"

#include "filemanager/views/ColumnProvider.h"
#include "filemanager/views/FileListView.h"
#include "filemanager/items/ShellAllocator.h"
#include "foundation/PtrArray.h"
#include "support/ScreenSupport.h"

#include <vocel/testhooks.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using shell_test::ItemPtr;
using shell_test::MakeFile;
using shell_test::MakeFolder;
using view_test::Notice;
using view_test::ViewParent;

// With kEnumParentItem the ".." row comes first in a list, so "\Work" starts at row 0 with ".."
// and its own entries follow from row 1. The "\Find", "\Ren", "\One" and "\Grow" tests leave that
// flag out, and their first real entry is row 0.
constexpr DWORD kListFlags = kEnumFolders | kEnumFiles | kEnumParentItem | 0x3C;

// Each test gets a real list window under a ViewParent. That parent plays two parts: it records
// the notices the view sends up, and it hands the control's own notifications back to the view
// through the forward set in SetUp.
class FileListViewTest : public shell_test::ShellLibraryTest {
 protected:
  // The order matters: the library comes first, then the parent, whose window the view needs to be
  // created in, then the columns, and the forward last, once there is a view to point it at.
  void SetUp() override {
    ShellLibraryTest::SetUp();
    m_parent = new ViewParent;
    ASSERT_EQ(CreateFileListView(&m_view), 0);
    ASSERT_NE(m_view, nullptr);
    const RECT rect{0, 0, 240, 300};
    ASSERT_NE(m_view->Create(WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, &rect, m_parent->Window(), 7), nullptr);
    // The indexes 0, 1 and 2 are what ClickColumn and the click lists of SortCase refer to. The
    // kDisplay values are what the sort messages take and report instead, so the two must not be
    // mixed up.
    m_view->InsertColumn(0, kDisplayTitle, u"Name", LVCFMT_LEFT, 120);
    m_view->InsertColumn(1, kDisplaySize, u"Size", LVCFMT_RIGHT, 60);
    m_view->InsertColumn(2, kDisplayType, u"Type", LVCFMT_LEFT, 60);
    // The lambda takes a copy of the pointer, so it stays usable for as long as the view does.
    // TearDown destroys the view before the parent that holds the lambda.
    FileListView* view = m_view;
    m_parent->SetForward([view](NMHDR* header, LRESULT* result) { return view->HandleNotify(0, header, result); });
  }
  // Undoes SetUp in reverse. The view goes while its parent still exists, since destroying a
  // window can still send notifications there. The null check covers a SetUp that stopped at an
  // assertion before the view was made.
  void TearDown() override {
    if (m_view)
      m_view->Destroy();
    delete m_parent;
    ShellLibraryTest::TearDown();
  }

  // "\Work": folders A and b, files a.txt (10 bytes), M.mp3 (1), z.wav (3).
  void MakeWorkFolder() {
    // By name the files run a.txt, M.mp3, z.wav; by size M.mp3 (1), z.wav (3), a.txt (10), so a
    // wrong sort key shows in the rows. A failed ASSERT here leaves just this helper, and the
    // calling test goes on.
    ASSERT_TRUE(MakeFolder(u"\\Work"));
    ASSERT_TRUE(MakeFolder(u"\\Work\\A"));
    ASSERT_TRUE(MakeFolder(u"\\Work\\b"));
    ASSERT_TRUE(MakeFile(u"\\Work\\a.txt", 10));
    ASSERT_TRUE(MakeFile(u"\\Work\\M.mp3", 1));
    ASSERT_TRUE(MakeFile(u"\\Work\\z.wav", 3));
  }

  // Lists path sorted by title and returns the view's row count, ".." included. The queue is
  // emptied before the notices are cleared, so that late notices from the browse itself do not
  // turn up in what a test checks afterwards.
  int Browse(const char16_t* path, DWORD flags = kListFlags) {
    ItemPtr folder = Item(path);
    int count = m_view->Browse(folder.get(), flags, kDisplayTitle, 0, 0);
    testing_support::PumpUntilIdle();
    m_parent->Clear();
    return count;
  }

  // Reads full names from the records, not the text on screen: a row whose name column shows "a"
  // still reads as "a.txt" here.
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> names;
    for (int i = 0; i < m_view->Count(); ++i)
      names.push_back(shell_test::DisplayName(m_view->GetItem(i), kDisplayName));
    return names;
  }

  // Finds a row by its exact full name, case included, or gives -1. Row numbers go stale with
  // every sort, so look them up again afterwards.
  int Row(const char16_t* name) {
    for (int i = 0; i < m_view->Count(); ++i) {
      if (shell_test::DisplayName(m_view->GetItem(i), kDisplayName) == name)
        return i;
    }
    return -1;
  }

  // Calls the view directly instead of going through the parent window, so the test sees the
  // view's own result. Callers fill in the code and its fields; a notification the view does not
  // handle fails the test.
  LRESULT Notify(NMHDR* header) {
    header->hwndFrom = m_view->Window();
    header->idFrom = 7;
    LRESULT result = 0;
    EXPECT_TRUE(m_view->HandleNotify(7, header, &result));
    return result;
  }

  // Edits a.txt of "\\Work" in place to typed, which is refused as too
  // long: nothing reaches the parent, and the one box says why.
  void ExpectTooLongRefused(std::u16string typed) {
    MakeWorkFolder();
    Browse(u"\\Work");
    // Starts from no boxes, so that the count of one below belongs to this rename.
    device::ClearMessageBoxes();
    NMLVDISPINFOW edit = {};
    // A label edit is begun before it is ended, as the control would do it; FALSE from the first
    // step means that the edit may open.
    edit.hdr.code = LVN_BEGINLABELEDITW;
    edit.item.iItem = Row(u"a.txt");
    EXPECT_EQ(Notify(&edit.hdr), FALSE);
    edit.hdr.code = LVN_ENDLABELEDITW;
    edit.item.pszText = typed.data();
    EXPECT_EQ(Notify(&edit.hdr), FALSE);
    EXPECT_TRUE(m_parent->Of(kFileListRename).empty());
    ASSERT_EQ(device::MessageBoxes().size(), 1u);
    // rfind with position 0 can match at the start alone, so this checks how the text begins and
    // leaves the wording of the reason after it free.
    EXPECT_EQ(device::MessageBoxes()[0].text.rfind(u"Cannot rename file 'a.txt'.", 0), 0u);
  }

  // Plays a click on a header: no row is involved, hence -1, and the column index travels in
  // iSubItem.
  void ClickColumn(int column) {
    NMLISTVIEW click = {};
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    Notify(&click.hdr);
  }

  // Bits outside mask keep their value, so a state of 0 with LVIS_SELECTED as mask deselects. An
  // index of -1 means every row. The message goes to the window, which lets the view answer it
  // itself in mark mode.
  void SetState(int index, UINT state, UINT mask) {
    LVITEMW change = {};
    change.state = state;
    change.stateMask = mask;
    SendMessageW(m_view->Window(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  }

  // Starting from -1 includes row 0 in the search; the answer is -1 when no row has the focus.
  int Focused() {
    return static_cast<int>(SendMessageW(m_view->Window(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  }

  ViewParent* m_parent = nullptr;
  FileListView* m_view = nullptr;
};

// ---- Sorting ----

struct SortCase {
  // Becomes part of the test's name, so it must be unique within its list and hold nothing but
  // letters, digits and underscores.
  const char* name;
  std::vector<int> clicks;  // columns: 0 name, 1 size, 2 type
  std::vector<std::u16string> rows;
};

// GoogleTest finds this overload by the argument's type and prints the case by name; otherwise it
// would dump the raw bytes of the struct. The other PrintTo overloads serve the same end.
void PrintTo(const SortCase& row, std::ostream* out) {
  *out << row.name;
}

class FileListSortTest : public FileListViewTest, public testing::WithParamInterface<SortCase> {};

// Clicks are applied one after the other to a list that Browse has already sorted by title. So a
// first click on column 0 is a second use of the same key and descends, while a first click on any
// other column ascends.
TEST_P(FileListSortTest, OrdersRowsWithParentAndFoldersFirst) {
  MakeWorkFolder();
  // Six rows: "..", two folders and three files.
  ASSERT_EQ(Browse(u"\\Work"), 6);
  for (int column : GetParam().clicks)
    ClickColumn(column);
  EXPECT_EQ(Rows(), GetParam().rows);
}

// The direction turns folders and files round within their own groups, but ".." stays on top and
// folders stay before files. Clicks {1, 1, 0} go through size ascending and size descending to
// name ascending: a new column does not inherit the direction of the last one.
INSTANTIATE_TEST_SUITE_P(
    Clicks, FileListSortTest,
    testing::Values(
        SortCase{"NameAscending", {}, {u"..", u"A", u"b", u"a.txt", u"M.mp3", u"z.wav"}},
        SortCase{"NameClickedAgainDescends", {0}, {u"..", u"b", u"A", u"z.wav", u"M.mp3", u"a.txt"}},
        SortCase{"SizeAscending", {1}, {u"..", u"A", u"b", u"M.mp3", u"z.wav", u"a.txt"}},
        SortCase{"SizeTwiceDescends", {1, 1}, {u"..", u"b", u"A", u"a.txt", u"z.wav", u"M.mp3"}},
        SortCase{"OtherColumnAscendsAgain", {1, 1, 0}, {u"..", u"A", u"b", u"a.txt", u"M.mp3", u"z.wav"}},
        SortCase{"TypeAscending", {2}, {u"..", u"A", u"b", u"M.mp3", u"a.txt", u"z.wav"}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST_F(FileListViewTest, RowsAboutToBeDrawnGetTheTypesOfTheirOwnFiles) {
  // Files without extension, programs and folders are typed by their path.
  MakeWorkFolder();
  ASSERT_TRUE(MakeFile(u"\\Work\\noext"));
  ASSERT_TRUE(MakeFile(u"\\Work\\tool.exe"));
  Browse(u"\\Work");
  // Carries out any painting still due, so that the visible rows have been drawn before their
  // records are looked at.
  UpdateWindow(m_view->Window());
  for (const char16_t* name : {u"A", u"a.txt", u"noext", u"tool.exe", u"z.wav"}) {
    ShellItem* row = m_view->GetItem(Row(name));
    ASSERT_NE(row, nullptr) << name;
    // Needed beside the comparison below: if neither record had been resolved, the two icons would
    // be equal and prove nothing.
    EXPECT_NE(row->icon, kIconUnresolved) << name;
    // A second record of the same file, resolved on its own, gives the expected icon and type
    // name. The test therefore holds no fixed values, and a row that was given another file's type
    // stands out.
    ItemPtr alone = Item((u"\\Work\\" + std::u16string(name)).c_str());
    alone->folder->ResolveTypeInfo(alone.get(), alone.get());
    EXPECT_EQ(row->icon, alone->icon) << name;
    EXPECT_EQ(std::u16string(row->typeName), std::u16string(alone->typeName)) << name;
  }
}

// The name column shows titles; files that would read the same show their
// extensions, so that only the icon's colour does not tell them apart.
TEST_F(FileListViewTest, FilesThatReadTheSameShowTheirExtensions) {
  ASSERT_TRUE(MakeFolder(u"\\Work"));
  ASSERT_TRUE(MakeFolder(u"\\Work\\Recording"));
  for (const char16_t* name : {u"\\Work\\Recording.mp3", u"\\Work\\Recording.ogg", u"\\Work\\Recording 2.mp3",
                               u"\\Work\\Memo.wav", u"\\Work\\memo.mp3", u"\\Work\\Note.txt"})
    ASSERT_TRUE(MakeFile(name));
  Browse(u"\\Work");
  std::vector<std::u16string> shown;
  for (int row = 0; row < m_view->Count(); ++row) {
    // Asks for each row's text as the control does when it draws. The test reads its own buffer,
    // so the view has to copy the text into it; pointing pszText elsewhere would leave this empty.
    WCHAR text[MAX_PATH] = {};
    NMLVDISPINFOW info = {};
    info.hdr.code = LVN_GETDISPINFOW;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.pszText = text;
    info.item.cchTextMax = MAX_PATH;
    Notify(&info.hdr);
    shown.push_back(text);
  }
  // "memo" and "Memo" clash although their case differs, and so do the two Recording files, so all
  // four show extensions. "Recording 2" and "Note" are unique and stay bare, and the folder
  // "Recording" has no extension to show.
  const std::vector<std::u16string> expected = {u"..", u"Recording", u"memo.mp3", u"Memo.wav", u"Note",
                                                u"Recording 2", u"Recording.mp3", u"Recording.ogg"};
  EXPECT_EQ(shown, expected);
}

TEST_F(FileListViewTest, SortMessagesKeepTheFocusedItemAndReportTheKind) {
  MakeWorkFolder();
  Browse(u"\\Work");
  HWND list = m_view->Window();
  // The answer is the display kind, not the index of the column.
  EXPECT_EQ(SendMessageW(list, kFileListGetSortKind, 0, 0), static_cast<LRESULT>(kDisplayTitle));
  SetState(Row(u"z.wav"), LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  // Kept as a pointer because the row number changes with each sort. The checks below also show
  // that a sort moves the records rather than making new ones.
  ShellItem* focused = m_view->GetItem(Row(u"z.wav"));

  SendMessageW(list, kFileListSort, kDisplaySize, 0);  // forced: ascending
  EXPECT_EQ(SendMessageW(list, kFileListGetSortKind, 0, 0), static_cast<LRESULT>(kDisplaySize));
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"..", u"A", u"b", u"M.mp3", u"z.wav", u"a.txt"}));
  EXPECT_EQ(m_view->GetItem(Focused()), focused);
  SendMessageW(list, kFileListSort, kDisplaySize, 1);  // toggled: descending
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"..", u"b", u"A", u"a.txt", u"z.wav", u"M.mp3"}));
  EXPECT_EQ(m_view->GetItem(Focused()), focused);
  // The list is sorted by size descending at this point. With lParam 0 the same kind goes back to
  // ascending, whereas 1 would have turned the direction round.
  SendMessageW(list, kFileListSort, kDisplaySize, 0);  // not toggled: ascending again
  EXPECT_EQ(Rows()[3], u"M.mp3");
  // Out of range on either side gives null, which is also what a failed Row lookup of -1 leads to.
  EXPECT_EQ(m_view->GetItem(-1), nullptr);
  EXPECT_EQ(m_view->GetItem(m_view->Count()), nullptr);
}

// ---- Notifications ----

TEST_F(FileListViewTest, EveryItemChangeReachesTheParentWithItsOwnItem) {
  MakeWorkFolder();
  Browse(u"\\Work");
  SetState(1, LVIS_SELECTED, LVIS_SELECTED);
  SetState(4, LVIS_SELECTED, LVIS_SELECTED);
  // Losing the selection is a change as well, which makes three notices for two rows.
  SetState(1, 0, LVIS_SELECTED);
  // All three changes are made before the queue is emptied. Notices that shared one record would
  // then all show the last change, rows 1, 1, 1 instead of 1, 4, 1.
  testing_support::PumpUntilIdle();
  std::vector<Notice> changes = m_parent->Of(kFileListItemChanged);
  ASSERT_EQ(changes.size(), 3u);
  const int rows[] = {1, 4, 1};
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].item, rows[i]) << i;
    // The param is the record of the row that changed, so the parent can use it without asking the
    // list again.
    EXPECT_EQ(changes[i].param, reinterpret_cast<LPARAM>(m_view->GetItem(rows[i]))) << i;
  }
}

TEST_F(FileListViewTest, FocusActivationAndQuickFindAreTold) {
  MakeWorkFolder();
  Browse(u"\\Work");
  HWND list = m_view->Window();
  // The list gains the focus and loses it to the parent at once, which gives the first two notices
  // expected below.
  SetFocus(list);
  SetFocus(m_parent->Window());
  NMITEMACTIVATE activation = {};
  activation.hdr.code = LVN_ITEMACTIVATE;
  activation.iItem = 2;
  Notify(&activation.hdr);
  // The focus is already with the parent here, so opening the edit takes nothing from the list and
  // adds no second kFileListLostFocus.
  SendMessageW(list, kFileListQuickFind, 1, 0);
  SendMessageW(list, kFileListQuickFind, 0, 0);
  const std::vector<UINT> told = {kFileListGotFocus, kFileListLostFocus, kFileListActivate, kFileListQuickFindShown};
  std::vector<UINT> codes;
  // Other notices, such as item changes from moving the focus, may come in between; just the codes
  // in told are compared, in their order.
  for (const Notice& notice : m_parent->Notices()) {
    if (std::find(told.begin(), told.end(), notice.code) != told.end())
      codes.push_back(notice.code);
  }
  // Closing the edit that held the focus gives it back to the list.
  EXPECT_EQ(codes, (std::vector<UINT>{kFileListGotFocus, kFileListLostFocus, kFileListActivate,
                                      kFileListQuickFindShown, kFileListGotFocus, kFileListQuickFindShown}));
  std::vector<Notice> shown = m_parent->Of(kFileListQuickFindShown);
  // One code serves both events: a param other than 0 means the edit has opened, 0 that it has
  // closed.
  EXPECT_NE(shown[0].param, 0);
  EXPECT_EQ(shown[1].param, 0);
  EXPECT_EQ(m_parent->Of(kFileListActivate)[0].param, reinterpret_cast<LPARAM>(m_view->GetItem(2)));
}

// ---- Marks ----

TEST_F(FileListViewTest, MarksAnswerTheSelectionMessages) {
  MakeWorkFolder();
  Browse(u"\\Work");
  HWND list = m_view->Window();
  // The focus is set first because switching mark mode on marks the focused row.
  SetState(2, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_TRUE(SendMessageW(list, kFileListMarkMode, 1, 0));
  EXPECT_TRUE(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & kFileListMarks);
  EXPECT_TRUE(m_view->IsMarked(2));  // the focused item
  SetState(4, LVIS_SELECTED, LVIS_SELECTED);
  SetState(5, LVIS_SELECTED, LVIS_SELECTED);
  SetState(99, LVIS_SELECTED, LVIS_SELECTED);  // past the end: nothing
  // Rows 0 and 3 were never marked, so clearing them must leave the count alone.
  SetState(0, 0, LVIS_SELECTED);
  SetState(3, 0, LVIS_SELECTED);
  // The control's own selection differs: only the marks count.
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 3);
  // From here on the plain list view messages are answered from the marks, so code that asks for
  // the selection works unchanged in mark mode.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 4, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 3, LVIS_SELECTED), 0);
  std::vector<int> forwards;
  // Each answer is the start of the next search, which excludes the start itself. From -1 the walk
  // gives 2, 4 and 5, and then -1 ends it.
  for (int at = -1; (at = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, at, LVNI_SELECTED))) != -1;)
    forwards.push_back(at);
  EXPECT_EQ(forwards, (std::vector<int>{2, 4, 5}));
  // LVNI_ABOVE searches backwards: from row 4 it passes the unmarked row 3 and stops at 2; from
  // row 2 nothing marked is left.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, 4, LVNI_SELECTED | LVNI_ABOVE), 2);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, 2, LVNI_SELECTED | LVNI_ABOVE), -1);

  // Return toggles the focused item's mark; a sort keeps the marks.
  SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(m_view->IsMarked(2));
  // Row 4 is M.mp3 while sorted by name. Sorted by size it moves to row 3, so the mark has to be
  // looked up by the item and not by the old number.
  ShellItem* marked = m_view->GetItem(4);
  ClickColumn(1);
  EXPECT_TRUE(m_view->IsMarked(Row(shell_test::DisplayName(marked, kDisplayName).c_str())));

  // Every item at once, then off again clears them all.
  SetState(-1, LVIS_SELECTED, LVIS_SELECTED);
  // The ".." row counts too when every row is marked through the message, although a tap cannot
  // mark it.
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 6);
  SendMessageW(list, kFileListMarkMode, 2, 0);
  for (int i = 0; i < m_view->Count(); ++i)
    EXPECT_FALSE(m_view->IsMarked(i)) << i;

  // Space asks for mark mode through the queue; browsing ends it.
  SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
  // The key posts its request, so the style bit can be relied on only after the queue has been
  // emptied.
  testing_support::PumpUntilIdle();
  EXPECT_TRUE(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & kFileListMarks);
  Browse(u"\\Work");
  EXPECT_FALSE(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & kFileListMarks);
}

// A stylus tap in mark mode: on a row's check box it toggles that row's
// mark (and the parent hears of the change); elsewhere it leaves the marks.
struct TapCase {
  const char* name;
  int row;
  // Chooses the left edge to tap near: that of the whole row, where the check box is, or that of
  // the label.
  bool onBox;
  std::vector<int> marked;  // rows marked afterwards; row 2 was marked before
};

void PrintTo(const TapCase& row, std::ostream* out) {
  *out << row.name;
}

class FileListTapTest : public FileListViewTest, public testing::WithParamInterface<TapCase> {};

TEST_P(FileListTapTest, CheckBoxTapsToggleTheMark) {
  MakeWorkFolder();
  Browse(u"\\Work");
  HWND list = m_view->Window();
  // Switching the mode on with the focus on row 2 gives each case the same start, with row 2 as
  // the one marked row.
  SetState(2, LVIS_FOCUSED, LVIS_FOCUSED);
  ASSERT_TRUE(SendMessageW(list, kFileListMarkMode, 1, 0));
  // Notices from setting up the mark must be delivered and dropped first; otherwise they could
  // pass for the effect of the tap.
  testing_support::PumpUntilIdle();
  m_parent->Clear();
  RECT row = {};
  // LVM_GETITEMRECT reads from left which rectangle is wanted and then overwrites the whole struct
  // with it, so the code must be set before the call.
  row.left = GetParam().onBox ? LVIR_BOUNDS : LVIR_LABEL;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, GetParam().row, reinterpret_cast<LPARAM>(&row)));
  // Four pixels in from the edge and halfway down the row, which keeps clear of the borders to its
  // neighbours.
  const LPARAM point = MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(list, WM_LBUTTONUP, 0, point);
  testing_support::PumpUntilIdle();
  std::vector<int> marked;
  for (int i = 0; i < m_view->Count(); ++i) {
    if (m_view->IsMarked(i))
      marked.push_back(i);
  }
  EXPECT_EQ(marked, GetParam().marked);
  // Where the marks stay at {2} nothing is asked of the notices. Otherwise the tapped row must be
  // among them, with room for further changes such as the focus moving.
  if (GetParam().marked != std::vector<int>{2}) {
    std::vector<Notice> changes = m_parent->Of(kFileListItemChanged);
    const int tapped = GetParam().row;
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [tapped](const Notice& change) {
      return change.item == tapped;
    })) << "the parent hears of a changed mark";
  }
}

// A tap on a box works both ways: row 3 joins row 2, and row 2 loses its mark. The ".." row is
// tapped at the same spot as the others, yet changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Taps, FileListTapTest,
    testing::Values(TapCase{"BoxOfUnmarkedRow", 3, true, {2, 3}}, TapCase{"BoxOfMarkedRow", 2, true, {}},
                    TapCase{"LabelOfUnmarkedRow", 4, false, {2}}, TapCase{"LabelOfMarkedRow", 2, false, {2}},
                    TapCase{"ParentRowHasNoBox", 0, true, {2}}),
    [](const testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

TEST_F(FileListViewTest, SingleSelectionListsRefuseMarkMode) {
  MakeWorkFolder();
  // The style is added to a window that already exists, as the fixture creates its list without
  // it. The message answers 0 when it refuses.
  SetWindowLongW(m_view->Window(), GWL_STYLE, GetWindowLongW(m_view->Window(), GWL_STYLE) | LVS_SINGLESEL);
  Browse(u"\\Work");
  EXPECT_FALSE(SendMessageW(m_view->Window(), kFileListMarkMode, 1, 0));
}

// ---- Quick find ----

struct QuickFindCase {
  const char* name;
  const char16_t* typed;
  // Differs from typed when letters were taken back because no row began with them.
  const char16_t* shown;  // the edit's text afterwards
  const char16_t* found;  // the focused row
  bool beeps;
};

void PrintTo(const QuickFindCase& row, std::ostream* out) {
  *out << row.name;
}

class FileListQuickFindTest : public FileListViewTest, public testing::WithParamInterface<QuickFindCase> {};

TEST_P(FileListQuickFindTest, FocusesTheFirstRowStartingWithTheText) {
  ASSERT_TRUE(MakeFolder(u"\\Find"));
  // Sorted by title these run abc, abd, Xa, xyz. Typing "XY" first fits Xa, and the second letter
  // has to move the focus on to xyz.
  for (const char16_t* name : {u"\\Find\\abc", u"\\Find\\abd", u"\\Find\\xyz", u"\\Find\\Xa"})
    ASSERT_TRUE(MakeFile(name));
  Browse(u"\\Find", kEnumFolders | kEnumFiles | 0x3C);
  HWND list = m_view->Window();
  SetFocus(list);
  // The key opens the edit and gives it the focus, which is how the test gets hold of its window.
  SendMessageW(list, WM_KEYDOWN, 'Q', 0);
  HWND edit = GetFocus();
  ASSERT_NE(edit, list);
  // The counter is not reset, so the check below compares it with this reading.
  const unsigned beeps = device::BeepCount();
  for (const char16_t* c = GetParam().typed; *c; ++c)
    SendMessageW(edit, WM_CHAR, *c, 0);
  testing_support::PumpUntilIdle();
  WCHAR shown[64] = {};
  GetWindowTextW(edit, shown, 64);
  EXPECT_EQ(std::u16string(shown), GetParam().shown);
  EXPECT_EQ(shell_test::DisplayName(m_view->GetItem(Focused()), kDisplayName), GetParam().found);
  EXPECT_EQ(device::BeepCount() != beeps, GetParam().beeps);
  EXPECT_EQ(GetFocus(), edit);
  // The same key pressed in the edit closes it again; the window may live until the queue has been
  // emptied.
  SendMessageW(edit, WM_KEYDOWN, 'Q', 0);
  testing_support::PumpUntilIdle();
  EXPECT_FALSE(IsWindow(edit));
}

// In "abx" the first two letters settle on abc. With the x no row fits, so there is a beep, the
// text falls back to "ab" and the focus stays on abc.
INSTANTIATE_TEST_SUITE_P(
    Texts, FileListQuickFindTest,
    testing::Values(QuickFindCase{"Prefix", u"ab", u"ab", u"abc", false},
                    QuickFindCase{"WholeName", u"abd", u"abd", u"abd", false},
                    QuickFindCase{"WithoutRegardToCase", u"XY", u"XY", u"xyz", false},
                    QuickFindCase{"ShortenedUntilFound", u"abx", u"ab", u"abc", true}),
    [](const testing::TestParamInfo<QuickFindCase>& info) { return std::string(info.param.name); });

TEST_F(FileListViewTest, QuickFindStepsThroughMatchesAndNeedsTwoRows) {
  ASSERT_TRUE(MakeFolder(u"\\Find"));
  for (const char16_t* name : {u"\\Find\\abc", u"\\Find\\abd", u"\\Find\\xyz"})
    ASSERT_TRUE(MakeFile(name));
  Browse(u"\\Find", kEnumFolders | kEnumFiles | 0x3C);
  HWND list = m_view->Window();
  SendMessageW(list, kFileListQuickFind, 1, 0);
  HWND edit = GetFocus();
  // "a" fits rows 0 and 1 but not xyz in row 2, so the arrow keys go back and forth between the
  // first two and wrap at either end without touching row 2.
  SendMessageW(edit, WM_CHAR, u'a', 0);
  EXPECT_EQ(Focused(), 0);
  SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Focused(), 1);
  SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);  // wraps to the first
  EXPECT_EQ(Focused(), 0);
  SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Focused(), 1);
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  // Return hands the focus back at once, while the edit itself goes away later through the queue;
  // hence the pump before the window is checked.
  EXPECT_EQ(GetFocus(), list);
  testing_support::PumpUntilIdle();  // losing the focus closes the edit
  EXPECT_FALSE(IsWindow(edit));

  ASSERT_TRUE(MakeFolder(u"\\One"));
  ASSERT_TRUE(MakeFile(u"\\One\\only"));
  Browse(u"\\One", kEnumFolders | kEnumFiles | 0x3C);
  // With a single row there is nothing to search: the message answers 0, no edit opens and the
  // parent is told nothing.
  EXPECT_FALSE(SendMessageW(list, kFileListQuickFind, 1, 0));
  EXPECT_TRUE(m_parent->Of(kFileListQuickFindShown).empty());
}

// ---- Renames ----

struct RenameCase {
  const char* name;
  const char16_t* row;
  // Decides what the user edits: with kDisplayTitle a file's name without its extension, with
  // kDisplayName the whole name.
  DWORD nameColumnKind;
  const char16_t* typed;
  // What the parent replies when asked: 0 refuses the new name, anything else accepts it.
  LRESULT answer;
  const char16_t* told;  // the name the parent is asked about
  std::vector<std::u16string> rows;
};

void PrintTo(const RenameCase& row, std::ostream* out) {
  *out << row.name;
}

class FileListRenameTest : public FileListViewTest, public testing::WithParamInterface<RenameCase> {};

TEST_P(FileListRenameTest, RenamesTheRecordOnlyWhenTheParentAccepts) {
  ASSERT_TRUE(MakeFolder(u"\\Ren"));
  ASSERT_TRUE(MakeFolder(u"\\Ren\\x.y"));
  ASSERT_TRUE(MakeFile(u"\\Ren\\a.txt"));
  ASSERT_TRUE(MakeFile(u"\\Ren\\b.txt"));
  // For the full name a new column is put in at index 0, ahead of the title column from SetUp, so
  // that label edits apply to it.
  if (GetParam().nameColumnKind != kDisplayTitle)
    m_view->InsertColumn(0, GetParam().nameColumnKind, u"Name", LVCFMT_LEFT, 100);
  Browse(u"\\Ren", kEnumFolders | kEnumFiles | 0x3C);
  const int row = Row(GetParam().row);
  ASSERT_GE(row, 0);
  NMLVDISPINFOW edit = {};
  edit.hdr.code = LVN_BEGINLABELEDITW;
  edit.item.iItem = row;
  EXPECT_EQ(Notify(&edit.hdr), FALSE);  // allowed
  m_parent->AnswerRename(GetParam().answer);
  // A copy that can be written to, because pszText is not const; it has to outlive the
  // notification below.
  std::u16string typed = GetParam().typed;
  edit.hdr.code = LVN_ENDLABELEDITW;
  edit.item.pszText = typed.data();
  // Compared as yes or no, since the view need not pass on the parent's exact value.
  EXPECT_EQ(Notify(&edit.hdr) != 0, GetParam().answer != 0);
  std::vector<Notice> asked = m_parent->Of(kFileListRename);
  // The parent is asked exactly once in every case, even for names like "" and "..", which the
  // view leaves for it to refuse.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, GetParam().told);
  // An accepted name changes the record where it stands, without a new sort: new.txt keeps its
  // place before b.txt.
  EXPECT_EQ(Rows(), GetParam().rows);
}

// Title "B" for a.txt becomes "B.txt", which is the same name as b.txt apart from case, so the old
// b.txt row is dropped and two rows remain. A dot in a folder's name starts no extension, so "p.q"
// is passed on as typed.
INSTANTIATE_TEST_SUITE_P(
    Answers, FileListRenameTest,
    testing::Values(
        RenameCase{"TitleGetsItsExtensionBack", u"a.txt", kDisplayTitle, u"new", 1, u"new.txt",
                   {u"x.y", u"new.txt", u"b.txt"}},
        RenameCase{"RefusedLeavesTheList", u"a.txt", kDisplayTitle, u"new", 0, u"new.txt",
                   {u"x.y", u"a.txt", u"b.txt"}},
        RenameCase{"FolderTitleKeepsItsDots", u"x.y", kDisplayTitle, u"p.q", 1, u"p.q",
                   {u"p.q", u"a.txt", u"b.txt"}},
        RenameCase{"FullNameColumnAsTyped", u"a.txt", kDisplayName, u"c.wav", 1, u"c.wav",
                   {u"x.y", u"c.wav", u"b.txt"}},
        RenameCase{"ReplacedRowLeaves", u"a.txt", kDisplayTitle, u"B", 1, u"B.txt", {u"x.y", u"B.txt"}},
        // Left as typed, to be refused as names: ".txt" would hide the file.
        RenameCase{"EmptyTitleGetsNoExtension", u"a.txt", kDisplayTitle, u"", 0, u"", {u"x.y", u"a.txt", u"b.txt"}},
        RenameCase{"DotsTitleGetsNoExtension", u"a.txt", kDisplayTitle, u"..", 0, u"..",
                   {u"x.y", u"a.txt", u"b.txt"}}),
    [](const testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// A name longer than a path holds is refused with a word, not silently.
TEST_F(FileListViewTest, ANameTooLongIsRefusedWithAMessage) {
  // MAX_PATH is 260, so 300 characters are too many even before an extension is added.
  ExpectTooLongRefused(std::u16string(300, u'n'));
}

// A title the edit takes whole can still be too long once its extension
// comes back: refused with the same word.
TEST_F(FileListViewTest, ATitleTooLongWithItsExtensionIsRefusedWithAMessage) {
  // 256 characters and ".txt" make 260, which leaves no room in MAX_PATH for the terminating null.
  ExpectTooLongRefused(std::u16string(MAX_PATH - 4, u'n'));  // with ".txt" a character too many
}

TEST_F(FileListViewTest, ParentItemCannotBeRenamedAndCancelAsksNothing) {
  MakeWorkFolder();
  Browse(u"\\Work");
  NMLVDISPINFOW edit = {};
  edit.hdr.code = LVN_BEGINLABELEDITW;
  edit.item.iItem = Row(u"..");
  // TRUE in answer to LVN_BEGINLABELEDITW stops the control from opening its edit.
  EXPECT_EQ(Notify(&edit.hdr), TRUE);  // refused
  edit.item.iItem = Row(u"a.txt");
  EXPECT_EQ(Notify(&edit.hdr), FALSE);
  // pszText is still null from the initialisation, and that is how the control reports a cancelled
  // edit. An empty string would be a typed name instead, and the parent would be asked.
  edit.hdr.code = LVN_ENDLABELEDITW;  // cancelled: no text
  EXPECT_EQ(Notify(&edit.hdr), FALSE);
  EXPECT_TRUE(m_parent->Of(kFileListRename).empty());
}

// ---- Items ----

void* FailingRealloc(void*, size_t) {
  // Like a realloc that runs out of memory, this returns null and leaves the old block alone, so
  // the rows in it must stay valid.
  return nullptr;
}

TEST_F(FileListViewTest, FailedAppendKeepsTheRowsAlreadyListed) {
  ASSERT_TRUE(MakeFolder(u"\\Grow"));
  // The names run fAa to fZa for the first 26 files and fAb to fXb for the other 24, so no two are
  // alike even without regard to case.
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(MakeFile((u"\\Grow\\f" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                          std::u16string(1, static_cast<char16_t>(u'a' + i / 26)))
                             .c_str()));
  ASSERT_EQ(Browse(u"\\Grow", kEnumFolders | kEnumFiles | 0x3C), 50);  // exactly one grow step
  // release() below gives the record away with the message, and the test does not free it
  // afterwards, whether or not the append succeeds.
  ItemPtr extra = Item(u"\\Grow\\fAa");
  SetArrayReallocForTesting(FailingRealloc);
  LRESULT count = SendMessageW(m_view->Window(), kFileListAppend, 0, reinterpret_cast<LPARAM>(extra.release()));
  // The normal function is put back before anything is checked, so that neither the checks nor
  // later tests run with failing allocations.
  SetArrayReallocForTesting(nullptr);
  EXPECT_EQ(count, 50);
  EXPECT_EQ(m_view->Count(), 50);
  // The view's array and the control must agree: a row inserted in the control without a record
  // behind it would show up here as 51.
  EXPECT_EQ(SendMessageW(m_view->Window(), LVM_GETITEMCOUNT, 0, 0), 50);
  EXPECT_EQ(Rows().front(), u"fAa");
}

TEST_F(FileListViewTest, ControlFindsRowsByNameOrItem) {
  MakeWorkFolder();
  Browse(u"\\Work");
  LVFINDINFOW find = {};
  find.flags = LVFI_STRING;
  // Matches z.wav without regard to case, and by its full name, although the name column shows
  // titles.
  find.psz = u"Z.WAV";
  EXPECT_EQ(SendMessageW(m_view->Window(), LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)),
            Row(u"z.wav"));
  find.flags = LVFI_PARAM;
  // An item's lParam is its record, so a row can also be found by the pointer alone.
  find.lParam = reinterpret_cast<LPARAM>(m_view->GetItem(3));
  EXPECT_EQ(SendMessageW(m_view->Window(), LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 3);
  find.flags = LVFI_STRING;
  find.psz = u"missing";
  EXPECT_EQ(SendMessageW(m_view->Window(), LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), -1);
  // Emptying the list without freeing hands the items to a new holder.
  std::vector<ShellItem*> taken;
  // The pointers must be collected before the list is emptied, because afterwards the view no
  // longer gives access to them.
  for (int i = 0; i < m_view->Count(); ++i)
    taken.push_back(m_view->GetItem(i));
  // The control itself has no use for wParam here; to the view, 1 means that the records are kept.
  // They then belong to the test, which frees each of them once.
  SendMessageW(m_view->Window(), LVM_DELETEALLITEMS, 1, 0);
  EXPECT_EQ(m_view->Count(), 0);
  for (ShellItem* item : taken)
    FreeShellItem(item);
}

TEST_F(FileListViewTest, MissingFolderGivesAnEmptyList) {
  MakeWorkFolder();
  Browse(u"\\Work");
  ShellItem* gone = MakeShellItem(u"\\Gone", nullptr, nullptr, TRUE, FALSE);
  ASSERT_NE(gone, nullptr);
  // Browsing replaces the old rows even when the folder cannot be read: the six rows of "\Work"
  // must be gone from the control too. The view does not take over the folder item, so the test
  // frees it.
  EXPECT_EQ(m_view->Browse(gone, kEnumFolders | kEnumFiles, kDisplayTitle, 0, 0), 0);
  EXPECT_EQ(SendMessageW(m_view->Window(), LVM_GETITEMCOUNT, 0, 0), 0);
  FreeShellItem(gone);
}

// ---- Column provider ----

struct ColumnCase {
  int column;
  const char16_t* title;
  int format;
  // Holds for a 240 by 320 screen, the one size this test runs on.
  int widthAt240;
  // The display kind that the provider returns in iOrder. It is not the column's position: column
  // 0 has kind 2.
  int kind;
  const char16_t* shortSort;
  const char16_t* longSort;
};

void PrintTo(const ColumnCase& row, std::ostream* out) {
  *out << "column " << row.column;
}

class ColumnProviderTest : public shell_test::ShellLibraryTest, public testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnProviderTest, DescribesEachColumn) {
  // The expected widths fit this screen size alone; on other screens the test ends here and counts
  // as passed.
  if (!testing_support::RunsOnScreen(240, 320))
    return;
  ItemPtr root = Item(u"\\");
  void* object = nullptr;
  ShellItem* items[] = {root.get()};
  ASSERT_EQ(root->folder->GetUiObjectOf(nullptr, 1, items, MakeUiObjectId(kUiColumnProvider), nullptr, &object), 0);
  ColumnProvider* provider = static_cast<ColumnProvider*>(object);
  WCHAR title[8] = {};
  LVCOLUMNW column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_ORDER;
  column.pszText = title;
  // Room for seven characters and the terminating null; the longest title, "Attr.", needs six in
  // all.
  column.cchTextMax = 8;
  ASSERT_EQ(provider->GetColumnInfo(GetParam().column, &column), 0);
  EXPECT_EQ(std::u16string(title), GetParam().title);
  EXPECT_EQ(column.fmt, GetParam().format);
  EXPECT_EQ(column.cx, GetParam().widthAt240);
  EXPECT_EQ(column.iOrder, GetParam().kind);
  WCHAR sort[kSortTextChars];
  // TRUE asks for the short text, such as "by Name", FALSE for the long one, "Sort by Name".
  ASSERT_EQ(provider->GetSortText(GetParam().column, sort, TRUE), 0);
  EXPECT_EQ(std::u16string(sort), GetParam().shortSort);
  ASSERT_EQ(provider->GetSortText(GetParam().column, sort, FALSE), 0);
  EXPECT_EQ(std::u16string(sort), GetParam().longSort);
  // Valid columns are 0 to 4; the first index past either end is refused with -1.
  EXPECT_EQ(provider->GetColumnInfo(5, &column), -1);
  EXPECT_EQ(provider->GetSortText(-1, sort, TRUE), -1);
  // The caller holds the one reference to the provider, so letting it go must bring the count to
  // 0.
  EXPECT_EQ(provider->Release(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnProviderTest,
    testing::Values(ColumnCase{0, u"Name", LVCFMT_LEFT, 152, 2, u"by Name", u"Sort by Name"},
                    ColumnCase{1, u"Size", LVCFMT_RIGHT, 80, 3, u"by Size", u"Sort by Size"},
                    ColumnCase{2, u"Time", LVCFMT_RIGHT, 106, 8, u"by Time", u"Sort by Time"},
                    ColumnCase{3, u"Attr.", LVCFMT_RIGHT, 57, 5, u"by Attributes", u"Sort by Attributes"},
                    ColumnCase{4, u"Type", LVCFMT_LEFT, 136, 6, u"by Type", u"Sort by Type"}),
    [](const testing::TestParamInfo<ColumnCase>& info) { return "Column" + std::to_string(info.param.column); });

// ---- Drawing ----

TEST_F(FileListViewTest, StripedColouredRowsOnScreen) {
  if (!testing_support::RunsOnScreen(240, 320))
    return;
  MakeWorkFolder();
  HWND list = m_view->Window();
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kFileListStripes | kFileListFullRow);
  // The struct ends in an array of entries, so room for the one entry used here is added to its
  // size. The block comes from the shell allocator and is handed over with kFileListSetColors; the
  // test does not free it.
  auto* colors = static_cast<FileListColors*>(ShellAllocator::Instance()->Alloc(sizeof(FileListColors) +
                                                                              sizeof(FileListColorEntry)));
  ASSERT_NE(colors, nullptr);
  // Clears what is not set below, so that no leftover memory can affect the colours on the
  // screenshot.
  std::memset(colors, 0, sizeof(FileListColors) + sizeof(FileListColorEntry));
  colors->plainFile = RGB(0, 0, 0);
  colors->folder = RGB(0, 0, 160);
  colors->zipArchive = RGB(160, 0, 0);
  // The extension is stored without its dot; sizeof takes the terminating null along.
  std::memcpy(colors->entries[0].extension, u"wav", sizeof(u"wav"));
  colors->entries[0].color = RGB(0, 128, 0);
  SendMessageW(list, kFileListSetColors, 0, reinterpret_cast<LPARAM>(colors));
  SendMessageW(list, kFileListSetStripe, RGB(224, 232, 255), 0);
  Browse(u"\\Work");
  // Row 3 is a.txt, so the picture covers a selected and focused row as well as plain ones.
  SetState(3, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  SetFocus(list);
  // All painting must be finished before the screen is compared.
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("filelist-striped", 0xde339e304f1153e8ull);
}

}  // namespace
