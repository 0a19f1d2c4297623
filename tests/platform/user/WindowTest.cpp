// Windows: creation, destruction, subclassing, window longs, text, the tree.

#include "WindowFixture.h"

#include <cstring>
#include <thread>

namespace {

using namespace user_test;

// Drives windows through the public calls and checks both the state they report and the messages
// they receive. The usual path is to make windows with MakeWindow, act on them, thin out m_log
// with KeepOnly and compare the rest, in order, with EXPECT_SEQUENCE. LogProc fills that log, so a
// test that installs its own procedure must forward to it if it wants entries. Windows from
// MakeWindow are destroyed in TearDown, while classes and windows a test creates directly are its
// own to remove. The screen metrics at the end need no window and use no fixture.
class WindowTest : public WindowFixture {};

// EqualRect gives only yes or no, so the actual edges are streamed into the failure text.
void ExpectRect(const RECT& actual, const RECT& expected) {
  EXPECT_TRUE(EqualRect(&actual, &expected)) << actual.left << "," << actual.top << "," << actual.right << ","
                                             << actual.bottom;
}

TEST_F(WindowTest, CreatePassesTheCreateParametersAndSendsNoNonClientMessages) {
  // A window procedure is a plain function pointer and a local struct cannot capture locals, so
  // the results travel through statics. Only the address of s_param matters, as a pointer to
  // recognise again.
  static CREATESTRUCTW s_seen;
  static int s_param;
  struct Capture {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      // The structure behind lParam is lent for the length of the message, so it is copied here
      // for checks made after creation.
      if (message == WM_CREATE)
        s_seen = *reinterpret_cast<CREATESTRUCTW*>(lParam);
      // Forwarding to LogProc puts these messages into m_log even though the class is not the
      // fixture's.
      return LogProc(window, message, wParam, lParam);
    }
  };
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = Capture::Proc;
  windowClass.lpszClassName = u"Capture";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, u"Capture", u"Title", WS_POPUP, 3, 4, 50, 60, nullptr, nullptr,
                                nullptr, &s_param);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(s_seen.lpCreateParams, &s_param);
  EXPECT_EQ(s_seen.style, static_cast<LONG>(WS_POPUP));
  EXPECT_EQ(s_seen.dwExStyle, static_cast<DWORD>(WS_EX_TOPMOST));
  EXPECT_EQ(s_seen.x, 3);
  EXPECT_EQ(s_seen.cy, 60);
  EXPECT_EQ(std::u16string(s_seen.lpszName), u"Title");
  EXPECT_EQ(std::u16string(s_seen.lpszClass), u"Capture");
  // The log is compared unfiltered, so one extra message, such as WM_NCCREATE, would fail the
  // test. The popup has no border, so its client size equals the 50 by 60 asked for. MAKELPARAM
  // puts the first value in the low word: 60 * 65536 + 50.
  EXPECT_SEQUENCE(m_log, {{window, WM_CREATE, kAny, 0, 0},
                          {window, WM_SIZE, kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(50, 60)},
                          {window, WM_MOVE, kLParam, 0, MAKELPARAM(3, 4)}});
  // This window is not in m_windows, and its class can be unregistered only once the window is
  // gone.
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassW(u"Capture", nullptr));
}

TEST_F(WindowTest, VisibleTopLevelWindowIsShownActivatedAndFocused) {
  HWND window = MakeWindow(WS_VISIBLE);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(GetFocus(), window);
  m_log.KeepOnly({WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS});
  // Nothing was active or focused before, so WM_ACTIVATE has 0 in lParam and WM_SETFOCUS has 0 in
  // wParam. The order runs from creation over showing and activation to focus.
  EXPECT_SEQUENCE(m_log, {{window, WM_CREATE, kAny, 0, 0},
                          {window, WM_SHOWWINDOW, kWParam, TRUE, 0},
                          {window, WM_ACTIVATE, kWParam | kLParam, WA_ACTIVE, 0},
                          {window, WM_SETFOCUS, kWParam, 0, 0}});
}

TEST_F(WindowTest, CreateReturningMinusOneAbortsCreation) {
  struct Refuse {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      // The result of LogProc is dropped; the call is there for the log, and the next line decides
      // the answer.
      LogProc(window, message, wParam, lParam);
      return message == WM_CREATE ? -1 : 0;  // answers 0 to everything else, as some system windows do
    }
  };
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = Refuse::Proc;
  windowClass.lpszClassName = u"Refuse";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  EXPECT_EQ(CreateWindowExW(0, u"Refuse", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  // The caller never gets the handle, so these rows name no window and the next check takes it
  // from the log. WM_DESTROY arrives even though WM_CREATE was refused.
  EXPECT_SEQUENCE(m_log, {{nullptr, WM_CREATE, kAny, 0, 0}, {nullptr, WM_DESTROY, kAny, 0, 0}});
  EXPECT_FALSE(IsWindow(m_log.Entries().front().window));
  EXPECT_TRUE(UnregisterClassW(u"Refuse", nullptr));  // no window of the class is left
}

TEST_F(WindowTest, DestroyWindowDestroysOwnedWindowsThenSendsDestroyParentFirst) {
  // Builds parent with the children first and second, a grandchild under first, and a popup that
  // is owned by parent but is not its child.
  HWND parent = MakeWindow();
  HWND first = MakeWindow(WS_CHILD, parent, 1);
  HWND grandchild = MakeWindow(WS_CHILD, first, 3);
  HWND second = MakeWindow(WS_CHILD, parent, 2);
  HWND owned = MakeWindow(WS_POPUP, parent);
  m_log.Clear();
  EXPECT_TRUE(DestroyWindow(parent));
  m_log.KeepOnly({WM_DESTROY});
  // The owned popup goes first although it was made last. The tree then follows depth first:
  // parent, first, the grandchild below it, and only then second.
  EXPECT_SEQUENCE(m_log, {{owned, WM_DESTROY, kAny, 0, 0},
                          {parent, WM_DESTROY, kAny, 0, 0},
                          {first, WM_DESTROY, kAny, 0, 0},
                          {grandchild, WM_DESTROY, kAny, 0, 0},
                          {second, WM_DESTROY, kAny, 0, 0}});
  for (HWND window : {parent, first, grandchild, second, owned})
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, WindowStaysValidDuringItsDestroyMessage) {
  static bool s_validInDestroy;
  struct Check {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_DESTROY)
        s_validInDestroy = IsWindow(window) && GetWindowLongW(window, GWL_USERDATA) == 77;
      return DefWindowProcW(window, message, wParam, lParam);
    }
  };
  HWND window = MakeWindow();
  SetWindowLongW(window, GWL_USERDATA, 77);
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Check::Proc));
  // A static keeps its value when tests are repeated in one process, so an earlier success must be
  // cleared.
  s_validInDestroy = false;
  DestroyWindow(window);
  EXPECT_TRUE(s_validInDestroy);
}

TEST_F(WindowTest, CloseThroughDefWindowProcDestroys) {
  HWND window = MakeWindow();
  // Both messages are queued before Pump runs. Dispatching the first goes through LogProc to
  // DefWindowProcW, which destroys the window while the second still waits.
  PostMessageW(window, WM_CLOSE, 0, 0);
  PostMessageW(window, WM_USER, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  m_log.KeepOnly({WM_CLOSE, WM_DESTROY, WM_USER});
  // The message posted behind the close is dropped with its window.
  EXPECT_SEQUENCE(m_log, {{window, WM_CLOSE, kAny, 0, 0}, {window, WM_DESTROY, kAny, 0, 0}});
}

// Holds the procedure that Subclass replaced. It must be set before a message other than WM_USER
// reaches Subclass.
WNDPROC g_original;

// Leaves two traces for the test: WM_USER is answered with 42 and never reaches the log, and other
// messages arrive there with wParam raised by one.
LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER)
    return 42;
  return CallWindowProcW(g_original, window, message, wParam + 1, lParam);
}

TEST_F(WindowTest, SubclassedWindowForwardsThroughCallWindowProc) {
  HWND window = MakeWindow();
  // SetWindowLongW returns the value it replaces, here the fixture's LogProc.
  g_original = reinterpret_cast<WNDPROC>(SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  EXPECT_EQ(g_original, &LogProc);
  EXPECT_EQ(GetWindowLongW(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&Subclass));
  m_log.Clear();
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
  SendMessageW(window, WM_USER + 1, 5, 6);
  // Sent with wParam 5 and logged with 6, which proves the way through Subclass. The WM_USER
  // before it left no entry.
  EXPECT_SEQUENCE(m_log, {{window, WM_USER + 1, kWParam | kLParam, 6, 6}});
  // With the old procedure back, WM_USER is logged again, and the window's later destruction does
  // not pass through Subclass.
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
  m_log.Clear();
  SendMessageW(window, WM_USER, 0, 0);
  EXPECT_SEQUENCE(m_log, {{window, WM_USER, kAny, 0, 0}});
}

// One window long to try: name becomes part of the test's name, index and value go to
// SetWindowLongW, and valid tells whether the index must be accepted.
struct LongCase {
  const char* name;
  int index;
  LONG_PTR value;
  bool valid;
};

class WindowLong : public WindowFixture, public testing::WithParamInterface<LongCase> {};

TEST_P(WindowLong, KeepsWhatIsSet) {
  const LongCase& row = GetParam();
  // The inner call runs first, so the parent precedes the child in m_windows. TearDown destroys
  // the parent, the child goes with it, and the IsWindow check skips it.
  HWND window = MakeWindow(WS_CHILD, MakeWindow());
  // A window long may rightly be 0, so a refused index is recognised by the last error, which must
  // start out clear.
  SetLastError(0);
  LONG_PTR before = GetWindowLongW(window, row.index);
  SetWindowLongW(window, row.index, row.value);
  if (!row.valid) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongW(window, row.index), 0);
    return;
  }
  EXPECT_EQ(GetWindowLongW(window, row.index), row.value);
  // Setting returns the previous value, so this confirms row.value once more while putting the
  // original back before the window is destroyed.
  EXPECT_EQ(SetWindowLongW(window, row.index, before), row.value);
}

// The fixture's class asks for 4 extra bytes, which makes index 0 valid and index 4 the first one
// past the end. Index 0 still has to hold a whole LONG_PTR. The two long constants need more than
// 32 bits, so a truncated value would not compare equal.
const LongCase kLongCases[] = {
    {"UserDataHoldsAPointer", GWL_USERDATA, static_cast<LONG_PTR>(0x7FEDCBA987654320LL), true},
    {"Id", GWL_ID, 4711, true},
    {"Style", GWL_STYLE, WS_CHILD | WS_TABSTOP, true},
    {"ExStyle", GWL_EXSTYLE, WS_EX_CLIENTEDGE, true},
    {"WordZeroHoldsAPointer", 0, static_cast<LONG_PTR>(0x123456789ABCDEF0LL), true},
    {"WordPastTheExtraBytes", 4, 1, false},
    {"NegativeUnknownIndex", -2, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Indexes, WindowLong, testing::ValuesIn(kLongCases),
                         [](const testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TextGoesThroughTheTextMessages) {
  HWND window = MakeWindow(WS_OVERLAPPED, nullptr, 0, u"first");
  EXPECT_EQ(GetWindowTextLengthW(window), 5);
  EXPECT_TRUE(SetWindowTextW(window, u"recorder"));
  // Five characters include the terminator, so "recorder" is cut to the four of "reco" and the
  // call returns 4.
  WCHAR buffer[5];
  EXPECT_EQ(GetWindowTextW(window, buffer, 5), 4);
  EXPECT_EQ(std::u16string(buffer), u"reco");
  WCHAR whole[32];
  EXPECT_EQ(GetWindowTextW(window, whole, 32), 8);
  EXPECT_EQ(std::u16string(whole), u"recorder");
  EXPECT_TRUE(SetWindowTextW(window, nullptr));
  EXPECT_EQ(GetWindowTextLengthW(window), 0);
  m_log.KeepOnly({WM_SETTEXT, WM_GETTEXT});
  // The title given at creation produces no WM_SETTEXT; the first row belongs to "recorder".
  // WM_GETTEXT carries the buffer size in wParam, and the null text arrives as lParam 0.
  EXPECT_SEQUENCE(m_log, {{window, WM_SETTEXT, kAny, 0, 0},
                          {window, WM_GETTEXT, kWParam, 5, 0},
                          {window, WM_GETTEXT, kWParam, 32, 0},
                          {window, WM_SETTEXT, kLParam, 0, 0}});
}

TEST_F(WindowTest, TreeNavigation) {
  HWND parent = MakeWindow();
  HWND first = MakeWindow(WS_CHILD, parent, 10);
  HWND second = MakeWindow(WS_CHILD, parent, 20);
  HWND third = MakeWindow(WS_CHILD, parent, 30);
  // The parent argument is a child window here, so ownership moves up to that child's top-level
  // window.
  HWND popup = MakeWindow(WS_POPUP, first);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), first);  // children keep their creation order
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(third, GW_HWNDPREV), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDFIRST), first);
  EXPECT_EQ(GetWindow(second, GW_HWNDLAST), third);
  EXPECT_EQ(GetWindow(third, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), parent);  // owners are top-level windows
  EXPECT_EQ(GetParent(popup), parent);
  EXPECT_EQ(GetParent(second), parent);
  EXPECT_EQ(GetParent(parent), nullptr);
  EXPECT_EQ(GetDlgItem(parent, 20), second);
  EXPECT_EQ(GetDlgItem(parent, 99), nullptr);
  EXPECT_EQ(GetDlgCtrlID(third), 30);
  EXPECT_TRUE(IsChild(parent, third));
  EXPECT_FALSE(IsChild(parent, popup));
  // SetParent returns the former parent. Afterwards third sits below first.
  EXPECT_EQ(SetParent(third, first), parent);
  EXPECT_TRUE(IsChild(first, third));
}

TEST_F(WindowTest, PlacementMessagesFollowWhatChanged) {
  HWND window = MakeWindow(WS_OVERLAPPED, nullptr, 0, u"", RECT{0, 0, 100, 80});
  // One SetWindowPos call with the messages it must cause. The rows share one window, so each
  // starts from the position and size the previous one left.
  struct Row {
    int x, y, cx, cy;
    UINT flags;
    bool moves, sizes;
  };
  const Row rows[] = {
      {5, 6, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE, true, false},
      {5, 6, 120, 90, SWP_NOZORDER | SWP_NOACTIVATE, false, true},
      {0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE, false, false},
      {1, 1, 10, 10, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, true, false},
  };
  for (const Row& row : rows) {
    m_log.Clear();
    SetWindowPos(window, nullptr, row.x, row.y, row.cx, row.cy, row.flags);
    m_log.KeepOnly({WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    std::vector<Expected> expected = {{window, WM_WINDOWPOSCHANGED, kAny, 0, 0}};
    if (row.moves)
      expected.push_back({window, WM_MOVE, kLParam, 0, MAKELPARAM(row.x, row.y)});
    // WM_SIZE reports the client area. It can be compared with the outer cx and cy because this
    // window has no frame.
    if (row.sizes)
      expected.push_back({window, WM_SIZE, kLParam, 0, MAKELPARAM(row.cx, row.cy)});
    EXPECT_SEQUENCE(m_log, expected);
  }
  RECT rect;
  GetWindowRect(window, &rect);
  // The last row moves the window to 1,1, and SWP_NOSIZE makes its 10 by 10 irrelevant. The size
  // is still 120 by 90 from the second row, so the far corner is 121,91.
  ExpectRect(rect, RECT{1, 1, 121, 91});
}

TEST_F(WindowTest, CoordinatesOfAChildInABorderedParent) {
  HWND parent = MakeWindow(WS_POPUP | WS_BORDER, nullptr, 0, u"", RECT{10, 20, 110, 120});
  HWND child = MakeWindow(WS_CHILD, parent, 1, u"", RECT{5, 7, 25, 17});
  // With a border of 1, the parent's client area starts at 11,21 on the screen and measures 98 by
  // 98. The child at 5,7 therefore covers 16,28 to 36,38.
  int border = GetSystemMetrics(SM_CXBORDER);
  RECT client;
  GetClientRect(parent, &client);
  ExpectRect(client, RECT{0, 0, 100 - 2 * border, 100 - 2 * border});
  RECT childRect;
  GetWindowRect(child, &childRect);
  ExpectRect(childRect, RECT{15 + border, 27 + border, 35 + border, 37 + border});
  POINT point{1, 2};
  // Continuing with a border of 1, the child's point 1,2 becomes 17,30 on the screen. Taking off
  // the parent's client origin 11,21 leaves 6,9, whatever the border width.
  ClientToScreen(child, &point);
  EXPECT_EQ(point.x, 16 + border);
  EXPECT_EQ(point.y, 29 + border);
  ScreenToClient(parent, &point);
  EXPECT_EQ(point.x, 6);
  EXPECT_EQ(point.y, 9);
  POINT points[2] = {{0, 0}, {3, 3}};
  // The return value packs the shift that was applied, 5 in the low word and 7 in the high word.
  // The point 3,3 becomes 8,10.
  EXPECT_EQ(MapWindowPoints(child, parent, points, 2), MAKELONG(5, 7));
  EXPECT_EQ(points[1].x, 8);
  EXPECT_EQ(points[1].y, 10);
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocus) {
  HWND parent = MakeWindow(WS_VISIBLE);
  HWND first = MakeWindow(WS_CHILD | WS_VISIBLE, parent, 1);
  HWND second = MakeWindow(WS_CHILD | WS_VISIBLE, parent, 2);
  SetFocus(first);
  m_log.Clear();
  EXPECT_EQ(SetFocus(second), first);
  EXPECT_EQ(GetFocus(), second);
  m_log.KeepOnly({WM_KILLFOCUS, WM_SETFOCUS});
  // Each message names the other side: the loser is told who gets the focus, the winner who had
  // it.
  EXPECT_SEQUENCE(m_log, {{first, WM_KILLFOCUS, kWParam, reinterpret_cast<WPARAM>(second), 0},
                          {second, WM_SETFOCUS, kWParam, reinterpret_cast<WPARAM>(first), 0}});
  // Disabling the focused window takes the focus away.
  EXPECT_FALSE(EnableWindow(second, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(second));
  // EnableWindow returns whether the window was disabled before the call, hence FALSE for the
  // first call and TRUE for this one.
  EXPECT_TRUE(EnableWindow(second, TRUE));
  // Destroying the focused window leaves no focus behind.
  SetFocus(first);
  DestroyWindow(first);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, ClosingAnOwnedWindowActivatesItsOwner) {
  HWND main = MakeWindow(WS_VISIBLE);
  HWND dialog = MakeWindow(WS_POPUP | WS_VISIBLE, main);
  EXPECT_EQ(GetActiveWindow(), dialog);
  m_log.Clear();
  DestroyWindow(dialog);
  EXPECT_EQ(GetActiveWindow(), main);
  m_log.KeepOnly({WM_ACTIVATE, WM_DESTROY});
  // Activation passes to the owner before WM_DESTROY is sent, so the dialog is still a valid
  // window when main receives its handle in lParam.
  EXPECT_SEQUENCE(m_log, {{dialog, WM_ACTIVATE, kWParam | kLParam, WA_INACTIVE, reinterpret_cast<LPARAM>(main)},
                          {main, WM_ACTIVATE, kWParam | kLParam, WA_ACTIVE, reinterpret_cast<LPARAM>(dialog)},
                          {dialog, WM_DESTROY, kAny, 0, 0}});
}

TEST_F(WindowTest, ForegroundWithTheLowBitPicksTheTopmostOwnedWindow) {
  HWND main = MakeWindow(WS_VISIBLE);
  HWND dialog = MakeWindow(WS_POPUP | WS_VISIBLE, main);
  HWND other = MakeWindow(WS_VISIBLE);
  EXPECT_EQ(GetForegroundWindow(), other);
  // The low bit of the handle serves as a flag, which works only while real handles leave it
  // clear. With the flag, the popup owned by main is chosen; the plain handle further down selects
  // main itself.
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(main) | 1)));
  EXPECT_EQ(GetForegroundWindow(), dialog);
  EXPECT_TRUE(SetForegroundWindow(main));
  EXPECT_EQ(GetForegroundWindow(), main);
}

// Test scripts drive the foreground window: it must be the dialog in front,
// also after an earlier dialog of the same program has gone.
TEST_F(WindowTest, TheForegroundFollowsDialogsOfTheForegroundProgram) {
  HWND main = MakeWindow(WS_VISIBLE);
  // The program must already hold the foreground, so that SetActiveWindow alone moves it to a
  // dialog.
  ASSERT_TRUE(SetForegroundWindow(main));
  HWND first = MakeWindow(WS_POPUP | WS_VISIBLE, main);
  SetActiveWindow(first);
  EXPECT_EQ(GetForegroundWindow(), first);
  DestroyWindow(first);
  EXPECT_EQ(GetForegroundWindow(), main);
  // Repeats the step after the first dialog is gone, so nothing remembered about that one may keep
  // the foreground on main.
  HWND second = MakeWindow(WS_POPUP | WS_VISIBLE, main);
  SetActiveWindow(second);
  EXPECT_EQ(GetForegroundWindow(), second);
}

// A soft-key bar or a dialog stays in front of the window that owns it when
// that window comes to the top.
TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwner) {
  // The ownership forms a chain: main owns bar, and bar owns barMenu. The window called other is
  // made last and starts on top.
  HWND main = MakeWindow(WS_VISIBLE);
  HWND bar = MakeWindow(WS_POPUP | WS_VISIBLE, main);
  HWND barMenu = MakeWindow(WS_POPUP | WS_VISIBLE, bar);
  HWND other = MakeWindow(WS_VISIBLE);
  ASSERT_EQ(GetWindow(main, GW_HWNDFIRST), other);
  // Raising main must take the whole chain along, giving barMenu, bar, main, other from top to
  // bottom.
  EXPECT_TRUE(SetForegroundWindow(main));
  EXPECT_EQ(GetWindow(main, GW_HWNDFIRST), barMenu) << "owned windows keep their order";
  EXPECT_EQ(GetWindow(barMenu, GW_HWNDNEXT), bar);
  EXPECT_EQ(GetWindow(bar, GW_HWNDNEXT), main);
  EXPECT_EQ(GetWindow(main, GW_HWNDNEXT), other);
  // SWP_NOACTIVATE limits this to the stacking order. The result is other, barMenu, bar, main, so
  // bar is still directly above main.
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(main, GW_HWNDFIRST), other) << "another window may go above them all";
  EXPECT_EQ(GetWindow(main, GW_HWNDPREV), bar);
}

TEST_F(WindowTest, CaptureChangesAreReported) {
  HWND first = MakeWindow();
  HWND second = MakeWindow();
  EXPECT_EQ(SetCapture(first), nullptr);
  EXPECT_EQ(SetCapture(second), first);
  EXPECT_EQ(GetCapture(), second);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  m_log.KeepOnly({WM_CAPTURECHANGED});
  // There are three changes but two messages, because the first SetCapture took the capture from
  // nobody. The loser learns the new holder from lParam, which is 0 after a plain release.
  EXPECT_SEQUENCE(m_log, {{first, WM_CAPTURECHANGED, kLParam, 0, reinterpret_cast<LPARAM>(second)},
                          {second, WM_CAPTURECHANGED, kLParam, 0, 0}});
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitleWithoutCase) {
  HWND window = MakeWindow(WS_OVERLAPPED, nullptr, 0, u"Vocel Main");
  HWND child = MakeWindow(WS_CHILD, window, 1, u"Child");
  EXPECT_EQ(FindWindowW(u"logwindow", nullptr), window);
  EXPECT_EQ(FindWindowW(nullptr, u"VOCEL MAIN"), window);
  // When class and title are both given, both must match the same window.
  EXPECT_EQ(FindWindowW(kClass, u"Vocel Main"), window);
  EXPECT_EQ(FindWindowW(kClass, u"Child"), nullptr);  // top-level windows only
  EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
  (void)child;
}

TEST_F(WindowTest, BroadcastReachesTopLevelWindowsOnly) {
  HWND first = MakeWindow();
  HWND second = MakeWindow();
  HWND child = MakeWindow(WS_CHILD, first, 1);
  m_log.Clear();
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0xE4, 0));
  // Posted messages reach LogProc only when dispatched, so the log stays empty until the queue is
  // drained.
  Pump();
  m_log.KeepOnly({WM_SETTINGCHANGE});
  // Exactly two entries means one for each top-level window. The count relies on earlier tests
  // having destroyed their windows.
  ASSERT_EQ(m_log.Entries().size(), 2u);
  for (const Logged& entry : m_log.Entries()) {
    EXPECT_NE(entry.window, child);
    EXPECT_EQ(entry.wParam, 0xE4u);
  }
  (void)second;
}

TEST_F(WindowTest, ClassesAreUniqueAndKeptWhileWindowsExist) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = LogProc;
  // Differs from kClass only in case, so the refusal shows that class names are compared without
  // regard to it.
  windowClass.lpszClassName = u"LOGWINDOW";
  SetLastError(0);
  EXPECT_EQ(RegisterClassW(&windowClass), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND window = MakeWindow();
  // The failed call leaves the class registered, and TearDown depends on that to unregister it
  // later.
  EXPECT_FALSE(UnregisterClassW(kClass, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  // Room for three characters and the terminator, so "LogWindow" is cut to "Log".
  WCHAR name[4];
  EXPECT_EQ(GetClassNameW(window, name, 4), 3);
  EXPECT_EQ(std::u16string(name), u"Log");
  DestroyWindow(window);
  EXPECT_EQ(CreateWindowExW(0, u"Missing", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // WS_CHILD with no parent is refused with an error of its own, although the class exists.
  EXPECT_EQ(CreateWindowExW(0, kClass, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(WindowTest, DestroyingFromAnotherThreadIsRefused) {
  HWND window = MakeWindow();
  // Starts as TRUE so that the check fails if the thread never stores a result.
  BOOL destroyed = TRUE;
  DWORD error = 0;
  std::thread other([&] {
    destroyed = DestroyWindow(window);
    // The last error belongs to the calling thread, so it has to be read here and carried out in a
    // variable.
    error = GetLastError();
  });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(window));
}

struct MetricCase {
  const char* name;
  int index;
  int expected;
};

class DefaultScreenMetric : public testing::TestWithParam<MetricCase> {};

TEST_P(DefaultScreenMetric, MatchesTheHandheldScreen) {
  EXPECT_EQ(GetSystemMetrics(GetParam().index), GetParam().expected);
}

// An unknown index such as 9999 yields 0.
INSTANTIATE_TEST_SUITE_P(
    Metrics, DefaultScreenMetric,
    testing::Values(MetricCase{"ScreenWidth", SM_CXSCREEN, 240}, MetricCase{"ScreenHeight", SM_CYSCREEN, 320},
                    MetricCase{"Border", SM_CXBORDER, 1}, MetricCase{"MenuBar", SM_CYMENU, 26},
                    MetricCase{"SmallIcon", SM_CXSMICON, 16}, MetricCase{"Icon", SM_CYICON, 32},
                    MetricCase{"Unknown", 9999, 0}),
    [](const testing::TestParamInfo<MetricCase>& info) { return std::string(info.param.name); });

}  // namespace
