// The properties dialogs: what they show for small fixtures (sizes, counts,
// attribute boxes, space of a card) and what Done writes; the Format Flash
// Card dialog with its question answered both ways, and a failed format.

#include "filemanager/operations/ContextMenu.h"
#include "filemanager/properties/FormatCardDialog.h"
#include "filemanager/properties/PropertiesDialog.h"
#include "filemanager/properties/ShowProperties.h"
#include "filemanager/operations/FileOpTestSupport.h"
#include "filemanager/items/ShellTestSupport.h"
#include "resources/resource.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace fileop_test;
using shell_test::ItemPtr;
using shell_test::MakeFile;

// --- texts and colours -------------------------------------------------------------

struct SizeCase {
  ULONGLONG bytes;
  const char16_t* text;
};

const SizeCase kSizes[] = {
    {0, u"0 bytes"},
    {1023, u"1023 bytes"},
    {1024, u"1.00 kB (1024 bytes)"},
    {1536, u"1.50 kB (1536 bytes)"},
    {1048575, u"1024.00 kB (1048575 bytes)"},
    {1048576, u"1.00 MB (1024.00 kB)"},
    {31457280, u"30.00 MB (30720.00 kB)"},
    {1073741824, u"1.00 GB (1024.00 MB)"},
    {5368709120ull, u"5.00 GB (5120.00 MB)"},
};

TEST(FormatSizeText, UnitsFollowTheSize) {
  for (const SizeCase& size : kSizes) {
    WCHAR text[kSizeTextChars];
    FormatSizeText(text, size.bytes);
    EXPECT_EQ(std::u16string(text), size.text) << size.bytes;
  }
}

// UsagePercent takes the used size in kB and the storage size in MB, so 1024 * 30 kB of 40 MB is
// 30 / 40 = 75 percent. StorageUsagePercent takes total and free in one unit: 4096 with 1024 free
// leaves 3072 used, again 75. Clamped results are compared exactly, computed ones with float
// tolerance.
TEST(UsageBar, ShareIsClampedAndTurnsRedAboveThreeQuarters) {
  EXPECT_EQ(UsagePercent(1024, 0.0f), 0.0f) << "an unknown storage size divides by nothing";
  EXPECT_EQ(UsagePercent(1024 * 1024, 100.0f), 100.0f) << "more than the storage is all of it";
  EXPECT_FLOAT_EQ(UsagePercent(1024 * 30, 40.0f), 75.0f);
  EXPECT_EQ(StorageUsagePercent(4096, 0), 100.0f) << "a full storage is all used";
  EXPECT_EQ(StorageUsagePercent(4096, 4096), 0.0f);
  // Total minus free would fall below zero here, so the share has to be held at 0 rather than
  // taken from the difference.
  EXPECT_EQ(StorageUsagePercent(4096, 5000), 0.0f) << "more free than total is none used";
  EXPECT_FLOAT_EQ(StorageUsagePercent(4096, 1024), 75.0f);
  EXPECT_EQ(StorageUsagePercent(0, 0), 0.0f) << "a storage of no size";
  EXPECT_EQ(UsageBarColour(80.0f), kUsageWarnColour);
  // The border itself still has the fine colour; the warning colour starts above 75, not at it.
  EXPECT_EQ(UsageBarColour(75.0f), kUsageFineColour);
  EXPECT_EQ(UsageBarColour(0.0f), kUsageFineColour);
}

// --- the dialogs, driven from inside their modal loops ---------------------------

// What a dialog showed, read once it finished counting.
struct Shown {
  // All three maps are keyed by control id and hold just the ids listed in kTextIds and kBoxIds.
  // Asking for another id with [] makes an empty, false or unchecked entry, so an expectation on a
  // control that is not listed tests nothing. Add the id to the list first.
  std::map<int, std::u16string> texts;
  std::map<int, UINT> boxes;
  std::map<int, bool> visible;
};

// One list serves the file, folder, several-items and card views, which do not fill the same rows.
// A row that a dialog lacks reads as empty text and as not visible.
const int kTextIds[] = {IDC_PROP_NAME,     IDC_PROP_TYPE,     IDC_PROP_LOCATION, IDC_PROP_SIZE,
                        IDC_PROP_CONTAINS, IDC_PROP_CREATED,  IDC_PROP_MODIFIED, IDC_PROP_ACCESSED,
                        IDC_PROP_TOTAL,    IDC_PROP_USED,     IDC_PROP_FREE,     IDC_PROP_STORAGE_SIZE};
const int kBoxIds[] = {IDC_PROP_READ_ONLY, IDC_PROP_ARCHIVE, IDC_PROP_HIDDEN, IDC_PROP_SYSTEM, IDC_PROP_ROM};

// The user's part: called with the dialog once it is idle; true when done.
using Act = std::function<bool(HWND)>;
// A timer procedure gets no context pointer, so the running act is handed over here. It points at
// Drive's own parameter and is valid only while Drive runs; Drive calls must not be nested, since
// the inner one would leave it null for the outer.
Act* s_act = nullptr;

// Runs on each timer tick that the dialog's modal loop dispatches. It returns without acting until
// a window is active and any counting is over, then calls the act. An act that returns false is
// called again on the next tick; true stops the timer, so its button press is not repeated.
void CALLBACK OnIdle(HWND, UINT, UINT_PTR timer, DWORD) {
  // The timer belongs to no window, so the procedure's window argument is null and the dialog has
  // to be found as the thread's active window.
  HWND dialog = GetActiveWindow();
  if (!dialog || !s_act)
    return;
  // A count that yields to the queue is not finished yet.
  Window* object = reinterpret_cast<Window*>(GetWindowLongW(dialog, GWL_USERDATA));
  // The format dialog is driven through this procedure too, so the cast to PropertiesDialog is
  // made only after the usage bar shows which kind of dialog this is. While the count runs, the
  // totals are not final and reading them would make the tests depend on timing.
  if (object && GetDlgItem(dialog, IDC_PROP_USAGE_BAR) && static_cast<PropertiesDialog*>(object)->IsCounting())
    return;
  if ((*s_act)(dialog))
    KillTimer(nullptr, timer);
}

// Runs something that blocks in a modal loop while act plays the user, and returns what run
// returned. The act is stored before the timer starts, so the first tick finds it.
template <typename Run>
int Drive(Act act, Run run) {
  s_act = &act;
  UINT_PTR timer = SetTimer(nullptr, 0, 1, OnIdle);
  int result = run();
  // The procedure kills the timer itself once the act is done. This second call covers a run that
  // ended before that, for example when no dialog opened; otherwise later ticks would go on into
  // the next test.
  KillTimer(nullptr, timer);
  s_act = nullptr;
  return result;
}

// Takes a snapshot of the dialog while it is open, because its controls are gone by the time the
// modal call returns and the test can compare.
Shown Read(HWND dialog) {
  Shown shown;
  for (int id : kTextIds) {
    WCHAR text[MAX_PATH] = u"";
    GetDlgItemTextW(dialog, id, text, MAX_PATH);
    shown.texts[id] = text;
    // IsWindowVisible asks the parent windows as well, so this is true only while the dialog
    // itself is on the screen, and false for a control that does not exist.
    shown.visible[id] = IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
  }
  for (int id : kBoxIds)
    shown.boxes[id] = IsDlgButtonChecked(dialog, id);
  return shown;
}

// The user sets boxes (id -> state), then presses command.
Act SetBoxesAndPress(Shown* shown, std::map<int, UINT> boxes, UINT command) {
  // The boxes are copied into the act, but shown is kept as a pointer, so the test's Shown must
  // outlive the Drive call. The snapshot is taken before any box is touched: shown.boxes holds
  // what the dialog offered, not what the user set.
  return [shown, boxes, command](HWND dialog) {
    *shown = Read(dialog);
    for (const auto& box : boxes) {
      // CheckDlgButton changes the box without telling the dialog, so the click notice that a real
      // user would cause is sent by hand. SendMessageW has it handled before the next box is set
      // and before the command arrives.
      CheckDlgButton(dialog, box.first, box.second);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(box.first, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, box.first)));
    }
    // Posted, not sent: the dialog's own loop handles the command after the timer procedure has
    // returned, so the dialog does not close underneath the act that is still running.
    PostMessageW(dialog, WM_COMMAND, command, 0);
    return true;
  };
}

class PropertiesDialogTest : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
    // The message box record is shared by the whole device; clearing it lets tests count boxes
    // from zero.
    device::ClearMessageBoxes();
  }
  void TearDown() override {
    // The hooks go before the base class cleans up, so a test that stopped early cannot make that
    // clean-up fail with its injected error. The answer hook may also still hold the address of a
    // script that no longer exists.
    device::SetFileCallHook(nullptr, nullptr);
    device::SetMessageBoxAnswer(nullptr, nullptr);
    ShellLibraryTest::TearDown();
  }

  // Makes items for the paths and returns plain pointers to them. m_items stays the owner, so the
  // pointers are good until the fixture goes, even when later calls make the vector grow.
  std::vector<ShellItem*> Items(const std::vector<const char16_t*>& paths) {
    std::vector<ShellItem*> array;
    for (const char16_t* path : paths) {
      m_items.emplace_back(MakeItemFromPath(path));
      array.push_back(m_items.back().get());
    }
    return array;
  }

  // The result is that of ShowProperties: the tests expect 1 when at least one attribute was
  // written, and 0 for Cancel, for Done without a change and for a failed write.
  int Show(const std::vector<const char16_t*>& paths, Act act) {
    std::vector<ShellItem*> items = Items(paths);
    return Drive(act, [&] { return ShowProperties(owner.Handle(), static_cast<UINT>(items.size()), items.data()); });
  }

  OwnerWindow owner;
  std::vector<ItemPtr> m_items;
};

TEST_F(PropertiesDialogTest, AFileShowsItsSizeTimesAndAttributes) {
  ASSERT_TRUE(MakeFile(u"\\Work\\a.wav", 1536, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  Shown shown;
  EXPECT_EQ(Show({u"\\Work\\a.wav"}, SetBoxesAndPress(&shown, {}, IDCANCEL)), 0);
  EXPECT_EQ(shown.texts[IDC_PROP_NAME], u"a.wav");
  EXPECT_NE(shown.texts[IDC_PROP_LOCATION].find(u"Work"), std::u16string::npos) << "the parent folder";
  EXPECT_EQ(shown.texts[IDC_PROP_SIZE], u"1.50 kB (1536 bytes)");
  EXPECT_FALSE(shown.texts[IDC_PROP_MODIFIED].empty());
  EXPECT_FALSE(shown.texts[IDC_PROP_CREATED].empty());
  // The same row has several uses: file and folder counts for a folder, several items or a card,
  // and the original path for a recycled file. With neither to show, it is hidden.
  EXPECT_FALSE(shown.visible[IDC_PROP_CONTAINS]) << "a plain file has no origin row";
  EXPECT_EQ(shown.boxes[IDC_PROP_READ_ONLY], static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(shown.boxes[IDC_PROP_HIDDEN], static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(shown.boxes[IDC_PROP_SYSTEM], static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(shown.boxes[IDC_PROP_ROM], static_cast<UINT>(BST_UNCHECKED));
  EXPECT_NE(shown.texts[IDC_PROP_STORAGE_SIZE], u"0 MB") << "the device's store size";
}

TEST_F(PropertiesDialogTest, DoneWritesTheChangedBoxesOnly) {
  ASSERT_TRUE(MakeFile(u"\\Work\\a.wav", 10, FILE_ATTRIBUTE_READONLY));
  Shown shown;
  EXPECT_EQ(Show({u"\\Work\\a.wav"}, SetBoxesAndPress(&shown, {{IDC_PROP_READ_ONLY, BST_UNCHECKED},
                                                               {IDC_PROP_SYSTEM, BST_CHECKED}},
                                                      kDoneCommand)),
            1);
  // 0x27 picks read-only (1), hidden (2), system (4) and archive (0x20). The result must be
  // exactly the system bit: read-only was cleared, system was set, and the two boxes left alone
  // added nothing.
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\a.wav") & 0x27, static_cast<DWORD>(FILE_ATTRIBUTE_SYSTEM));
  // Cancel after a change writes nothing.
  EXPECT_EQ(Show({u"\\Work\\a.wav"}, SetBoxesAndPress(&shown, {{IDC_PROP_HIDDEN, BST_CHECKED}}, IDCANCEL)), 0);
  EXPECT_FALSE(GetFileAttributesW(u"\\Work\\a.wav") & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(PropertiesDialogTest, AFailedWriteIsNoChange) {
  ASSERT_TRUE(MakeFile(u"\\Work\\a.wav", 10));
  // The hook is asked before each file call; a nonzero return makes the call fail with that error,
  // 0 lets it through. It is set after MakeFile, so the fixture is built normally and only the
  // dialog's write is refused.
  device::SetFileCallHook(
      [](unsigned long, const char* call, void*) -> DWORD {
        return strcmp(call, "SetFileAttributesW") == 0 ? ERROR_ACCESS_DENIED : 0;
      },
      nullptr);
  Shown shown;
  EXPECT_EQ(Show({u"\\Work\\a.wav"}, SetBoxesAndPress(&shown, {{IDC_PROP_HIDDEN, BST_CHECKED}}, IDOK)), 0);
  device::SetFileCallHook(nullptr, nullptr);
  EXPECT_FALSE(GetFileAttributesW(u"\\Work\\a.wav") & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(PropertiesDialogTest, AFolderCountsItsTreeAndHidingItChangesOnlyTheFolder) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\tree", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\tree\\one", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\tree\\one\\two", nullptr));
  ASSERT_TRUE(MakeFile(u"\\Work\\tree\\a", 100));
  ASSERT_TRUE(MakeFile(u"\\Work\\tree\\one\\b", 200));
  ASSERT_TRUE(MakeFile(u"\\Work\\tree\\one\\two\\c", 1024));
  Shown shown;
  EXPECT_EQ(Show({u"\\Work\\tree"}, SetBoxesAndPress(&shown, {{IDC_PROP_HIDDEN, BST_CHECKED}}, kDoneCommand)), 1);
  // The folder itself is not counted: "one" and "two" are the 2 folders. The sizes add up over all
  // levels, 100 + 200 + 1024 = 1324 bytes, and 1324 / 1024 rounds to 1.29.
  EXPECT_EQ(shown.texts[IDC_PROP_CONTAINS], u"3 Files, 2 Folders");
  EXPECT_EQ(shown.texts[IDC_PROP_SIZE], u"1.29 kB (1324 bytes)");
  EXPECT_FALSE(shown.visible[IDC_PROP_MODIFIED]);
  EXPECT_FALSE(shown.visible[IDC_PROP_ACCESSED]);
  // A folder shows these boxes in the third state, meaning "leave as it is". The test sets Hidden
  // alone, so Done has just that one attribute to write.
  for (int id : {IDC_PROP_READ_ONLY, IDC_PROP_ARCHIVE, IDC_PROP_SYSTEM})
    EXPECT_EQ(shown.boxes[id], static_cast<UINT>(BST_INDETERMINATE)) << id;
  EXPECT_TRUE(GetFileAttributesW(u"\\Work\\tree") & FILE_ATTRIBUTE_HIDDEN);
  // Writing attributes must keep the directory bit, and the new hidden bit must not spread to what
  // lies below, as the loop that follows checks at three places in the tree.
  EXPECT_TRUE(GetFileAttributesW(u"\\Work\\tree") & FILE_ATTRIBUTE_DIRECTORY);
  for (const char16_t* below : {u"\\Work\\tree\\a", u"\\Work\\tree\\one", u"\\Work\\tree\\one\\two\\c"})
    EXPECT_FALSE(GetFileAttributesW(below) & FILE_ATTRIBUTE_HIDDEN) << std::string(below, below + 5);
}

TEST_F(PropertiesDialogTest, SeveralItemsShowMixedBoxesInTheThirdStateAndKeepThem) {
  ASSERT_TRUE(MakeFile(u"\\Work\\a.txt", 1000, FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(MakeFile(u"\\Work\\b.txt", 48));
  Shown shown;
  EXPECT_EQ(Show({u"\\Work\\a.txt", u"\\Work\\b.txt"},
                 SetBoxesAndPress(&shown, {{IDC_PROP_HIDDEN, BST_CHECKED}}, kDoneCommand)),
            1);
  // Read-only is set on one file of two, hence the third state; system is set on neither, hence a
  // plain unchecked box. The sizes are summed: 1000 + 48 = 1048 bytes, or 1.02 kB.
  EXPECT_EQ(shown.boxes[IDC_PROP_READ_ONLY], static_cast<UINT>(BST_INDETERMINATE));
  EXPECT_EQ(shown.boxes[IDC_PROP_SYSTEM], static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(shown.texts[IDC_PROP_CONTAINS], u"2 Files, 0 Folders");
  EXPECT_EQ(shown.texts[IDC_PROP_SIZE], u"1.02 kB (1048 bytes)");
  // Mask 0x7 covers read-only, hidden and system. Both files gain hidden, while the untouched
  // third state leaves each read-only bit alone: a.txt keeps its own and b.txt does not get one.
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\a.txt") & 0x7, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\b.txt") & 0x7, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // Done with the third state left alone changes nothing and reports nothing.
  EXPECT_EQ(Show({u"\\Work\\a.txt", u"\\Work\\b.txt"}, SetBoxesAndPress(&shown, {}, kDoneCommand)), 0);
  EXPECT_TRUE(GetFileAttributesW(u"\\Work\\a.txt") & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(GetFileAttributesW(u"\\Work\\b.txt") & FILE_ATTRIBUTE_READONLY);
}

TEST_F(PropertiesDialogTest, ACardShowsItsSpaceAndContents) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card30", 31457280, &error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\Card30\\in", nullptr));
  ASSERT_TRUE(MakeFile(u"\\Card30\\in\\x", 4096));
  ASSERT_TRUE(MakeFile(u"\\Card30\\y", 1024));
  Shown shown;
  EXPECT_EQ(Show({u"\\Card30"}, SetBoxesAndPress(&shown, {}, kDoneCommand)), 0);
  // 31457280 / 1048576 = 30 MB, or 30720 of the smaller unit. This row writes that unit as KB
  // where the size row writes kB, so the two expected texts are spelled differently on purpose of
  // the comparison being exact.
  EXPECT_EQ(shown.texts[IDC_PROP_TOTAL], u"30.00 MB (30720.00 KB)");
  EXPECT_EQ(shown.texts[IDC_PROP_CONTAINS], u"2 Files, 1 Folders");
  EXPECT_EQ(shown.texts[IDC_PROP_SIZE], u"5.00 kB (5120 bytes)");
  EXPECT_FALSE(shown.texts[IDC_PROP_USED].empty());
  EXPECT_FALSE(shown.texts[IDC_PROP_FREE].empty());
}

// The command object on one item: its result, with the dialog driven by act.
HRESULT InvokeOn(const char16_t* path, UINT command, HWND owner, Act act) {
  ItemPtr item(MakeItemFromPath(path));
  ShellItem* array[] = {item.get()};
  void* object = nullptr;
  DWORD flags = 0;
  // The item is tested before its folder is used, as a path may yield no item. The result -2 marks
  // a failure to get the command object, apart from the 0 and 0x80004005 that the tests expect
  // from the command itself.
  if (!item || item->folder->GetUiObjectOf(owner, 1, array, MakeUiObjectId(kUiContextMenu), &flags, &object) != 0)
    return -2;
  ContextMenu* menu = static_cast<ContextMenu*>(object);
  HRESULT result = Drive(act, [&] { return static_cast<int>(menu->InvokeCommand(command, 0, 0)); });
  // The caller holds a reference to the command object and must give it back, after the modal call
  // is over.
  menu->Release();
  return result;
}

TEST_F(PropertiesDialogTest, ARecycledFileShowsWhereItCameFrom) {
  ASSERT_TRUE(MakeFile(u"\\Work\\gone.wav", 10));
  EXPECT_EQ(InvokeOn(u"\\Work\\gone.wav", kCmdDelete, owner.Handle(), [](HWND) { return true; }), 0);
  ASSERT_TRUE(shell_test::Exists(u"\\~Recycled\\gone.wav"));
  std::vector<ShellItem*> items = Items({u"\\~Recycled\\gone.wav"});
  items[0]->attributes |= kItemRecycled;  // as the bin's listing marks it
  Shown shown;
  // ShowProperties is called directly instead of through Show, because Show would make fresh items
  // from the paths and lose the recycled mark set above. The original path must come from what the
  // delete recorded, since the path in the bin holds just the name.
  Drive(SetBoxesAndPress(&shown, {}, IDCANCEL), [&] { return ShowProperties(owner.Handle(), 1, items.data()); });
  EXPECT_TRUE(shown.visible[IDC_PROP_CONTAINS]);
  EXPECT_EQ(shown.texts[IDC_PROP_CONTAINS], u"\\Work\\gone.wav");
  EXPECT_EQ(shown.texts[IDC_PROP_TYPE], u"Recycle Bin file");
}

TEST_F(PropertiesDialogTest, PropertiesThroughTheCommandObjectSucceedOnlyWithAWrite) {
  ASSERT_TRUE(MakeFile(u"\\Work\\a.wav", 10));
  Shown shown;
  // 0x80004005 is E_FAIL: the command reports failure when the dialog ends without a write, even
  // though the user pressed Done. A caller can therefore take 0 to mean that something changed.
  EXPECT_EQ(InvokeOn(u"\\Work\\a.wav", kCmdProperties, owner.Handle(), SetBoxesAndPress(&shown, {}, kDoneCommand)),
            static_cast<HRESULT>(0x80004005));
  EXPECT_EQ(InvokeOn(u"\\Work\\a.wav", kCmdProperties, owner.Handle(),
                     SetBoxesAndPress(&shown, {{IDC_PROP_HIDDEN, BST_CHECKED}}, kDoneCommand)),
            0);
  EXPECT_TRUE(GetFileAttributesW(u"\\Work\\a.wav") & FILE_ATTRIBUTE_HIDDEN);
}

// --- Format Flash Card ------------------------------------------------------------

struct BoxScript {
  int answer;
  bool pullCard;  // the card is removed while the question is up
};

// Answers each message box with the script's answer. With pullCard set, the card "Other" is
// removed before the answer is returned, so a Yes meets a card that is already gone. The flag is
// cleared at once, because the failure message asks here again and the card can be pulled just
// once.
int AnswerBox(const device::MessageBoxRecord&, void* context) {
  BoxScript* script = static_cast<BoxScript*>(context);
  if (script->pullCard) {
    std::string error;
    device::RemoveCard(u"Other", &error);
    script->pullCard = false;
  }
  return script->answer;
}

class FormatCardTest : public PropertiesDialogTest {
 protected:
  void SetUp() override {
    PropertiesDialogTest::SetUp();
    std::string error;
    ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
    ASSERT_TRUE(device::InsertCard(u"Other", 0, &error)) << error;
    ASSERT_TRUE(MakeFile(u"\\Card\\keep.wav", 300));
    ASSERT_TRUE(MakeFile(u"\\Other\\old.wav", 300));
  }

  // The dialog for cardPath; the list as shown, then Format pressed.
  int Format(const char16_t* cardPath, BoxScript script, std::vector<std::u16string>* listed, std::u16string* chosen) {
    // The hook keeps the address of script, a parameter of this method, so the script serves only
    // boxes raised before Format returns.
    device::SetMessageBoxAnswer(AnswerBox, &script);
    CommandState state;
    state.owner = owner.Handle();
    Act press = [listed, chosen](HWND dialog) {
      HWND list = GetDlgItem(dialog, IDC_FORMAT_CARDS);
      for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
        // LB_GETTEXT takes no buffer length, so the buffer has to be large enough for any card
        // name in the list.
        WCHAR text[MAX_PATH];
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        // The names are appended, so a vector used for a second call holds both lists. When
        // nothing is selected, LB_GETCURSEL is -1, matches no index and leaves chosen as it was.
        listed->push_back(text);
        if (i == SendMessageW(list, LB_GETCURSEL, 0, 0))
          *chosen = text;
      }
      PostMessageW(dialog, WM_COMMAND, IDC_FORMAT_START, 0);
      return true;
    };
    return Drive(press, [&] { return ShowFormatCard(owner.Handle(), &state, cardPath); });
  }

  // The texts in the order the boxes came up: the question first, then the outcome if the format
  // was tried.
  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : device::MessageBoxes())
      texts.push_back(box.text);
    return texts;
  }
};

TEST_F(FormatCardTest, YesFormatsThePreselectedCardOnly) {
  std::vector<std::u16string> listed;
  std::u16string chosen;
  EXPECT_EQ(Format(u"\\Other", {IDYES, false}, &listed, &chosen), 1);
  // "Storage Card" is not inserted by this fixture, so the device has it from the start; the two
  // added cards are listed before it.
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"Card", u"Other", u"Storage Card"}));
  EXPECT_EQ(chosen, u"Other");
  EXPECT_FALSE(shell_test::Exists(u"\\Other\\old.wav"));
  EXPECT_TRUE(shell_test::Exists(u"\\Other"));
  EXPECT_TRUE(shell_test::Exists(u"\\Card\\keep.wav"));
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], u"Flash card formatted successfully.");
  ASSERT_FALSE(owner.notices.empty());
  EXPECT_EQ(owner.notices.back().item1, u"\\Other");
}

TEST_F(FormatCardTest, NoAndAFailedFormatEndWithoutSuccessAndLoseNothing) {
  std::vector<std::u16string> listed;
  std::u16string chosen;
  EXPECT_EQ(Format(u"\\Other", {IDNO, false}, &listed, &chosen), 0);
  EXPECT_TRUE(shell_test::Exists(u"\\Other\\old.wav"));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], u"You are trying to format your storage card.\n!!! All data will be lost !!!\nAre you sure ?");

  // Cleared so that the counts below belong to the second attempt alone.
  device::ClearMessageBoxes();
  EXPECT_EQ(Format(u"\\Other", {IDYES, true}, &listed, &chosen), 0);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], u"Can't format selected storage card. Check if your card is unlocked.");
  std::string error;
  // Putting the card back shows that its files outlived the failed attempt. The notices checked
  // next cover both halves: neither No nor a failure may tell the owner of a change.
  ASSERT_TRUE(device::InsertCard(u"Other", 0, &error)) << error;
  EXPECT_TRUE(shell_test::Exists(u"\\Other\\old.wav"));
  EXPECT_TRUE(owner.notices.empty());
}

TEST_F(FormatCardTest, TheCommandObjectFormatsTheCardItem) {
  BoxScript yes = {IDYES, false};
  device::SetMessageBoxAnswer(AnswerBox, &yes);
  Act press = [](HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, IDC_FORMAT_START, 0);
    return true;
  };
  // The command object returns 0 for success where ShowFormatCard itself returns 1.
  EXPECT_EQ(InvokeOn(u"\\Other", kCmdFormat, owner.Handle(), press), 0);
  EXPECT_FALSE(shell_test::Exists(u"\\Other\\old.wav"));
  EXPECT_TRUE(shell_test::Exists(u"\\Card\\keep.wav"));
}

TEST_F(FormatCardTest, AnUnknownCardPreselectsTheFirstAndNoCardEndsAtOnce) {
  std::vector<std::u16string> listed;
  std::u16string chosen;
  EXPECT_EQ(Format(nullptr, {IDNO, false}, &listed, &chosen), 0);
  EXPECT_EQ(chosen, u"Card");
  std::string error;
  ASSERT_TRUE(device::ApplyCardSetting("", &error)) << error;
  CommandState state;
  unsigned beeps = device::BeepCount();
  // Called without Drive, since no dialog is expected to open; if one did, nothing would press its
  // buttons and the test would hang. The beep count is taken just before, so earlier beeps do not
  // matter.
  EXPECT_EQ(ShowFormatCard(owner.Handle(), &state, u"\\Card"), 0);
  EXPECT_EQ(device::BeepCount(), beeps + 1) << "no card: a stop beep";
}

}  // namespace
