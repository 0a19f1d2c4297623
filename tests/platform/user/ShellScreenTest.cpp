// The shell's soft-key bars, full-screen dialogs, the Back key and the
// tap-and-hold gesture.

#include <gtest/gtest.h>
#include <windows.h>

#include <aygshell.h>
#include <commctrl.h>

#include "../helpers/uires/UiTest.h"
#include "MessageLog.h"
#include "support/ScreenSupport.h"

#include <vocel/input.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing_support::PumpUntilIdle;
using user_test::Expected;
using user_test::kLParam;
using user_test::kWParam;

// Gives each test an owner window whose procedure records every message before the default
// handling. Tests make a bar for that owner, feed it keys or taps, and judge the outcome from the
// log.
class ShellScreen : public testing::Test {
 protected:
  void SetUp() override {
    // Messages left by an earlier test are handled before the log is attached, so they can't show
    // up in this one. The owner's own creation messages do get logged, which is why tests clear
    // the log before the part they check.
    PumpUntilIdle();
    s_log = &m_log;
    m_resources = testing_support::LoadUiResources();
    ASSERT_NE(m_resources, nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.lpszClassName = u"BarOwner";
    RegisterClassW(&windowClass);
    m_owner = CreateWindowExW(0, u"BarOwner", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // A test may have destroyed the owner itself. The log is detached last because destroying the
    // window still sends messages to OwnerProc, and m_log ends with the fixture.
    if (IsWindow(m_owner))
      DestroyWindow(m_owner);
    PumpUntilIdle();
    UnregisterClassW(u"BarOwner", nullptr);
    s_log = nullptr;
  }

  static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (s_log)
      s_log->Add(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // Makes a bar from a resource, or returns null if the shell refuses. Nobody destroys the bar by
  // hand, since it goes with m_owner.
  HWND Bar(UINT id, DWORD flags = 0) {
    SHMENUBARINFO bar = {};
    bar.cbSize = sizeof bar;
    bar.hwndParent = m_owner;
    bar.dwFlags = flags;
    bar.nToolBarId = id;
    bar.hInstRes = m_resources;
    return SHCreateMenuBar(&bar) ? bar.hwndMB : nullptr;
  }

  // Builds the lParam of WM_HOTKEY: the modifiers in the low word, with MOD_KEYUP marking a
  // release, and the key in the high word.
  static LPARAM KeyOf(UINT key, bool up) {
    return MAKELPARAM(up ? MOD_KEYUP : 0, key);
  }

  // The commands the owner got, in order.
  std::vector<WPARAM> Commands() {
    // Commands may still be waiting in the queue, so it is emptied before the log is read. The log
    // itself isn't cleared: a second call returns the earlier commands again.
    PumpUntilIdle();
    std::vector<WPARAM> commands;
    for (const user_test::Logged& entry : m_log.Entries()) {
      // The high word tells where the command came from, so only the low word, the command's
      // number, is kept.
      if (entry.message == WM_COMMAND)
        commands.push_back(LOWORD(entry.wParam));
    }
    return commands;
  }

  HMODULE m_resources = nullptr;
  HWND m_owner = nullptr;
  user_test::MessageLog m_log;
  // A window procedure gets no fixture pointer, so it reaches the current test's log through this
  // static. It is null between tests.
  static inline user_test::MessageLog* s_log = nullptr;
};

// ---- Soft-key bars ----

TEST_F(ShellScreen, BarLiesAcrossTheBottomAndGoesWithItsOwner) {
  HWND bar = Bar(IDR_BAR);
  ASSERT_NE(bar, nullptr);
  RECT place;
  GetWindowRect(bar, &place);
  // Measured rather than fixed, so the test holds on each screen size. With a 26-pixel bar on a
  // 320-pixel screen, the top would have to be at 294.
  int height = GetSystemMetrics(SM_CYMENU);
  EXPECT_EQ(place.top, GetSystemMetrics(SM_CYSCREEN) - height);
  EXPECT_EQ(place.bottom - place.top, height);
  EXPECT_EQ(place.right - place.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(SHFindMenuBar(m_owner), bar);
  DestroyWindow(m_owner);
  EXPECT_FALSE(IsWindow(bar));
}

TEST_F(ShellScreen, SoftKeysSendTheirCommandsToTheOwner) {
  HWND bar = Bar(IDR_BAR);
  ASSERT_NE(bar, nullptr);
  m_log.Clear();
  SendMessageW(bar, WM_HOTKEY, VK_TSOFT1, KeyOf(VK_TSOFT1, false));
  SendMessageW(bar, WM_HOTKEY, VK_TSOFT1, KeyOf(VK_TSOFT1, true));  // the release does nothing more
  // A tap on the left half counts as the left key.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  // One command from the key and one from the tap. A third would mean that the key's release had
  // counted as well.
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{IDM_SAVE, IDM_SAVE}));
}

TEST_F(ShellScreen, AKeyWithAPopUpOpensItAboveTheBar) {
  HWND bar = Bar(IDR_BAR);
  ASSERT_NE(bar, nullptr);
  m_log.Clear();
  // The soft key opens a menu with its own loop, and the SendMessageW below returns only when that
  // menu closes. The choice is therefore queued first: two steps down, then Return.
  PostMessageW(m_owner, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(m_owner, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(m_owner, WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(bar, WM_HOTKEY, VK_TSOFT2, KeyOf(VK_TSOFT2, false));
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{IDM_EXIT}));
  // The pop-up is looked up by the command of the key that opens it, passed in lParam.
  HMENU popup = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, IDM_MENU_KEY));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetMenuItemID(popup, 0), UINT(IDM_OPEN));
}

TEST_F(ShellScreen, ButtonsChangeTheirTextCommandAndState) {
  HWND bar = Bar(IDR_BAR);
  ASSERT_NE(bar, nullptr);
  WCHAR text[16] = {};
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT | TBIF_STATE;
  info.pszText = text;
  info.cchText = 16;
  // The result is the button's position, so 0 means the first button was found, not that the call
  // failed. An unknown command gives -1, as at the end of this test.
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, IDM_SAVE, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(std::u16string(text), u"Save");
  EXPECT_TRUE(info.fsState & TBSTATE_ENABLED);

  EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, IDM_SAVE, FALSE));
  m_log.Clear();
  SendMessageW(bar, WM_HOTKEY, VK_TSOFT1, KeyOf(VK_TSOFT1, false));
  // A disabled key sends nothing. The log stays empty here, so the later list holds just the
  // command sent after the change.
  EXPECT_TRUE(Commands().empty());

  // The mask names the fields to be written. The state is among them because the key was disabled
  // above and would otherwise stay silent. The new command replaces IDM_SAVE, so from then on the
  // button is found only as 400.
  info.dwMask = TBIF_TEXT | TBIF_COMMAND | TBIF_STATE;
  info.pszText = const_cast<LPWSTR>(u"Stop");
  info.idCommand = 400;
  info.fsState = TBSTATE_ENABLED;
  EXPECT_TRUE(SendMessageW(bar, TB_SETBUTTONINFOW, IDM_SAVE, reinterpret_cast<LPARAM>(&info)));
  SendMessageW(bar, WM_HOTKEY, VK_TSOFT1, KeyOf(VK_TSOFT1, false));
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{400}));
  EXPECT_FALSE(SendMessageW(bar, TB_ENABLEBUTTON, IDM_SAVE, TRUE));  // no such command any more
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 999, reinterpret_cast<LPARAM>(&info)), -1);
}

TEST_F(ShellScreen, ABarGivenAsAMenuTakesItsTopItemsAsKeys) {
  HWND bar = Bar(IDR_BAR_AS_MENU);
  ASSERT_NE(bar, nullptr);
  m_log.Clear();
  SendMessageW(bar, WM_HOTKEY, VK_TSOFT1, KeyOf(VK_TSOFT1, false));
  // One step down reaches the first entry of the second key's pop-up. As before, the choice must
  // be queued before the key opens the menu.
  PostMessageW(m_owner, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(m_owner, WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(bar, WM_HOTKEY, VK_TSOFT2, KeyOf(VK_TSOFT2, false));
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{IDM_DONE, IDM_RESET}));
}

TEST_F(ShellScreen, AMissingOrShortBarResourceMakesNoBar) {
  EXPECT_EQ(Bar(IDR_BAR_SHORT), nullptr);
  // Read straight after the failed call, before another call can change the error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(Bar(4242), nullptr);
  // A failed attempt must leave no half-made window behind. This has to be checked before the next
  // line, which does make a bar.
  EXPECT_EQ(FindWindowW(u"MenuBar", nullptr), nullptr);
  EXPECT_NE(Bar(0, SHCMBF_EMPTYBAR), nullptr);
}

// How Back is split between two receivers. A press and a release make two messages, so each count
// is 0 or 2.
struct BackCase {
  const char* name;
  LPARAM overrideFlags;        // SHCMBM_OVERRIDEKEY lParam; 0: none
  int hotKeysToOwner;          // WM_HOTKEY the owner gets for a press and release
  int keysToFocus;             // key messages the focus gets
};

class BackKey : public ShellScreen, public testing::WithParamInterface<BackCase> {};

TEST_P(BackKey, GoesToTheOwnerOrTheFocus) {
  HWND bar = Bar(IDR_BAR);
  ASSERT_NE(bar, nullptr);
  if (GetParam().overrideFlags) {
    EXPECT_TRUE(SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, GetParam().overrideFlags));
  }
  // The owner also has the focus, so both routes end in the same log and are told apart by
  // message: WM_HOTKEY for the bar's owner, WM_KEYDOWN and WM_KEYUP for the focus.
  SetFocus(m_owner);
  m_log.Clear();
  SendMessageW(bar, WM_HOTKEY, VK_TBACK, KeyOf(VK_TBACK, false));
  SendMessageW(bar, WM_HOTKEY, VK_TBACK, KeyOf(VK_TBACK, true));
  PumpUntilIdle();
  int hotKeys = 0;
  int keys = 0;
  for (const user_test::Logged& entry : m_log.Entries()) {
    if (entry.message == WM_HOTKEY) {
      EXPECT_EQ(HIWORD(entry.lParam), VK_TBACK);
      ++hotKeys;
    }
    // The condition adds 1 when it holds and 0 otherwise.
    keys += (entry.message == WM_KEYDOWN || entry.message == WM_KEYUP) && entry.wParam == VK_TBACK;
  }
  EXPECT_EQ(hotKeys, GetParam().hotKeysToOwner);
  EXPECT_EQ(keys, GetParam().keysToFocus);
}

// The low word of the flags picks what to change and the high word gives the new values, so each
// flag stands in both. Notifying and the default handling are independent: SHMBOF_NOTIFY adds the
// two hot keys, and SHMBOF_NODEFAULT takes away the two key messages.
INSTANTIATE_TEST_SUITE_P(Overrides, BackKey,
                         testing::Values(BackCase{"NotOverridden", 0, 0, 2},
                                         BackCase{"NotifyWithoutDefault", 0x30003, 2, 0},
                                         BackCase{"NotifyAndDefault", MAKELPARAM(SHMBOF_NOTIFY, SHMBOF_NOTIFY), 2, 2},
                                         BackCase{"DefaultOff", MAKELPARAM(SHMBOF_NODEFAULT, SHMBOF_NODEFAULT), 0,
                                                  0}),
                         [](const testing::TestParamInfo<BackCase>& info) { return info.param.name; });

// ---- Full-screen dialogs and Back in edit boxes ----

TEST_F(ShellScreen, InitDialogFillsTheScreenAboveTheBar) {
  // Starts small and off the corner, so a call that moved nothing would be noticed. No bar exists
  // here; its height is left free all the same.
  HWND dialog = CreateWindowExW(0, u"BarOwner", nullptr, WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
  ASSERT_TRUE(SHInitDialog(&info));
  RECT place;
  GetWindowRect(dialog, &place);
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.top, 0);
  EXPECT_EQ(place.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(place.bottom, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMENU));
  // The mask is still SHIDIM_FLAGS from the first call, so changing the flags is enough.
  info.dwFlags = SHIDIF_FULLSCREENNOMENUBAR;
  ASSERT_TRUE(SHInitDialog(&info));
  GetWindowRect(dialog, &place);
  EXPECT_EQ(place.bottom, GetSystemMetrics(SM_CYSCREEN));
  info.hDlg = nullptr;
  EXPECT_FALSE(SHInitDialog(&info));
  DestroyWindow(dialog);
}

TEST_F(ShellScreen, BackHandedToAnEditDeletesOneCharacterOnRelease) {
  HWND edit = CreateWindowExW(0, WC_EDIT, u"abc", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, m_owner, nullptr, nullptr,
                              nullptr);
  SetFocus(edit);
  // The caret at the end, the whole text selected (as a field is entered),
  // part of it selected: one character goes each time, the one before the
  // selection's end.
  const struct {
    int start, end;
    const char16_t* left;
  } cases[] = {{3, 3, u"ab"}, {0, -1, u"ab"}, {0, 2, u"ac"}};
  for (const auto& each : cases) {
    // Each pass shortens the text, so it is put back before the next. For 0 to 2 the selection is
    // "ab": only "b", the character before its end, goes, which leaves "ac".
    SetWindowTextW(edit, u"abc");
    SendMessageW(edit, EM_SETSEL, each.start, each.end);
    SHSendBackToFocusWindow(WM_HOTKEY, VK_TBACK, KeyOf(VK_TBACK, false));
    // Still three characters after the press. Deleting on both press and release would take two.
    EXPECT_EQ(GetWindowTextLengthW(edit), 3);
    SHSendBackToFocusWindow(WM_HOTKEY, VK_TBACK, KeyOf(VK_TBACK, true));
    WCHAR text[8];
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), each.left) << each.start << "-" << each.end;
  }
}

// ---- Tap-and-hold ----

TEST_F(ShellScreen, AReleaseBeforeTheHoldTimeIsNoGestureAndStaysQueued) {
  // SHRecognizeGesture watches the queue while it waits, so the stylus input has to be there
  // before the call.
  PostMessageW(m_owner, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(21, 20));  // within the tolerance
  PostMessageW(m_owner, WM_LBUTTONUP, 0, MAKELPARAM(21, 20));
  SHRGINFO gesture = {sizeof(SHRGINFO), m_owner, {20, 20}, SHRG_RETURNCMD};
  EXPECT_EQ(SHRecognizeGesture(&gesture), 0u);
  MSG msg;
  // The small move has been used up, but the release is left for the window, which still needs it
  // to complete an ordinary tap.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_LBUTTONUP));
}

TEST_F(ShellScreen, AMoveBeyondTheToleranceIsNoGesture) {
  // 20 pixels from the start at 20, 20. No release is queued, so the move alone has to end the
  // wait.
  PostMessageW(m_owner, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 20));
  SHRGINFO gesture = {sizeof(SHRGINFO), m_owner, {20, 20}, SHRG_RETURNCMD};
  EXPECT_EQ(SHRecognizeGesture(&gesture), 0u);
}

TEST_F(ShellScreen, HoldingStillIsATapAndHold) {
  // For a child window the menu argument is its identifier. The parent's WM_NOTIFY carries this 12
  // in wParam.
  HWND child = CreateWindowExW(0, u"BarOwner", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, m_owner,
                               reinterpret_cast<HMENU>(12), nullptr, nullptr);
  SHRGINFO gesture = {sizeof(SHRGINFO), child, {20, 20}, SHRG_RETURNCMD | SHRG_NOTIFYPARENT};
  m_log.Clear();
  // Nothing is queued, so the wait runs its full time and ends as a hold. SHRG_RETURNCMD is what
  // makes the gesture come back as the result.
  EXPECT_EQ(SHRecognizeGesture(&gesture), DWORD(GN_CONTEXTMENU));
  m_log.KeepOnly({WM_NOTIFY});
  EXPECT_SEQUENCE(m_log, std::vector<Expected>{{m_owner, WM_NOTIFY, kWParam, 12, 0}});
  DestroyWindow(child);
}

// ---- Keys from the keyboard ----

TEST_F(ShellScreen, TheSoftKeysAndBackReachTheActiveBar) {
  HWND bar = Bar(IDR_BAR);
  ASSERT_NE(bar, nullptr);
  // Without this override Back would go to the focus as a key, and the owner would get no
  // WM_HOTKEY for it.
  SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, 0x30003);
  SetForegroundWindow(m_owner);
  m_log.Clear();
  for (BYTE key : {BYTE(VK_TSOFT1), BYTE(VK_TBACK)}) {
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  }
  // keybd_event only queues the input; Commands handles it. It must also run before KeepOnly,
  // which drops the WM_COMMAND entries from the log.
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{IDM_SAVE}));
  m_log.KeepOnly({WM_HOTKEY});
  EXPECT_SEQUENCE(m_log, std::vector<Expected>{{m_owner, WM_HOTKEY, kLParam, 0, KeyOf(VK_TBACK, false)},
                                               {m_owner, WM_HOTKEY, kLParam, 0, KeyOf(VK_TBACK, true)}});
}

TEST_F(ShellScreen, WithoutABarBackIsAnOrdinaryKey) {
  HWND bar = Bar(IDR_BAR);
  // Claims Back first, so the test shows that destroying the bar undoes the claim and not merely
  // that none was made.
  SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, 0x30003);
  DestroyWindow(bar);  // the shell lets the keys go again
  SetFocus(m_owner);
  m_log.Clear();
  keybd_event(VK_TBACK, 0, 0, 0);
  keybd_event(VK_TBACK, 0, KEYEVENTF_KEYUP, 0);
  PumpUntilIdle();
  // WM_HOTKEY stays in the filter so that a stray one breaks the expected sequence instead of
  // being dropped unseen.
  m_log.KeepOnly({WM_KEYDOWN, WM_KEYUP, WM_HOTKEY});
  EXPECT_SEQUENCE(m_log, std::vector<Expected>{{m_owner, WM_KEYDOWN, kWParam, VK_TBACK, 0},
                                               {m_owner, WM_KEYUP, kWParam, VK_TBACK, 0}});
}

// ---- A message box over a window with a bar ----

struct BoxInput {
  const char* name;
  std::vector<BYTE> keys;  // each pressed and released once the box is up
  bool tapTheBar;          // then a tap on the bar's left key
  int expected;            // the box's answer
};

void PrintTo(const BoxInput& input, std::ostream* out) { *out << input.name; }

// Presses the keys once the box is up; a box that is still up a while
// later is ended with kNobodyAnswered, so a box the keys miss fails the
// test rather than hanging it.
constexpr int kNobodyAnswered = 99;
// A timer procedure has no parameter for the test's own data, so the current case is passed
// through these variables.
const BoxInput* s_boxInput = nullptr;
bool s_typed = false;

void CALLBACK TypeIntoTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = FindWindowW(u"Dialog", u"Question");
  // The box isn't up yet; the timer repeats, so a later tick tries again.
  if (!box)
    return;
  // The first tick that finds the box types, and the next one finds it still up only if no key
  // answered it. EndDialog then makes MessageBoxW return 99.
  if (s_typed) {
    KillTimer(nullptr, timer);
    EndDialog(box, kNobodyAnswered);
    return;
  }
  s_typed = true;
  for (BYTE key : s_boxInput->keys) {
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  }
  if (s_boxInput->tapTheBar) {
    // The middle of the bar's height: with a 320-pixel screen and a 26-pixel bar, 320 - 13 = 307.
    // An x of 4 lies in the left key.
    const int y = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMENU) / 2;
    device::InjectStylus(device::Stylus::Down, 4, y);
    device::InjectStylus(device::Stylus::Up, 4, y);
  }
}

// Runs the bar fixture with VOCEL_MESSAGEBOX removed from the environment, so that the typed input
// decides the answer, and puts the value back for the tests that follow.
class BoxOverABar : public ShellScreen, public testing::WithParamInterface<BoxInput> {
 protected:
  void SetUp() override {
    ShellScreen::SetUp();
    const char* answer = std::getenv("VOCEL_MESSAGEBOX");
    // Copied because the pointer from getenv may no longer be valid after unsetenv.
    m_answer = answer ? answer : "";
    unsetenv("VOCEL_MESSAGEBOX");  // the user answers this box
  }
  void TearDown() override {
    if (!m_answer.empty())
      setenv("VOCEL_MESSAGEBOX", m_answer.c_str(), 1);
    ShellScreen::TearDown();
  }
  std::string m_answer;
};

// While the box is up every key and tap is the box's: the soft keys and
// Back of the bar behind it, and taps on that bar, reach nothing behind.
TEST_P(BoxOverABar, TakesEveryKeyAndTap) {
  HWND bar = Bar(IDR_BAR);
  ASSERT_NE(bar, nullptr);
  SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, 0x30003);
  SetForegroundWindow(m_owner);
  PumpUntilIdle();
  m_log.Clear();
  // Set before the timer starts, since its procedure reads both. The message box blocks this
  // thread, and its own loop runs the timer.
  s_boxInput = &GetParam();
  s_typed = false;
  SetTimer(nullptr, 0, 300, TypeIntoTheBox);
  EXPECT_EQ(MessageBoxW(m_owner, u"Really?", u"Question", MB_OKCANCEL), GetParam().expected);
  s_boxInput = nullptr;
  // Also handles whatever is still queued, so a late command or hot key can't slip past the two
  // checks.
  EXPECT_EQ(Commands(), std::vector<WPARAM>{});
  m_log.KeepOnly({WM_HOTKEY});
  EXPECT_EQ(m_log.Entries().size(), 0u);
}

// In the first case 99 is the wanted result: the box outlived the soft keys and the tap. The
// second presses both soft keys before Return, so an answer from either of them would show.
INSTANTIATE_TEST_SUITE_P(
    Input, BoxOverABar,
    testing::Values(BoxInput{"SoftKeysAndTapsBehindDoNothing", {VK_TSOFT1, VK_TSOFT2, VK_TSOFT1}, true, kNobodyAnswered},
                    BoxInput{"TheActionKeyAnswers", {VK_TSOFT1, VK_TSOFT2, VK_RETURN}, false, IDOK},
                    BoxInput{"BackCancels", {VK_TBACK}, false, IDCANCEL}),
    [](const testing::TestParamInfo<BoxInput>& info) { return std::string(info.param.name); });

// Looks the function up by name in the loaded library, so one that is built in but not exported
// would fail here.
TEST(ShellExports, UnregisterFunc1IsAnExportOfTheCoreLibrary) {
  typedef BOOL (*UnregisterFunc1)(UINT, UINT);
  UnregisterFunc1 function =
      reinterpret_cast<UnregisterFunc1>(GetProcAddressW(GetModuleHandleW(u"coredll.dll"), u"UnregisterFunc1"));
  ASSERT_NE(function, nullptr);
  EXPECT_TRUE(function(MOD_WIN, VK_APP1));
}

}  // namespace
