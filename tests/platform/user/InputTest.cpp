// The stylus and the keys: where injected input goes (window under the
// point, capture, focus, hot keys), what the messages carry, the key state,
// and what floods and bad input do.

#include "WindowFixture.h"

#include <vocel/input.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using device::InjectKey;
using device::InjectStylus;
using device::Stylus;
using namespace user_test;

// Injects stylus and key input at the device level, lets the windows take it from the queue, and
// compares the logged messages with an expected sequence. InputTest supplies three windows with
// known positions and starts with an empty log. Tap and Press put input in, then KeepStylus or
// KeepKeys pumps and filters the log, so those come after the injection and before the comparison.
// Input waits in the queue until it is pumped, which is why some tests change the focus or read
// the key state in between. The key name table at the end needs no window.
constexpr UINT kStylusMessages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_NCLBUTTONDOWN};
constexpr UINT kKeyMessages[] = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_HOTKEY};

// MAKELPARAM keeps the low 16 bits of each value, so negative coordinates pack as two's
// complement: At(-30, 10) has 0xFFE2 in the low word and 0x000A in the high word.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

class InputTest : public WindowFixture {
 protected:
  // The child's rectangle is in client coordinates of m_above, so on the screen it covers 60 to 80
  // both ways. The pump and the clear come last, so that messages from creating the windows do not
  // count as test results.
  void SetUp() override {
    WindowFixture::SetUp();
    // Two overlapping pop-ups, the later one on top, and a child in it.
    m_below = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, 0, u"below", RECT{0, 0, 100, 100});
    m_above = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, 0, u"above", RECT{50, 50, 150, 150});
    m_child = MakeWindow(WS_CHILD | WS_VISIBLE, m_above, 5, u"", RECT{10, 10, 30, 30});
    Pump();
    m_log.Clear();
  }

  // Both halves must be accepted. Nothing is pumped here, so the two messages are still queued on
  // return and several taps can be lined up.
  void Tap(int x, int y) {
    EXPECT_TRUE(InjectStylus(Stylus::Down, x, y));
    EXPECT_TRUE(InjectStylus(Stylus::Up, x, y));
  }
  void Press(UINT key) {
    EXPECT_TRUE(InjectKey(key, true));
    EXPECT_TRUE(InjectKey(key, false));
  }
  // Pumps first, because a message enters the log only when a window gets it. Filtering removes
  // the entries for good: a second KeepOnly can narrow the log further but brings nothing back.
  void Keep(const UINT* first, const UINT* last) {
    Pump();
    m_log.KeepOnly(std::vector<UINT>(first, last));
  }
  void KeepStylus() { Keep(std::begin(kStylusMessages), std::end(kStylusMessages)); }
  void KeepKeys() { Keep(std::begin(kKeyMessages), std::end(kKeyMessages)); }

  HWND m_below = nullptr;
  HWND m_above = nullptr;
  HWND m_child = nullptr;
};

struct PointCase {
  const char* name;
  int x, y;
  // Indexes the windows array of the test. The client coordinates below are relative to that
  // window and are not read for -1.
  int window;  // 0 below, 1 above, 2 child, -1 none
  int clientX, clientY;
};

// googletest finds this by argument type and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const PointCase& c, std::ostream* out) { *out << c.name; }

class StylusRouting : public InputTest, public testing::WithParamInterface<PointCase> {};

TEST_P(StylusRouting, GoesToTheTopmostWindowUnderThePointInClientCoordinates) {
  const PointCase& c = GetParam();
  Tap(c.x, c.y);
  KeepStylus();
  // Must return before the lookup below, since -1 is no index into the array.
  if (c.window < 0) {
    EXPECT_TRUE(m_log.Entries().empty()) << m_log.Dump();
    return;
  }
  const HWND windows[] = {m_below, m_above, m_child};
  const HWND target = windows[c.window];
  // The button flag tells the state after the event: MK_LBUTTON with the press, 0 with the
  // release. For the Child case, 65,70 less m_above's 50,50 and the child's 10,10 gives 5,10.
  EXPECT_SEQUENCE(m_log, {{target, WM_LBUTTONDOWN, kWParam | kLParam, MK_LBUTTON, At(c.clientX, c.clientY)},
                          {target, WM_LBUTTONUP, kWParam | kLParam, 0, At(c.clientX, c.clientY)}});
}

// Right and bottom edges are exclusive. The child spans 60 to 79 across, so x = 80 already belongs
// to m_above, at 80 - 50 = 30.
INSTANTIATE_TEST_SUITE_P(Points, StylusRouting,
                         testing::Values(PointCase{"OnlyBelow", 20, 30, 0, 20, 30},
                                         PointCase{"OverlapGoesAbove", 55, 55, 1, 5, 5},
                                         PointCase{"Child", 65, 70, 2, 5, 10},
                                         PointCase{"ChildEdgeBelongsToParent", 80, 60, 1, 30, 10},
                                         PointCase{"NothingThere", 200, 200, -1, 0, 0}),
                         [](const testing::TestParamInfo<PointCase>& info) { return info.param.name; });

TEST_F(InputTest, CaptureTakesTheStylusAnywhereWithNegativeCoordinates) {
  // With the capture set, even the press at 20,20, which lies over m_below alone, goes to m_above
  // and is counted from its corner: 20 - 50 = -30.
  SetCapture(m_above);
  EXPECT_TRUE(InjectStylus(Stylus::Down, 20, 20));
  EXPECT_TRUE(InjectStylus(Stylus::Move, -30, 10));  // off the screen: moved onto its edge
  EXPECT_TRUE(InjectStylus(Stylus::Up, 5000, 5000));
  KeepStylus();
  // The move to -30,10 is held at 0,10, which is -50,-40 from the corner at 50,50. The lift at
  // 5000,5000 is held at the last pixel: 189 + 50 = 239 and 269 + 50 = 319, so the expected values
  // rest on a 240 by 320 screen.
  EXPECT_SEQUENCE(m_log, {{m_above, WM_LBUTTONDOWN, kLParam, 0, At(-30, -30)},
                          {m_above, WM_MOUSEMOVE, kWParam | kLParam, MK_LBUTTON, At(-50, -40)},
                          {m_above, WM_LBUTTONUP, kLParam, 0, At(189, 269)}});
  ReleaseCapture();
}

TEST_F(InputTest, StylusRefusesWhatNoPenCanDo) {
  // A move or a lift is valid only after a press, and a press only on the screen. Unlike moves and
  // lifts under way, a press outside is refused, not shifted to the edge. The height itself is
  // already outside, as rows count from 0.
  EXPECT_FALSE(InjectStylus(Stylus::Move, 10, 10)) << "no hovering";
  EXPECT_FALSE(InjectStylus(Stylus::Up, 10, 10));
  EXPECT_FALSE(InjectStylus(Stylus::Down, -1, 10));
  EXPECT_FALSE(InjectStylus(Stylus::Down, 10, GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_TRUE(InjectStylus(Stylus::Down, 10, 10));
  EXPECT_FALSE(InjectStylus(Stylus::Down, 12, 12)) << "already down";
  EXPECT_TRUE(InjectStylus(Stylus::Up, 10, 10));
  KeepStylus();
  // Just the accepted pair shows up, so the refused calls left nothing in the queue.
  EXPECT_SEQUENCE(m_log, {{m_below, WM_LBUTTONDOWN, kAny}, {m_below, WM_LBUTTONUP, kAny}});
}

TEST_F(InputTest, DisabledWindowsLoseThePress) {
  // The press is not handed on to the enabled parent under the child: the log has to stay empty
  // for m_above too.
  EnableWindow(m_child, FALSE);
  Tap(65, 70);
  KeepStylus();
  EXPECT_TRUE(m_log.Entries().empty()) << m_log.Dump();
}

TEST_F(InputTest, PressBringsItsTopLevelWindowForwardAndActivatesIt) {
  SetForegroundWindow(m_below);  // now over the other one
  Pump();
  EXPECT_EQ(WindowFromPoint(POINT{55, 55}), m_below);
  // 120,120 lies outside m_below, which ends at 100, so m_above can be hit there although it is
  // now the lower window.
  Tap(120, 120);  // where the other one still shows
  Pump();
  EXPECT_EQ(GetActiveWindow(), m_above);
  EXPECT_EQ(WindowFromPoint(POINT{55, 55}), m_above) << "brought forward";

  SetActiveWindow(m_below);
  Pump();
  m_log.Clear();
  Tap(65, 70);
  Pump();
  EXPECT_EQ(GetActiveWindow(), m_above);
  m_log.KeepOnly({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN});
  // Activation is settled before the press is delivered. The question goes to the child first,
  // carrying the top-level window in wParam, then to the parent; next the old window is
  // deactivated and the new one activated, and the button message comes last.
  EXPECT_SEQUENCE(m_log, {{m_child, WM_MOUSEACTIVATE, kWParam, reinterpret_cast<WPARAM>(m_above)},
                          {m_above, WM_MOUSEACTIVATE, kAny},  // the child asks its parent first
                          {m_below, WM_ACTIVATE, kWParam, WA_INACTIVE},
                          {m_above, WM_ACTIVATE, kWParam, WA_ACTIVE},
                          {m_child, WM_LBUTTONDOWN, kAny}});
}

// A window that keeps presses from activating it, and eats them.
LRESULT CALLBACK Aloof(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered without logging, so the question itself leaves no trace in the log. Everything else
  // still goes through LogProc.
  if (message == WM_MOUSEACTIVATE)
    return MA_NOACTIVATEANDEAT;
  return WindowFixture::LogProc(window, message, wParam, lParam);
}

TEST_F(InputTest, PressThatIsEatenNeitherActivatesNorArrives) {
  SetActiveWindow(m_below);
  SetWindowLongW(m_above, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Aloof));
  Pump();
  m_log.Clear();
  Tap(55, 55);
  KeepStylus();
  EXPECT_EQ(GetActiveWindow(), m_below);
  // Eating applies to the press alone: the lift still arrives, so a window can see a release
  // without its press.
  EXPECT_SEQUENCE(m_log, {{m_above, WM_LBUTTONUP, kAny}});
}

TEST_F(InputTest, PressOnTheFrameArrivesInItsScreenForm) {
  HWND framed = MakeWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr, 0, u"framed", RECT{100, 200, 200, 300});
  Pump();
  m_log.Clear();
  // Half a caption height below the top edge at 200 is sure to hit the caption and not the client
  // area.
  const int captionY = 200 + GetSystemMetrics(SM_CYCAPTION) / 2;
  Tap(150, captionY);
  KeepStylus();
  // Frame messages carry the hit-test code in wParam and screen coordinates in lParam, so the
  // point is the injected one, unshifted. The lift must not appear as WM_LBUTTONUP.
  EXPECT_SEQUENCE(m_log, {{framed, WM_NCLBUTTONDOWN, kWParam | kLParam, HTCAPTION, At(150, captionY)}});
}

TEST_F(InputTest, DoubleTapNeedsTheClassStyle) {
  WNDCLASSW windowClass = {};
  // The style belongs to the class, so this test registers its own. The window sits at 0,200 and
  // is clear of the two from SetUp.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = LogProc;
  windowClass.lpszClassName = u"DoubleTaps";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND taps = CreateWindowExW(0, u"DoubleTaps", nullptr, WS_POPUP | WS_VISIBLE, 0, 200, 50, 50, nullptr, nullptr,
                              nullptr, nullptr);
  Pump();
  m_log.Clear();
  for (int i = 0; i < 3; ++i)
    Tap(10, 210);
  Tap(20, 20);  // m_below has no double taps
  Tap(20, 20);
  KeepStylus();
  m_log.KeepOnly({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  // The second tap completes a pair and the third starts afresh, so three taps give down, double,
  // down. Without the style both taps on m_below are plain presses.
  EXPECT_SEQUENCE(m_log, {{taps, WM_LBUTTONDOWN, kAny},
                          {taps, WM_LBUTTONDBLCLK, kAny},
                          {taps, WM_LBUTTONDOWN, kAny},
                          {m_below, WM_LBUTTONDOWN, kAny},
                          {m_below, WM_LBUTTONDOWN, kAny}});
  DestroyWindow(taps);
  UnregisterClassW(u"DoubleTaps", nullptr);
}

TEST_F(InputTest, MessagesCarryTheStylusPoint) {
  Tap(65, 70);
  PostMessageW(m_below, WM_USER, 0, 0);
  MSG msg;
  // The filter takes WM_USER while the tap is still waiting, so the point comes from the stylus
  // position when the message was posted, not from a stylus message taken earlier.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.pt.x, 65);
  EXPECT_EQ(msg.pt.y, 70) << "posted after the tap";
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  // GetMessagePos speaks of the last message taken, so the press has to be removed just before. It
  // packs x in the low word and y in the high word.
  EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELONG(65, 70)));
  POINT cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, 65);
  EXPECT_EQ(WindowFromPoint(POINT{65, 70}), m_child);
  // This call takes client coordinates of the parent: 15,20 in m_above is 65,70 on the screen. At
  // 90,90 there is no child, so the parent itself is the answer.
  EXPECT_EQ(ChildWindowFromPoint(m_above, POINT{15, 20}), m_child);
  EXPECT_EQ(ChildWindowFromPoint(m_above, POINT{90, 90}), m_above);
  // Takes the release that the filtered reads left in the queue.
  Pump();
}

TEST_F(InputTest, KeysGoToTheFocusWhenTakenWithRepeatAndReleaseBits) {
  SetFocus(m_below);
  EXPECT_TRUE(InjectKey(VK_DOWN, true));
  SetFocus(m_child);  // typed ahead: the focus of the moment it is taken counts
  EXPECT_TRUE(InjectKey(VK_DOWN, true));
  EXPECT_TRUE(InjectKey(VK_DOWN, false));
  KeepKeys();
  // The low word is the repeat count, which stays 1 as the two presses are not merged. Bit 30 says
  // the key was down before and bit 31 that it is being released, so the second press has
  // 0x40000001 and the release 0xC0000001.
  EXPECT_SEQUENCE(m_log, {{m_child, WM_KEYDOWN, kWParam | kLParam, VK_DOWN, 1},
                          {m_child, WM_KEYDOWN, kWParam | kLParam, VK_DOWN, static_cast<LPARAM>(1 | 1u << 30)},
                          {m_child, WM_KEYUP, kWParam | kLParam, VK_DOWN, static_cast<LPARAM>(1 | 3u << 30)}});
}

TEST_F(InputTest, WithoutFocusKeysGoToTheActiveWindow) {
  SetActiveWindow(m_below);
  SetFocus(nullptr);
  Press('7');
  KeepKeys();
  EXPECT_SEQUENCE(m_log, {{m_below, WM_KEYDOWN, kWParam, '7'}, {m_below, WM_CHAR, kWParam, '7'},
                          {m_below, WM_KEYUP, kWParam, '7'}});
}

TEST_F(InputTest, KeyStateFollowsTakenMessagesAndNowTheKeys) {
  SetFocus(m_below);
  EXPECT_TRUE(InjectKey(VK_LSHIFT, true));
  // The sign bit of the result means down. The asynchronous state changes on injection, while
  // GetKeyState changes only as the thread takes the messages.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not taken yet";
  Press('Q');
  Pump();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
  EXPECT_TRUE(InjectKey(VK_LSHIFT, false));
  Press('Q');
  KeepKeys();
  m_log.KeepOnly({WM_CHAR, WM_KEYDOWN});
  // The left Shift key arrives as plain VK_SHIFT; which side it was shows in the key state. The
  // log still holds the first part of the test, so both Q presses are compared: the first types Q,
  // the second, after Shift is released, types q.
  EXPECT_SEQUENCE(m_log, {{m_below, WM_KEYDOWN, kWParam | kLParam, VK_SHIFT, 1},
                          {m_below, WM_KEYDOWN, kWParam, 'Q'},
                          {m_below, WM_CHAR, kWParam, 'Q'},
                          {m_below, WM_KEYDOWN, kWParam, 'Q'},
                          {m_below, WM_CHAR, kWParam, 'q'}});
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // The low bit flips with each press, so two presses bring it back to 0.
  EXPECT_EQ(GetKeyState('Q') & 1, 0) << "pressed twice: toggled back";
  keybd_event(VK_F5, 0, 0, 0);
  EXPECT_LT(GetAsyncKeyState(VK_F5), 0);
  keybd_event(VK_F5, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_F5), 0);
  Pump();
}

TEST_F(InputTest, HotKeysTakeTheirKeysFromTheFocus) {
  // The focus is on a window that owns no hot key, so each log entry shows whether a key went to
  // the owner or to the focus.
  SetFocus(m_child);
  ASSERT_TRUE(RegisterHotKey(m_below, 1, MOD_WIN, 0xC1));
  ASSERT_TRUE(RegisterHotKey(m_above, 2, MOD_KEYUP, VK_TBACK));
  ASSERT_TRUE(RegisterHotKey(m_above, 3, MOD_CONTROL, 'S'));
  Press(0xC1);  // the application buttons carry MOD_WIN
  Press(VK_TBACK);
  Press('S');  // without Ctrl: an ordinary key
  EXPECT_TRUE(InjectKey(VK_CONTROL, true));
  Press('S');
  EXPECT_TRUE(InjectKey(VK_CONTROL, false));
  KeepKeys();
  m_log.KeepOnly({WM_HOTKEY, WM_KEYUP});
  // wParam is the id; lParam has the modifiers in its low word and the key in its high word. A
  // plain hot key covers the press alone, so the release of 0xC1 still reaches the focus. With
  // MOD_KEYUP the release comes as a second WM_HOTKEY and the focus gets nothing.
  EXPECT_SEQUENCE(m_log, {{m_below, WM_HOTKEY, kWParam | kLParam, 1, MAKELPARAM(MOD_WIN, 0xC1)},
                          {m_child, WM_KEYUP, kWParam, 0xC1},
                          {m_above, WM_HOTKEY, kWParam | kLParam, 2, MAKELPARAM(0, VK_TBACK)},
                          {m_above, WM_HOTKEY, kWParam | kLParam, 2, MAKELPARAM(MOD_KEYUP, VK_TBACK)},
                          {m_child, WM_KEYUP, kWParam, 'S'},
                          {m_above, WM_HOTKEY, kWParam | kLParam, 3, MAKELPARAM(MOD_CONTROL, 'S')},
                          {m_child, WM_KEYUP, kWParam, 'S'},
                          {m_child, WM_KEYUP, kWParam, VK_CONTROL}});
}

TEST_F(InputTest, HotKeyRegistrationRules) {
  ASSERT_TRUE(RegisterHotKey(m_below, 1, MOD_WIN, 0xC2));
  EXPECT_FALSE(RegisterHotKey(m_above, 9, MOD_WIN, 0xC2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  EXPECT_TRUE(RegisterHotKey(m_above, 9, MOD_WIN | MOD_KEYUP, 0xC3)) << "another key";
  // A window and an id name one registration. Giving id 1 a new key frees 0xC2, which lets m_above
  // claim it on the next line.
  EXPECT_TRUE(RegisterHotKey(m_below, 1, MOD_WIN, 0xC4)) << "the same id moves to another key";
  EXPECT_TRUE(RegisterHotKey(m_above, 8, MOD_WIN, 0xC2)) << "0xC2 was let go";
  EXPECT_FALSE(RegisterHotKey(nullptr, 1, 0, 'A'));
  EXPECT_TRUE(UnregisterHotKey(m_above, 8));
  EXPECT_FALSE(UnregisterHotKey(m_above, 8));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_NOT_REGISTERED));
  DestroyWindow(m_above);  // its hot keys die with it
  // 0xC3 was held by m_above under id 9, so this succeeds only if destroying the window released
  // it.
  EXPECT_TRUE(RegisterHotKey(m_below, 2, MOD_WIN | MOD_KEYUP, 0xC3));
  typedef BOOL (*UnregisterFunc)(UINT, UINT);
  auto take = reinterpret_cast<UnregisterFunc>(GetProcAddressW(GetModuleHandleW(u"coredll.dll"), u"UnregisterFunc1"));
  ASSERT_NE(take, nullptr);
  EXPECT_TRUE(take(MOD_WIN, 0xC5));
}

TEST_F(InputTest, TextTypesCharactersToTheFocus) {
  SetFocus(m_child);
  EXPECT_TRUE(device::InjectText(u"a\u00e9\U0001F600"));
  KeepKeys();
  // One WM_CHAR per UTF-16 unit, with no key down or up around it. U+1F600 does not fit in one
  // unit and comes as the surrogates 0xD83D and 0xDE00.
  EXPECT_SEQUENCE(m_log, {{m_child, WM_CHAR, kWParam, u'a'},
                          {m_child, WM_CHAR, kWParam, 0xE9},
                          {m_child, WM_CHAR, kWParam, 0xD83D},
                          {m_child, WM_CHAR, kWParam, 0xDE00}});
}

TEST_F(InputTest, FloodsAreRefusedButNoReleaseIsLost) {
  SetFocus(m_below);
  int taken = 0;
  // Nothing is pumped, so the queue fills up. The cap ends the loop should the queue take
  // everything.
  while (InjectKey('K', true) && taken < 100000)
    ++taken;
  EXPECT_LT(taken, 100000) << "the queue has a limit";
  EXPECT_FALSE(device::InjectText(u"x"));
  EXPECT_FALSE(InjectStylus(Stylus::Down, 20, 20));
  // A release gets in even when the queue is full; if it were dropped, the key would stay down for
  // the program.
  EXPECT_TRUE(InjectKey('K', false));
  KeepKeys();
  ASSERT_FALSE(m_log.Entries().empty());
  EXPECT_EQ(m_log.Entries().back().message, static_cast<UINT>(WM_KEYUP));
  EXPECT_GE(GetKeyState('K'), 0) << "the release came through";
  m_log.Clear();

  EXPECT_TRUE(InjectStylus(Stylus::Down, 20, 20)) << "room again";
  for (int i = 0; i < 20000; ++i)
    EXPECT_TRUE(InjectStylus(Stylus::Move, 20 + i % 50, 20));
  EXPECT_TRUE(InjectStylus(Stylus::Up, 30, 30));
  KeepStylus();
  // Waiting moves merge into one, so 20000 of them do not fill the queue. The last has i = 19999,
  // and 20 + 19999 % 50 = 69.
  EXPECT_SEQUENCE(m_log, {{m_below, WM_LBUTTONDOWN, kAny},
                          {m_below, WM_MOUSEMOVE, kLParam, 0, At(69, 20)},  // a drag keeps its latest point
                          {m_below, WM_LBUTTONUP, kAny}});
}

TEST_F(InputTest, InputFollowsTheFocusToAnotherThread) {
  std::atomic<HWND> worker{nullptr};
  std::atomic<bool> stop{false};
  std::atomic<int> keys{0};
  // The thread uses this function's locals by reference, so it must be joined before they go. The
  // window is made, served and destroyed on the worker, because messages go to the thread that
  // created it.
  std::thread thread([&] {
    HWND window = CreateWindowExW(0, kClass, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    SetFocus(window);
    worker = window;
    MSG msg;
    while (!stop) {
      if (!PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        // Waits at most 20 ms, so that stop is noticed even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        continue;
      }
      if (msg.message == WM_KEYDOWN && msg.wParam == 'W')
        ++keys;
      DispatchMessageW(&msg);
    }
    DestroyWindow(window);
  });
  // This thread serves what the worker sends it (activation) while it waits.
  auto pumpUntil = [](const std::function<bool()>& done) {
    // Gives up after 2000 waits of up to 5 ms, about ten seconds, so a lost key ends in a failed
    // check and not in a hang.
    for (int rounds = 0; !done() && rounds < 2000; ++rounds) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      Pump();
    }
  };
  pumpUntil([&] { return worker != nullptr; });
  SetFocus(worker);
  Press('W');
  pumpUntil([&] { return keys != 0; });
  EXPECT_EQ(keys, 1);
  stop = true;
  thread.join();
}

TEST(KeyNames, NamesDigitsLettersAndNumbers) {
  // Case does not matter. A single digit is the key itself, while a longer number is a code: "38"
  // is 0x26, VK_UP. The app names give 0xC0 plus their number from 1 to 15, and 0 stands for a
  // name that is not accepted.
  const std::pair<const char*, UINT> names[] = {
      {"soft1", VK_TSOFT1}, {"SOFT2", VK_TSOFT2}, {"back", VK_ESCAPE}, {"action", VK_RETURN}, {"up", VK_UP},
      {"7", '7'},           {"q", 'Q'},           {"star", 0x77},      {"pound", 0x78},       {"app1", 0xC1},
      {"app15", 0xCF},      {"app16", 0},         {"app0", 0},         {"volup", VK_TVOLUMEUP}, {"0x26", VK_UP},
      {"38", VK_UP},        {"0", '0'},           {"255", 0},          {"", 0},               {"nosuchkey", 0},
  };
  for (const auto& [name, key] : names)
    EXPECT_EQ(device::KeyByName(name), key) << name;
}

}  // namespace
