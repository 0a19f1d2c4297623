// The bookmark text dialog and the bookmark manager driven through their
// messages, and the main window's bookmark commands against the fake
// player: what is stored, shown and played after each run.

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "support/DialogDriver.h"
#include "app/transport/TransportFakes.h"
#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkCommands.h"
#include "app/bookmarks/BookmarkManagerDialog.h"
#include "app/bookmarks/BookmarkStore.h"
#include "app/bookmarks/BookmarkTextDialog.h"
#include "app/bookmarks/BookmarkView.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "app/transport/TransportController.h"
#include "resources/resource.h"

namespace {

using dialog_test::AnswerBoxes;
using dialog_test::AskedBoxes;
using dialog_test::Command;
using dialog_test::TypeInto;
using dialog_test::Utf8;
using dialog_test::WhenDialogRuns;

// The tests that load this key set BMAsk, and where it matters BMShow, themselves, so they don't
// depend on what an earlier test stored.
const WCHAR kSettingsKey[] = u"\\Software\\Tarvo\\BookmarkTest";

// --- Text dialog ---------------------------------------------------------------------------

struct TextCase {
  const char* name;
  BOOL askMode;
  // Null opens the dialog without a text.
  const char16_t* initial;
  std::u16string typed;  // replaces the whole text when not empty
  // Sends the "ask next time" command before the dialog is ended.
  bool toggleAsk;
  UINT end;              // the command that ends the dialog
  int result;
  std::u16string text;   // GetText afterwards
  DWORD askAfter;        // BMAsk afterwards (it is 1 before)
};

class BookmarkTextDialogTest : public testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(TheSettings.Load(kSettingsKey)); }
};

// The script is registered first because DoModal returns only when the dialog has ended; it runs
// while the dialog is up. The text is read from the dialog object afterwards, when the edit
// control is gone.
TEST_P(BookmarkTextDialogTest, TakesTheTextOnlyOnDone) {
  const TextCase& c = GetParam();
  TheSettings.SetDword(kSettingBMAsk, 1);
  BookmarkTextDialog dialog(nullptr, c.askMode, c.initial);
  WhenDialogRuns([&c](HWND window) {
    HWND edit = GetDlgItem(window, IDC_BOOKMARK_TEXT_EDIT);
    if (!c.typed.empty()) {
      // Selects the whole text, so the first typed character replaces it instead of being added to
      // it.
      SendMessageW(edit, EM_SETSEL, 0, -1);
      TypeInto(edit, c.typed);
    }
    if (c.toggleAsk)
      Command(window, IDC_BOOKMARK_ASK_NEXT_TIME);
    // Posted, not sent, so the dialog handles its end from the message loop after the script has
    // returned.
    PostMessageW(window, WM_COMMAND, c.end, 0);
  });
  EXPECT_EQ(dialog.DoModal(), c.result);
  EXPECT_EQ(std::u16string(dialog.GetText()), c.text);
  // The ask switch is stored apart from the text: toggling and then cancelling drops the text but
  // leaves the setting at 0.
  EXPECT_EQ(TheSettings.GetDword(kSettingBMAsk), c.askAfter);
}

// Command 702 ends the dialog with IDOK. The length case types 300 characters and expects 259 of
// them. The case names become part of the test names, so they must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookmarkTextDialogTest,
    testing::Values(TextCase{"DoneTakesTheTypedText", TRUE, nullptr, u"Door bell", false, 702, IDOK, u"Door bell", 1},
                    TextCase{"CancelKeepsTheInitialText", FALSE, u"old", u"new", false, IDCANCEL, IDCANCEL, u"old", 1},
                    TextCase{"AskSwitchSticksThroughCancel", TRUE, nullptr, u"", true, IDCANCEL, IDCANCEL, u"", 0},
                    TextCase{"TypingStopsAtTheStoredLength", FALSE, nullptr, std::u16string(300, u'x'), false, 702,
                             IDOK, std::u16string(259, u'x'), 1},
                    TextCase{"DoneWithoutChangeKeepsTheText", FALSE, u"kept", u"", false, 702, IDOK, u"kept", 1}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Asks for the command's state directly, with no dialog running. The same object answers checked
// and then unchecked, so the state has to come from the setting at each call and not from a copy
// made at construction.
TEST(BookmarkTextDialogMenu, AskSwitchIsOfferedOnlyWhenAsking) {
  ASSERT_TRUE(TheSettings.Load(kSettingsKey));
  TheSettings.SetDword(kSettingBMAsk, 1);
  int position = 0;
  BookmarkTextDialog asking(nullptr, TRUE, nullptr);
  EXPECT_EQ(asking.GetCommandState(IDC_BOOKMARK_ASK_NEXT_TIME, &position, nullptr), kCommandCheck);
  TheSettings.SetDword(kSettingBMAsk, 0);
  EXPECT_EQ(asking.GetCommandState(IDC_BOOKMARK_ASK_NEXT_TIME, &position, nullptr), kCommandUncheck);
  BookmarkTextDialog editing(nullptr, FALSE, u"x");
  EXPECT_EQ(editing.GetCommandState(IDC_BOOKMARK_ASK_NEXT_TIME, &position, nullptr), kCommandDelete);
}

// --- Manager -------------------------------------------------------------------------------

// Three recordings, most recent first: A with bookmarks at 0:10 ("one") and
// 1:10, B without bookmarks, C with one at 0:05.
void FillCollection(BookmarkCollection* collection) {
  struct Mark {
    const char16_t* name;
    DWORD second;
    const char16_t* text;
  };
  const Mark marks[] = {{u"\\A.wav", 10, u"one"}, {u"\\A.wav", 70, nullptr}, {u"\\C.wav", 5, u"line\r\nbreak"}};
  for (const Mark& mark : marks) {
    Bookmark bookmark;
    ASSERT_TRUE(bookmark.SetPosition(mark.second));
    ASSERT_TRUE(bookmark.SetText(mark.text));
    ASSERT_GE(collection->AddBookmark(mark.name, &bookmark), 0);
  }
  // AddBookmark creates entries only along with a bookmark, so the one without any is built by
  // hand and handed to the collection. Index 2 shows that A and C were each entered once, although
  // A was named twice.
  RecordingBookmarks* empty = new RecordingBookmarks;
  ASSERT_TRUE(empty->SetName(u"\\B.wav"));
  ASSERT_EQ(collection->Adopt(empty), 2);
  // Each call puts its entry first, so moving B and then A gives A, B, C whatever the order was
  // before.
  collection->MoveToFront(u"\\B.wav");
  collection->MoveToFront(u"\\A.wav");
}

// "A+ *0:10 1:10 B C": entries by name without folder and extension ("+"
// when expanded), bookmarks by time, the selected row starred.
std::string Rows(BookmarkManagerDialog& dialog) {
  std::string rows;
  for (int i = 0; i < dialog.RowCount(); ++i) {
    const BookmarkManagerDialog::Row* row = dialog.RowAt(i);
    if (!rows.empty())
      rows += ' ';
    if (i == dialog.SelectedRow())
      rows += '*';
    // A bookmark row is known by its exact kind; any other row is an entry, whose kind may also
    // carry the expanded flag.
    if (row->kind == BookmarkManagerDialog::kBookmarkRow) {
      WCHAR time[kBookmarkTimeChars];
      FormatBookmarkTime(row->bookmark->GetPosition(), time);
      rows += Utf8(time);
    } else {
      // Skips the leading backslash and keeps one letter: "\A.wav" becomes "A". This fits names in
      // the root folder, which FillCollection uses.
      rows += Utf8(row->entry->GetName() + 1).substr(0, 1);
      if (row->kind & BookmarkManagerDialog::kExpandedFlag)
        rows += '+';
    }
  }
  return rows;
}

// Sets selection and focus together, as a tap on the row would. The message is sent, so the new
// selection is in place when the next step runs.
void Select(HWND list, int index) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

// Hands the dialog the notification the list would send on a tap. A plain NMHDR names no row, so
// what is activated depends on the selection made before.
void Activate(HWND dialog) {
  NMHDR header = {GetDlgItem(dialog, IDC_BOOKMARK_LIST), IDC_BOOKMARK_LIST, static_cast<UINT>(LVN_ITEMACTIVATE)};
  SendMessageW(dialog, WM_NOTIFY, IDC_BOOKMARK_LIST, reinterpret_cast<LPARAM>(&header));
}

// One step of a manager script: select row n, activate the selection, or a
// menu command (the message boxes are answered from the case's queue).
struct Step {
  int select;  // -1: none
  UINT command;  // 0: activate the selection (when select is -1 too: nothing)
};
// Row 0 is a real row, which is why the other two steps use -1 for "no selection".
constexpr Step Sel(int n) { return {n, 0}; }
constexpr Step Tap() { return {-1, 0}; }
constexpr Step Cmd(UINT command) { return {-1, command}; }

struct ManagerCase {
  const char* name;
  std::vector<Step> steps;
  // One answer for each message box, in the order the boxes come up.
  std::vector<int> answers;
  // Taken that early because the last step closes the dialog and its rows with it.
  std::string rows;  // before the last step
  int result;
  // Number of boxes expected, so a question too many or too few fails the case even when the
  // result is right.
  int boxes;
  std::string stored;  // the working copy afterwards, as "A:10,70 B: C:5"
};

// Takes the letter after the last backslash, so names with folders work too: "\Rec\song.wav" gives
// "s". An entry without bookmarks keeps its colon, and an empty collection gives an empty string.
std::string Describe(const BookmarkCollection& collection) {
  std::string out;
  for (int i = 0; i < collection.GetCount(); ++i) {
    const RecordingBookmarks* entry = collection.GetAt(i);
    if (!out.empty())
      out += ' ';
    const WCHAR* name = wcsrchr(entry->GetName(), u'\\');
    out += Utf8(name ? name + 1 : entry->GetName()).substr(0, 1) + ":";
    for (int j = 0; j < entry->GetCount(); ++j)
      out += (j ? "," : "") + std::to_string(entry->GetAt(j)->GetPosition());
  }
  return out;
}

class BookmarkManagerTest : public testing::TestWithParam<ManagerCase> {};

TEST_P(BookmarkManagerTest, FollowsTheScript) {
  const ManagerCase& c = GetParam();
  BookmarkCollection collection;
  FillCollection(&collection);
  // The answers have to be queued before the dialog runs, since the script's commands bring up the
  // boxes from inside DoModal.
  AnswerBoxes(c.answers);
  BookmarkManagerDialog dialog(nullptr, &collection);
  std::string rows;
  WhenDialogRuns([&](HWND window) {
    HWND list = GetDlgItem(window, IDC_BOOKMARK_LIST);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // True just before the last step is carried out, so the rows show the effect of all steps
      // before it.
      if (i + 1 == c.steps.size())
        rows = Rows(dialog);
      const Step& step = c.steps[i];
      // A row number wins over a command; a step with neither activates the selection.
      if (step.select >= 0)
        Select(list, step.select);
      else if (step.command)
        Command(window, step.command);
      else
        Activate(window);
    }
  });
  EXPECT_EQ(dialog.DoModal(), c.result);
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(static_cast<int>(AskedBoxes().size()), c.boxes);
  // The dialog edits the collection it was given, so a deletion is still there after a cancel.
  // Throwing the changes away is left to the caller, which the command tests below check.
  EXPECT_EQ(Describe(collection), c.stored);
}

// What FillCollection builds, expected wherever a script leaves the bookmarks alone.
const char kAll[] = "A:10,70 B: C:5";

// At the start the rows are A, 0:10, 1:10, B, C with 0:10 selected, so Sel(3) means B and Sel(4)
// means C. Expanding one entry collapses the other, which shifts the rows for later steps. A
// script that deletes and then ends with 1 or 702 meets two boxes, the delete question and the one
// about keeping the changes; leaving with IDCANCEL brings up just the first. In
// "DeletingTheOnlyBookmarkRemovesTheEntry" C is expanded, loses 0:05 and goes away itself, and B
// is selected.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BookmarkManagerTest,
    testing::Values(
        ManagerCase{"OpensWithTheFirstEntryExpanded", {Cmd(702)}, {}, "A+ *0:10 1:10 B C", IDOK, 0, kAll},
        ManagerCase{"ExpandingAnEntryWithoutBookmarksSelectsTheNext",
                    {Sel(3), Tap(), Cmd(1)}, {}, "A B+ *C", IDOK, 0, kAll},
        ManagerCase{"ExpandingSelectsTheFirstBookmark", {Sel(4), Tap(), Cmd(1)}, {}, "A B C+ *0:05", IDOK, 0, kAll},
        ManagerCase{"TappingTheExpandedEntryCollapsesItAndKeepsItSelected",
                    {Sel(0), Tap(), Cmd(1)}, {}, "*A B C", IDOK, 0, kAll},
        ManagerCase{"DeletingTheOnlyBookmarkRemovesTheEntry",
                    {Sel(4), Tap(), Cmd(IDC_BOOKMARK_DELETE), Cmd(1)}, {IDYES, IDYES}, "A *B", IDOK, 2, "A:10,70 B:"},
        ManagerCase{"DeletingTheLastBookmarkOfAnEntryMovesUp",
                    {Sel(2), Cmd(IDC_BOOKMARK_DELETE), Cmd(1)}, {IDYES, IDYES}, "A+ *0:10 B C", IDOK, 2, "A:10 B: C:5"},
        ManagerCase{"DeletingAnEntryCollapsesAll",
                    {Sel(3), Cmd(IDC_BOOKMARK_DELETE), Cmd(1)}, {IDYES, IDYES}, "A *C", IDOK, 2,
                    "A:10,70 C:5"},
        ManagerCase{"NoToTheDeleteQuestionKeepsAll",
                    {Sel(2), Cmd(IDC_BOOKMARK_DELETE), Cmd(1)}, {IDNO}, "A+ 0:10 *1:10 B C", IDOK, 1, kAll},
        ManagerCase{"OpenAfterADeleteAsksAndNoCancels",
                    {Sel(2), Cmd(IDC_BOOKMARK_DELETE), Sel(1), Cmd(IDC_BOOKMARK_OPEN)}, {IDYES, IDNO},
                    "A+ *0:10 B C", IDCANCEL, 2, "A:10 B: C:5"},
        ManagerCase{"OpenOnAnEntryDoesNothing", {Sel(0), Cmd(IDC_BOOKMARK_OPEN), Cmd(1)}, {}, "*A+ 0:10 1:10 B C",
                    IDOK, 0, kAll},
        ManagerCase{"BackCancelsWithoutAsking",
                    {Sel(2), Cmd(IDC_BOOKMARK_DELETE), Cmd(IDCANCEL)}, {IDYES}, "A+ *0:10 B C", IDCANCEL, 1,
                    "A:10 B: C:5"},
        ManagerCase{"DeleteAllEmptiesTheList", {Cmd(IDC_BOOKMARK_DELETE_ALL), Cmd(702)}, {IDYES, IDYES}, "", IDOK, 2,
                    ""},
        ManagerCase{"CleanUpDropsMissingFiles", {Cmd(IDC_BOOKMARK_CLEAN_UP), Cmd(702)}, {IDYES, IDYES}, "", IDOK, 2,
                    ""}),
    [](const testing::TestParamInfo<ManagerCase>& info) { return std::string(info.param.name); });

// Row 2 is A's second bookmark, at 1:10, hence position 70. No answers are queued because nothing
// was changed before opening.
TEST(BookmarkManager, OpenChoosesTheSelectedBookmark) {
  BookmarkCollection collection;
  FillCollection(&collection);
  BookmarkManagerDialog dialog(nullptr, &collection);
  WhenDialogRuns([](HWND window) {
    Select(GetDlgItem(window, IDC_BOOKMARK_LIST), 2);
    Activate(window);
  });
  EXPECT_EQ(dialog.DoModal(), kBookmarkOpenResult);
  ASSERT_NE(dialog.GetChosenBookmark(), nullptr);
  EXPECT_EQ(dialog.GetChosenBookmark()->GetPosition(), 70);
  // The chosen bookmark is followed to its owner after the dialog has ended, so the collection
  // must outlive this use.
  EXPECT_EQ(std::u16string(dialog.GetChosenBookmark()->GetOwner()->GetName()), u"\\A.wav");
}

TEST(BookmarkManager, EditTextChangesTheBookmarkAndShowsLineBreaksAsBlanks) {
  BookmarkCollection collection;
  FillCollection(&collection);
  AnswerBoxes({IDYES});
  BookmarkManagerDialog dialog(nullptr, &collection);
  std::string shown;
  WhenDialogRuns([&](HWND window) {
    HWND list = GetDlgItem(window, IDC_BOOKMARK_LIST);
    // Registered inside the manager's script because the text dialog opens on top of the running
    // manager. It must be in place before the edit command below, which doesn't come back until
    // the text dialog has closed.
    WhenDialogRuns([](HWND text) {
      EXPECT_EQ(dialog_test::TextOf(GetDlgItem(text, IDC_BOOKMARK_TEXT_EDIT)), "one");
      SetWindowTextW(GetDlgItem(text, IDC_BOOKMARK_TEXT_EDIT), u"two\r\nlines");
      PostMessageW(text, WM_COMMAND, 702, 0);
    });
    // No row is selected first: the manager opens with A's first bookmark, "one", selected.
    Command(window, IDC_BOOKMARK_EDIT_TEXT);
    WCHAR text[64] = {};
    LVITEMW item = {};
    // Subitem 2 of row 1 is the text column of that bookmark.
    item.iSubItem = 2;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
    shown = Utf8(text);
    Command(window, 1);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Carriage return and line feed each turn into a blank, hence two of them. That is for display
  // alone: the stored text keeps its line break, as the next check shows.
  EXPECT_EQ(shown, "two  lines");
  EXPECT_EQ(Utf8(collection.GetAt(0)->GetAt(0)->GetText()), "two\r\nlines");
  EXPECT_EQ(AskedBoxes().size(), 1u) << "the edit counts as a change";
}

}  // namespace

// --- Commands ------------------------------------------------------------------------------

namespace {

// Writes each call the commands make on the view into one string, parts joined by "; ", so a test
// can compare what was shown and in which order.
class LoggingView final : public BookmarkView {
 public:
  HWND DialogParent() override { return nullptr; }
  void ShowStatus(const WCHAR* text) override { Add("status " + Utf8(text)); }
  void AddMark(DWORD second, DWORD tag) override { Add("mark " + std::to_string(second) + " " + std::to_string(tag)); }
  void ShowMarks(BOOL show) override { Add(show ? "marks on" : "marks off"); }
  void ReloadMarks() override { Add("marks reloaded"); }
  void ShowPlayPosition(DWORD second) override { Add("at " + std::to_string(second)); }
  // Hands out the log and leaves it empty, so the next command is judged by its own calls.
  std::string Take() {
    std::string taken;
    taken.swap(m_log);
    return taken;
  }

 private:
  void Add(const std::string& line) { m_log += (m_log.empty() ? "" : "; ") + line; }
  std::string m_log;
};

// BookmarkCommands gets the store through a plain function, which can't reach a fixture member;
// this pointer bridges the gap and is valid from SetUp to TearDown.
BookmarkStore* s_store = nullptr;
BookmarkStore* TestStore() {
  return s_store;
}

const WCHAR kSong[] = u"\\Rec\\song.wav";
const WCHAR kOther[] = u"\\Rec\\other.wav";

class BookmarkCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheSettings.Load(kSettingsKey));
    // Asking is switched off so that adding a bookmark opens no dialog; the test that wants the
    // dialog turns it on again.
    TheSettings.SetDword(kSettingBMAsk, 0);
    TheSettings.SetDword(kSettingBMShow, 0);
    // CreateDirectoryW fails for a folder that exists, so each test has to start without "\Rec".
    ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
    for (const WCHAR* path : {kSong, kOther}) {
      // The files are empty; the fake player needs no audio in them.
      HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      CloseHandle(file);
    }
    ASSERT_TRUE(m_store.Load(u"\\bookmarks.bin"));
    s_store = &m_store;
    transport_test::Connect(&m_engine, &m_controller);
  }
  // Cleared before the fixture's members go, so TestStore can't return a destroyed store.
  void TearDown() override { s_store = nullptr; }

  BookmarkCollection* Collection() { return m_store.GetCollection(); }

  // With start 1 the file plays, with 0 it is just opened. The player's log of the opening is
  // dropped, so that Run returns what the tested command caused.
  void Open(const WCHAR* path, BYTE start) {
    ASSERT_TRUE(m_controller.StartPlaying({path, start, 0, kAutoNextOff}));
    transport_test::Pump();
    transport_test::TakeLog();
  }

  // Puts bookmarks straight into the store's collection, without the add command, so nothing is
  // logged for them.
  void Mark(const WCHAR* path, std::vector<DWORD> seconds) {
    for (DWORD second : seconds) {
      Bookmark bookmark;
      ASSERT_TRUE(bookmark.SetPosition(second));
      ASSERT_GE(Collection()->AddBookmark(path, &bookmark), 0);
    }
  }

  // The player's commands and the view's updates of one command.
  std::string Run(UINT command) {
    // A command with nothing to do still counts as handled; that it did nothing shows in the empty
    // log.
    EXPECT_TRUE(m_commands.OnCommand(command));
    // Lets the player's events arrive before the logs are read, otherwise they would turn up in
    // the next command's log.
    transport_test::Pump();
    std::string log = transport_test::TakeLog();
    const std::string shown = m_view.Take();
    // The separator stands only between two filled parts, so an empty result means that neither
    // player nor view was called.
    return log + (log.empty() || shown.empty() ? "" : " | ") + shown;
  }

  // The order matters: members are built from top to bottom and destroyed in reverse. The
  // controller takes the engine and path, and the commands take all of these, so each comes after
  // what it points to.
  BookmarkStore m_store;
  AudioEngine m_engine{transport_test::FakeComponents()};
  RecordingPath m_path;
  TransportController m_controller{&m_engine, &m_path, transport_test::FakeDevice()};
  LoggingView m_view;
  BookmarkCommands m_commands{&m_view, &m_engine, &m_controller, &m_path, &TestStore, nullptr};
};

TEST_F(BookmarkCommandsTest, AddMarksAndTellsOnlyWhenABookmarkWasAdded) {
  Open(kSong, 0);
  // 65500 ms falls into second 65; the part below a second is dropped. The second add at the same
  // position therefore hits a taken second.
  transport_test::SetPlayPosition(65500);
  EXPECT_EQ(Run(kCmdAddBookmark), "mark 65 0; status Bookmark added");
  EXPECT_EQ(Run(kCmdAddBookmark), "") << "the second is taken: nothing added, marked or told";
  transport_test::SetPlayPosition(10000);
  EXPECT_EQ(Run(kCmdAddBookmark), "mark 10 0; status Bookmark added");
  // The bookmark at 10 was added after the one at 65 but is listed before it: an entry is ordered
  // by time.
  EXPECT_EQ(Describe(*Collection()), "s:10,65");
  transport_test::SetPlayPosition((kMaxBookmarkSeconds + 1) * 1000);
  EXPECT_EQ(Run(kCmdAddBookmark), "") << "a late second is not wrapped to an early one";
  EXPECT_EQ(Describe(*Collection()), "s:10,65");
}

// "Door" is typed in both rounds. Cancelling drops the text and keeps the bookmark at second 5,
// while ending with kDoneCommand stores the text with the one at second 6.
TEST_F(BookmarkCommandsTest, AskingForTheTextKeepsTheBookmarkOnCancel) {
  TheSettings.SetDword(kSettingBMAsk, 1);
  Open(kSong, 0);
  struct Ask {
    DWORD ms;
    UINT end;
    const char* text;
  };
  for (const Ask& ask : {Ask{5000, IDCANCEL, ""}, Ask{6000, kDoneCommand, "Door"}}) {
    transport_test::SetPlayPosition(ask.ms);
    WhenDialogRuns([&ask](HWND dialog) {
      SetWindowTextW(GetDlgItem(dialog, IDC_BOOKMARK_TEXT_EDIT), u"Door");
      PostMessageW(dialog, WM_COMMAND, ask.end, 0);
    });
    // Either way the command reports something, since the bookmark is added even when the question
    // is cancelled.
    EXPECT_NE(Run(kCmdAddBookmark), "");
  }
  const RecordingBookmarks* entry = Collection()->GetAt(0);
  ASSERT_EQ(entry->GetCount(), 2);
  // A bookmark without a text returns null, not an empty string.
  EXPECT_EQ(entry->GetAt(0)->GetText(), nullptr);
  EXPECT_EQ(Utf8(entry->GetAt(1)->GetText()), "Door");
}

TEST_F(BookmarkCommandsTest, NothingHappensWithoutACurrentFile) {
  // A bookmark exists, but no file is open, so adding and jumping by number have nothing to refer
  // to.
  Mark(kSong, {10});
  EXPECT_EQ(Run(kCmdAddBookmark), "");
  EXPECT_EQ(Run(kCmdBookmarkNumber), "");
  HMENU bar = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_MENUBAR_MAIN));
  HMENU bookmarks = GetSubMenu(GetSubMenu(bar, 1), 1);
  m_commands.UpdateMenu(GetSubMenu(bar, 1));
  // The two fixed items are all that is left: without a current file no separator and no bookmarks
  // are added.
  EXPECT_EQ(GetMenuItemCount(bookmarks), 2);
  DestroyMenu(bar);
  EXPECT_EQ(Describe(*Collection()), "s:10");
}

TEST_F(BookmarkCommandsTest, SubmenuListsTheFirstNineBookmarks) {
  Open(kSong, 0);
  HMENU bar = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_MENUBAR_MAIN));
  HMENU action = GetSubMenu(bar, 1);
  HMENU bookmarks = GetSubMenu(action, 1);
  m_commands.UpdateMenu(action);
  // With an empty collection there is nothing to manage and the manager's item is greyed; the
  // first bookmark enables it again below.
  EXPECT_EQ(GetMenuState(bookmarks, kCmdBookmarkManager, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  Mark(kSong, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3600});
  m_commands.UpdateMenu(action);
  m_commands.UpdateMenu(action);  // the old items go first
  // Two fixed items, a separator and nine of the twelve bookmarks. Running the update twice must
  // give the same count as running it once.
  ASSERT_EQ(GetMenuItemCount(bookmarks), 2 + 1 + 9);
  EXPECT_EQ(GetMenuState(bookmarks, kCmdBookmarkManager, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // Items 0 to 2 are the fixed ones and the separator, so the first bookmark is item 3 and the
  // ninth, at 0:09, is item 11 with the command number 8 higher.
  EXPECT_EQ(GetMenuItemID(bookmarks, 3), kCmdBookmarkNumber);
  EXPECT_EQ(GetMenuItemID(bookmarks, 11), kCmdBookmarkNumber + 8);
  WCHAR text[16] = {};
  GetMenuStringW(bookmarks, 11, text, 16, MF_BYPOSITION);
  EXPECT_EQ(Utf8(text), "0:09");
  DestroyMenu(bar);
}

// A submenu row shows the bookmark's text beside its time, on one line and
// shortened to what a menu row holds.
struct MenuTextCase {
  const char* name;
  DWORD second;
  const char16_t* text;
  const char* shown;
};

class BookmarkMenuRow : public testing::TestWithParam<MenuTextCase> {};

TEST_P(BookmarkMenuRow, ShowsTheTimeAndTheText) {
  Bookmark bookmark;
  ASSERT_TRUE(bookmark.SetPosition(GetParam().second));
  ASSERT_TRUE(bookmark.SetText(GetParam().text));
  WCHAR row[kBookmarkMenuChars] = {};
  BookmarkMenuText(bookmark, row);
  EXPECT_EQ(Utf8(row), GetParam().shown);
}

// The time takes the hour form from 3600 seconds on: 3725 gives 1:02:05. A long text is cut and
// ends in three dots, while the time before it stays whole.
INSTANTIATE_TEST_SUITE_P(
    Rows, BookmarkMenuRow,
    testing::Values(MenuTextCase{"TimeOnly", 4, nullptr, "0:04"},
                    MenuTextCase{"WithText", 4, u"Door bell", "0:04  Door bell"},
                    MenuTextCase{"LineBreaksAsBlanks", 3725, u"Two\r\nlines", "1:02:05  Two  lines"},
                    MenuTextCase{"Shortened", 70, u"A text far longer than any menu row shows",
                                 "1:10  A text far longer than ..."}),
    [](const testing::TestParamInfo<MenuTextCase>& info) { return info.param.name; });

TEST_F(BookmarkCommandsTest, JumpsWithinTheOpenFileAndResumesPlaying) {
  Mark(kSong, {10, 20, 30, 40});
  Open(kSong, 1);
  // Jump commands count from 0, so +4 asks for a fifth bookmark and +1, below, goes to the second
  // one at 20 seconds.
  EXPECT_EQ(Run(kCmdBookmarkNumber + 4), "") << "bookmark #5 of four";
  // A playing file is paused, moved and started again, in that order; the player's "ev" entries
  // follow once the events are pumped.
  EXPECT_EQ(Run(kCmdBookmarkNumber + 1), "play pause; play seek 20000; play play; ev play pause; ev play play | at 20");
  // Opened again without playing: the same jump then pauses and seeks but leaves out the final
  // play.
  Open(kSong, 0);
  EXPECT_EQ(Run(kCmdBookmarkNumber + 3), "play pause; play seek 40000; ev play pause | at 40")
      << "a file not playing is not started";
}

TEST_F(BookmarkCommandsTest, RecentJumpOpensTheFileAtItsFirstBookmark) {
  Mark(kSong, {10});
  Mark(kOther, {30, 50});
  Open(kSong, 1);
  // Recent jumps count entries of the collection from the front: 0 is song, 1 is other, and 2 is
  // past the end.
  EXPECT_EQ(Run(kCmdRecentBookmark + 2), "") << "no third entry";
  const std::string log = Run(kCmdRecentBookmark + 1);
  EXPECT_NE(log.find("play open other.wav"), std::string::npos) << log;
  // Other has bookmarks at 30 and 50; the jump takes the first.
  EXPECT_NE(log.find("play seek 30000"), std::string::npos) << log;
  EXPECT_EQ(log.find("play play"), std::string::npos) << "opened, not started: " << log;
  EXPECT_EQ(Describe(*Collection()), "o:30,50 s:10") << "the jumped-to file moves to the front";
}

// One way to leave the manager after a deletion, and what must then be in the store.
struct ManagerRun {
  const char* name;
  std::vector<int> answers;
  UINT end;  // 0: open the first bookmark
  std::string stored;
  // The start of the expected log; an empty string accepts whatever is logged.
  std::string log;
  bool reloadsMarks;  // the slider's marks are drawn again from what was stored
};

class BookmarkManagerCommand : public BookmarkCommandsTest, public testing::WithParamInterface<ManagerRun> {};

// The manager deletes the other file's entry, then ends as the case says.
TEST_P(BookmarkManagerCommand, StoresOnlyWhatOpenOrDoneKeeps) {
  Mark(kSong, {10});
  Mark(kOther, {30});
  // Puts other on top, so that it opens expanded and its entry is row 0, the one the script
  // deletes.
  Collection()->MoveToFront(kOther);
  AnswerBoxes(GetParam().answers);
  const UINT end = GetParam().end;
  WhenDialogRuns([end](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    Select(list, 0);
    Command(dialog, IDC_BOOKMARK_DELETE);
    if (end == 0) {
      Select(list, 1);
      Activate(dialog);  // expands song
      Select(list, 1);
      Activate(dialog);  // opens its bookmark
    } else {
      Command(dialog, end);
    }
  });
  const std::string log = Run(kCmdBookmarkManager);
  // Reads the store's own collection. The manager's deletion shows here just when it was kept, so
  // the command must let the manager work on a copy.
  EXPECT_EQ(Describe(*Collection()), GetParam().stored);
  // Compares the beginning only, since a jump logs more after opening the file.
  EXPECT_EQ(log.substr(0, GetParam().log.size()), GetParam().log) << log;
  EXPECT_EQ(log.find("marks reloaded") != std::string::npos, GetParam().reloadsMarks) << log;
}

// The first answer confirms the deletion and the second says whether to keep the changes.
// Cancelling asks no second question. Opening a bookmark after a deletion asks it too, then stores
// and jumps; marks are reloaded in the two runs that store.
INSTANTIATE_TEST_SUITE_P(Ends, BookmarkManagerCommand,
                         testing::Values(ManagerRun{"DoneStores", {IDYES, IDYES}, 1, "s:10", "", true},
                                         ManagerRun{"CancelDiscards", {IDYES}, IDCANCEL, "o:30 s:10", "", false},
                                         ManagerRun{"NotSavingDiscards", {IDYES, IDNO}, 1, "o:30 s:10", "", false},
                                         ManagerRun{"OpenJumpsAndStores", {IDYES, IDYES}, 0, "s:10",
                                                    "play open song.wav", true}),
                         [](const testing::TestParamInfo<ManagerRun>& info) { return std::string(info.param.name); });

// Nothing is deleted or edited, so no box is expected and no answer is queued. The new order must
// reach the store all the same, though the bookmark was picked in the manager.
TEST_F(BookmarkCommandsTest, OpenFromTheManagerMovesTheFileToTheFrontOfTheStoredBookmarks) {
  Mark(kSong, {10});
  Mark(kOther, {30});
  Collection()->MoveToFront(kOther);
  WhenDialogRuns([](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_BOOKMARK_LIST);
    Select(list, 2);   // other opens expanded: its entry, its bookmark, then song
    Activate(dialog);  // expands song and selects its bookmark
    Activate(dialog);  // opens it
  });
  const std::string log = Run(kCmdBookmarkManager);
  EXPECT_NE(log.find("play open song.wav"), std::string::npos) << log;
  EXPECT_EQ(Describe(*Collection()), "s:10 o:30");
}

TEST_F(BookmarkCommandsTest, ShowMarksSwitchIsStoredAndTold) {
  // SetUp stores 0, so the first toggle switches on. The status comes before the marks change.
  EXPECT_EQ(Run(kCmdToggleBookmarkMarks), "status Show bookmarks: on; marks on");
  EXPECT_EQ(TheSettings.GetDword(kSettingBMShow), 1u);
  EXPECT_EQ(Run(kCmdToggleBookmarkMarks), "status Show bookmarks: off; marks off");
  EXPECT_EQ(TheSettings.GetDword(kSettingBMShow), 0u);
  // One past the last recent-jump command has to be refused. It is called directly because Run
  // expects every command to be handled.
  EXPECT_FALSE(m_commands.OnCommand(kCmdRecentBookmark + kBookmarkJumpCount));
}

}  // namespace
