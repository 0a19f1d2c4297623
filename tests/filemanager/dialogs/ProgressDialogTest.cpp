// The progress window driven through its messages, and cancelled halfway
// through real operations from its Cancel command: sources and the files a
// copy would have replaced survive every cancel.

#include "filemanager/operations/LibraryContextMenu.h"
#include "filemanager/dialogs/ProgressMsg.h"
#include "filemanager/operations/ShellCommands.h"
#include "foundation/FileFinder.h"
#include "resources/resource.h"
#include "filemanager/operations/FileOpTestSupport.h"
#include "filemanager/items/ShellTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace fileop_test;
using shell_test::ItemPtr;

// Drives the progress window by messages and reads back its bars and texts, then runs copy, move
// and delete through a context menu while a file-call hook posts Cancel. The message tests share
// one handle, m_window, which Open sets, Send uses and TearDown destroys. In the cancel tests the
// operation makes its own window and the hook finds it by title. Each operation is repeated from a
// fresh tree with the cancel one file call later, until it ends before the cancel is due.
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005);

std::u16string TextOf(HWND dialog, int id) {
  WCHAR text[512] = u"";
  GetDlgItemTextW(dialog, id, text, 512);
  return text;
}

struct BarState {
  int position;
  int limit;
};

BarState BarOf(HWND dialog, int id) {
  HWND bar = GetDlgItem(dialog, id);
  return {static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)),
          static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0))};
}

class ProgressDialogTest : public shell_test::ShellLibraryTest {
 protected:
  void TearDown() override {
    if (IsWindow(m_window))
      DestroyWindow(m_window);
    ShellLibraryTest::TearDown();
  }

  HWND Open(DWORD range, BOOL fileBar) {
    ProgressParams params = {kProgressParamsSize, nullptr, nullptr, range, 0, 0, 0};
    m_window = fileBar ? CreateProgressWindowWithFileBar(&params) : CreateProgressWindow(&params);
    return m_window;
  }

  // SendMessageW returns once the window has handled the message, so bars and texts can be read
  // straight after it. For the bar messages the answer is the cancel state: 0 to go on, 1 once
  // cancelled.
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0) { return SendMessageW(m_window, message, wParam, lParam); }
  LRESULT SendText(UINT message, const char16_t* text) {
    return Send(message, 0, reinterpret_cast<LPARAM>(text));
  }

  HWND m_window = nullptr;
};

// The size must match exactly: one byte less or more is refused just like 0, by both creating
// functions. The correct record at the end shows that the refusals come from the size and not from
// a window that never opens.
TEST_F(ProgressDialogTest, ARecordOfAnotherSizeMakesNoWindow) {
  for (DWORD size : {0u, 24u, 28u, kProgressParamsSize - 1, kProgressParamsSize + 1}) {
    ProgressParams params = {size, nullptr, nullptr, 10, 0, 0, 0};
    EXPECT_EQ(CreateProgressWindow(&params), nullptr) << size;
    EXPECT_EQ(CreateProgressWindowWithFileBar(&params), nullptr) << size;
  }
  EXPECT_EQ(CreateProgressWindow(nullptr), nullptr);
  ASSERT_NE(Open(10, FALSE), nullptr);
  EXPECT_EQ(BarOf(m_window, IDC_PROGRESS_TOTAL).limit, 10);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(m_window, IDC_PROGRESS_FILE)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_window, IDC_PROGRESS_TOTAL)));
}

// Each row expects the state of both bars, so a message that moves the wrong bar fails too.
struct BarStep {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  BarState total;
  BarState file;
};

// One window with both bars, each row sent in turn.
const BarStep kBarSteps[] = {
    {kProgressStepTotal, kProgressStep, 0, {1, 100}, {0, 100}},
    {kProgressStepTotal, 10, 1, {11, 100}, {0, 100}},
    {kProgressStepTotal, 50, 0, {50, 100}, {0, 100}},
    {kProgressStepTotal, 99, 0, {99, 100}, {0, 100}},
    // A step to or past the end fills the bar rather than being dropped.
    {kProgressStepTotal, 100, 1, {100, 100}, {0, 100}},
    {kProgressSetTotalRange, 5, 20, {5, 20}, {0, 100}},
    {kProgressStepTotal, 25, 0, {20, 20}, {0, 100}},
    {kProgressSetFileRange, 0, 4096, {20, 20}, {0, 4096}},
    {kProgressStepFile, 1000, 1, {20, 20}, {1000, 4096}},
    {kProgressStepFile, 1000, 1, {20, 20}, {2000, 4096}},
    {kProgressStepFile, kProgressStep, 0, {20, 20}, {2001, 4096}},
    {kProgressSetFileRange, 2001, 4096, {20, 20}, {2001, 4096}},
};

// Rows build on each other, so their order matters. With lParam 1 the amount is added, with 0 it
// is the new position, and kProgressStep adds one: 0 becomes 1, then 1 + 10 gives 11, then 50 is
// set outright. A step past the end stops at the limit: 99 + 100 gives 100, and 25 in a range of
// 20 gives 20. A range message sets the position from wParam and the limit from lParam.
TEST_F(ProgressDialogTest, BarMessagesMoveTheBarsAndAnswerNotCancelled) {
  ASSERT_NE(Open(100, TRUE), nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(m_window, IDC_PROGRESS_FILE)));
  int row = 0;
  for (const BarStep& step : kBarSteps) {
    EXPECT_EQ(Send(step.message, step.wParam, step.lParam), 0) << "row " << row;
    BarState total = BarOf(m_window, IDC_PROGRESS_TOTAL);
    BarState file = BarOf(m_window, IDC_PROGRESS_FILE);
    EXPECT_EQ(total.position, step.total.position) << "row " << row;
    EXPECT_EQ(total.limit, step.total.limit) << "row " << row;
    EXPECT_EQ(file.position, step.file.position) << "row " << row;
    EXPECT_EQ(file.limit, step.file.limit) << "row " << row;
    ++row;
  }
}

// The window is cancelled first, so that an answer of 0 stands out: the file messages still say 0
// while the total message says 1. Without a file bar, an operation must ask through the total bar
// to learn of a cancel.
TEST_F(ProgressDialogTest, WithoutAFileBarFileMessagesAreNotAnswered) {
  ASSERT_NE(Open(100, FALSE), nullptr);
  SendMessageW(m_window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(Send(kProgressStepFile, 10, 1), 0);
  EXPECT_EQ(Send(kProgressSetFileRange, 0, 10), 0);
  EXPECT_EQ(Send(kProgressStepTotal, 10, 1), 1);
}

TEST_F(ProgressDialogTest, AfterCancelTheBarsStandStillAndEveryBarMessageAnswersCancelled) {
  ASSERT_NE(Open(100, TRUE), nullptr);
  ASSERT_EQ(Send(kProgressStepTotal, 30, 0), 0);
  // The soft key's command arrives through the queue, while a bar message pumps it.
  PostMessageW(m_window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(Send(kProgressStepTotal, 10, 1), 1);
  // The snapshot is taken after the first cancelled answer, so the test leaves open whether that
  // step still moved the bar from 30 to 40. From here on nothing may move.
  BarState total = BarOf(m_window, IDC_PROGRESS_TOTAL);
  BarState file = BarOf(m_window, IDC_PROGRESS_FILE);
  EXPECT_EQ(Send(kProgressStepTotal, 10, 1), 1);
  EXPECT_EQ(Send(kProgressStepTotal, kProgressStep, 0), 1);
  EXPECT_EQ(Send(kProgressSetTotalRange, 0, 500), 1);
  EXPECT_EQ(Send(kProgressStepFile, 10, 1), 1);
  EXPECT_EQ(Send(kProgressSetFileRange, 3, 7), 1);
  EXPECT_EQ(BarOf(m_window, IDC_PROGRESS_TOTAL).position, total.position);
  EXPECT_EQ(BarOf(m_window, IDC_PROGRESS_TOTAL).limit, total.limit);
  EXPECT_EQ(BarOf(m_window, IDC_PROGRESS_FILE).position, file.position);
  EXPECT_EQ(BarOf(m_window, IDC_PROGRESS_FILE).limit, file.limit);
  // Neither Cancel nor a close ends the window: the operation does.
  SendMessageW(m_window, WM_CLOSE, 0, 0);
  SendMessageW(m_window, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindow(m_window));
}

struct TextCase {
  const char* name;
  UINT labelMessage;
  const char16_t* label;
  UINT lineMessage;
  const char16_t* line;
  int lineId;
  const char16_t* shown;
};

const char16_t kFiftyChars[] = u"\\My Documents\\Recordings\\2026\\long file name12.wav";
// Fifty characters and the terminator. The long-path case depends on this length: dropping the
// first 14, "\My Documents\", leaves the 36 that are shown after the dots.
static_assert(sizeof(kFiftyChars) / sizeof(char16_t) == 51);

// A label of 4 characters gets ": " after it, one of 30 is joined directly, and one of 35 is cut
// to 30 first. The limit of 39 holds for the text without its label: "To: " and 39 characters make
// a line of 43.
const TextCase kTextCases[] = {
    {"ShortLabelGetsColon", kProgressSetLabel1, u"From", kProgressSetLine1, u"\\a.wav", IDC_PROGRESS_LINE1,
     u"From: \\a.wav"},
    {"ThirtyCharLabelGetsNoColon", kProgressSetLabel2, u"123456789012345678901234567890", kProgressSetLine2, u"x",
     IDC_PROGRESS_LINE2, u"123456789012345678901234567890x"},
    {"LongLabelIsCutAtThirty", kProgressSetLabel1, u"123456789012345678901234567890EXTRA", kProgressSetLine1, u"x",
     IDC_PROGRESS_LINE1, u"123456789012345678901234567890x"},
    {"EmptyLabelStaysEmpty", kProgressSetLabel2, u"", kProgressSetLine2, u"\\b", IDC_PROGRESS_LINE2, u"\\b"},
    // 39 characters on a 240-pixel screen: "..." and the last 36.
    {"LongPathShowsItsTail", kProgressSetLabel2, u"To", kProgressSetLine2, kFiftyChars, IDC_PROGRESS_LINE2,
     u"To: ...Recordings\\2026\\long file name12.wav"},
    {"ThirtyNineCharsFit", kProgressSetLabel1, nullptr, kProgressSetLine1, u"123456789012345678901234567890123456789",
     IDC_PROGRESS_LINE1, u"123456789012345678901234567890123456789"},
};

class ProgressTexts : public ProgressDialogTest, public testing::WithParamInterface<TextCase> {};

TEST_P(ProgressTexts, LineIsLabelAndTextCutToTheScreen) {
  // The expected cuts are worked out for this width, so another screen stops the test here and
  // does not fail on the texts.
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  ASSERT_NE(Open(10, FALSE), nullptr);
  const TextCase& c = GetParam();
  SendText(c.labelMessage, c.label);
  SendText(c.lineMessage, c.line);
  EXPECT_EQ(TextOf(m_window, c.lineId), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressTexts, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Real texts are set first, so that ignoring a null can be told from clearing the text.
TEST_F(ProgressDialogTest, TitleAndSecondLineIgnoreNull) {
  ASSERT_NE(Open(10, FALSE), nullptr);
  SendText(kProgressSetTitle, u"Copying Files");
  SendText(kProgressSetLine2, u"\\a");
  SendText(kProgressSetTitle, nullptr);
  SendText(kProgressSetLine2, nullptr);
  EXPECT_EQ(TextOf(m_window, IDC_PROGRESS_TITLE), u"Copying Files");
  EXPECT_EQ(TextOf(m_window, IDC_PROGRESS_LINE2), u"\\a");
}

TEST_F(ProgressDialogTest, SpeedTextWaitsForTheIntervalThenShowsKilobytesPerSecond) {
  ASSERT_NE(Open(10, FALSE), nullptr);
  Send(kProgressRestartSpeed, 0);
  Send(kProgressAddBytes, 1 << 20);
  EXPECT_EQ(TextOf(m_window, IDC_PROGRESS_SPEED), u"") << "the 3 s interval has not passed";
  Send(kProgressRestartSpeed, 1);
  DWORD start = GetTickCount();
  // Sends bytes until a text appears or 5 s are over, 2 s more than the interval. The unsigned
  // subtraction stays right when the tick count wraps to zero.
  while (TextOf(m_window, IDC_PROGRESS_SPEED).empty() && GetTickCount() - start < 5000)
    Send(kProgressAddBytes, 1024);
  std::u16string speed = TextOf(m_window, IDC_PROGRESS_SPEED);
  // The shortest text of the expected form is like "(0.0 kB/s)", 10 characters. This must stop the
  // test, because size() - 6 below would wrap round on a text shorter than 6.
  ASSERT_GE(speed.size(), 10u);
  EXPECT_EQ(speed.front(), u'(');
  EXPECT_EQ(speed.substr(speed.size() - 6), u" kB/s)");
  EXPECT_NE(speed.find(u'.'), std::u16string::npos);
}

// --- cancel halfway through real operations -----------------------------------

struct CancelScenario {
  const char* name;
  UINT command;
  std::vector<const char16_t*> paths;
  const char16_t* destination;  // null: none
  std::vector<Replacement> replacements;
  bool (*complete)();  // what a run that was not cancelled leaves
};

void MakeSources() {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\src", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\src\\sub", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\a.wav", Bytes(u"a", 70000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\sub\\b.ogg", Bytes(u"b", 20000)));
  // Ten small files add file calls, and so more moments to cancel at. Their lengths run from 100
  // to 109, so no two are alike.
  for (int i = 0; i < 10; ++i) {
    std::u16string path = u"\\Work\\src\\n" + std::u16string(1, u'0' + i) + u".txt";
    ASSERT_TRUE(WriteDeviceFile(path.c_str(), Bytes(path, 100 + i)));
  }
  // Old files a copy replaces: they must come back when it is cancelled.
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\src", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\a.wav", Bytes(u"old a", 5000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\n3.txt", Bytes(u"old n3", 50)));
}

const std::vector<Replacement> kReplaced = {{u"\\Card\\src\\a.wav", u"\\Work\\src\\a.wav"},
                                            {u"\\Card\\src\\n3.txt", u"\\Work\\src\\n3.txt"}};

bool CopiedOver() {
  return ReadDeviceFile(u"\\Card\\src\\a.wav") == ReadDeviceFile(u"\\Work\\src\\a.wav") &&
         ReadDeviceFile(u"\\Card\\src\\sub\\b.ogg") == Bytes(u"b", 20000);
}

// The source is gone after a move, so a.wav is checked against the bytes MakeSources wrote;
// CopiedOver can still compare it with the source.
bool MovedOver() {
  return ReadDeviceFile(u"\\Card\\src\\a.wav") == Bytes(u"a", 70000) && GetFileAttributesW(u"\\Work\\src") == INVALID_FILE_ATTRIBUTES;
}

bool SourceGone() {
  return GetFileAttributesW(u"\\Work\\src") == INVALID_FILE_ATTRIBUTES;
}

const CancelScenario kCancelScenarios[] = {
    {"Copy", kCmdCopy, {u"\\Work\\src"}, u"\\Card", kReplaced, CopiedOver},
    {"Move", kCmdMove, {u"\\Work\\src"}, u"\\Card", kReplaced, MovedOver},
    {"Delete", kCmdDelete, {u"\\Work\\src"}, nullptr, {}, SourceGone},
};

class ProgressCancel : public ProgressDialogTest, public testing::WithParamInterface<CancelScenario> {
 protected:
  void SetUp() override {
    ProgressDialogTest::SetUp();
    std::string error;
    ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  }
  // The hook comes off first: its context is a local of the test body, which is gone by now.
  void TearDown() override {
    device::SetFileCallHook(nullptr, nullptr);
    ProgressDialogTest::TearDown();
  }

  // Gives each run the same start, whatever the last cancel left behind. The card stays in and
  // only its src folder is cleared. \Work must have gone with the other roots, because
  // CreateDirectoryW fails on a folder that exists.
  void Reset() {
    for (const auto& root : kRoots) {
      if (root != u"\\Card")
        DeleteTree(root.c_str());
    }
    DeleteTree(u"\\Card\\src");
    ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
    MakeSources();
  }

  HRESULT Run(OwnerWindow& owner) {
    const CancelScenario& scenario = GetParam();
    std::vector<ItemPtr> items;
    std::vector<ShellItem*> array;
    for (const char16_t* path : scenario.paths) {
      items.emplace_back(MakeItemFromPath(path));
      array.push_back(items.back().get());
    }
    ItemPtr destination(scenario.destination ? MakeItemFromPath(scenario.destination) : nullptr);
    void* object = nullptr;
    DWORD flags = 0;
    // The first item's folder answers for the whole array, so the paths of a scenario have to
    // share one folder.
    EXPECT_EQ(array[0]->folder->GetUiObjectOf(owner.Handle(), static_cast<UINT>(array.size()), array.data(),
                                              MakeUiObjectId(kUiContextMenu), &flags, &object),
              0);
    if (!object)
      return -2;
    ContextMenu* menu = static_cast<ContextMenu*>(object);
    // The destination travels as a number, 0 when the scenario has none. Its owner lives until Run
    // returns, so the pointer holds for the whole command.
    HRESULT result = menu->InvokeCommand(GetParam().command, reinterpret_cast<uintptr_t>(destination.get()), 0);
    menu->Release();
    return result;
  }

  // At the chosen file call the user presses Cancel on the progress window.
  struct CancelPoint {
    unsigned long at;
    // Stays false when no progress window was up at that call; such a run has to complete.
    bool pressed;
  };
  static DWORD PressCancel(unsigned long ordinal, const char*, void* context) {
    CancelPoint* point = static_cast<CancelPoint*>(context);
    if (ordinal == point->at) {
      HWND progress = FindWindowW(nullptr, u"Progress");
      if (progress) {
        // Posted, not sent: the hook runs inside a file call, so the command waits in the queue
        // until messages are next taken, as a key press would.
        PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
        point->pressed = true;
      }
    }
    return 0;
  }
};

TEST_P(ProgressCancel, ACancelAtAnyFileCallLosesNothing) {
  OwnerWindow owner;  // says yes to every question
  unsigned cancelled = 0;  // runs that the cancel ended with a failure
  // Ends only by the break below or a failed assertion. If an operation makes 40 calls, runs 1 to
  // 40 reach their call and run 41 does not, which ends the sweep after a full, undisturbed run
  // has been checked too.
  for (CancelPoint point = {1, false};; point = {point.at + 1, false}) {
    Reset();
    // One owner serves all runs, and notices of an earlier run would be judged as this one's.
    owner.notices.clear();
    std::map<std::u16string, std::string> before = RootsCensus();
    device::SetFileCallHook(PressCancel, &point);
    HRESULT result = Run(owner);
    unsigned long calls = device::FileCallCount();
    device::SetFileCallHook(nullptr, nullptr);
    std::vector<std::u16string> lost = LostFromRoots(before, GetParam().replacements);
    ASSERT_TRUE(lost.empty()) << "cancel at call " << point.at << " lost "
                              << std::string(lost[0].begin(), lost[0].end());
    EXPECT_EQ(FindWindowW(nullptr, u"Progress"), nullptr) << "the window outlived its operation";
    // A cancel fails the command; one pressed after its last step comes too late.
    if (point.pressed && result == kFailed) {
      ++cancelled;
      for (const auto& notice : owner.notices)
        EXPECT_FALSE(notice.item1 == u"\\Work\\src" && notice.event == kEventFolderGone) << "reported gone, still there";
    } else {
      // Comes here when no window was up, when the call was never reached, or when the press came
      // too late. In each case the operation has to succeed in full.
      EXPECT_TRUE(result == 0 && GetParam().complete()) << "call " << point.at << " result " << result;
    }
    if (calls < point.at)
      break;
    ASSERT_LT(point.at, 5000u) << "the operation does not end";
  }
  // Without a window nothing is pressed and the runs would simply complete, so the sweep must show
  // that some cancels took effect.
  EXPECT_GT(cancelled, 5u) << "the operation showed no progress window";
}

INSTANTIATE_TEST_SUITE_P(Operations, ProgressCancel, testing::ValuesIn(kCancelScenarios),
                         [](const testing::TestParamInfo<CancelScenario>& info) { return info.param.name; });

}  // namespace
