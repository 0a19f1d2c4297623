// Windows on the one screen: when WM_PAINT comes, what showing, moving,
// hiding and restacking repaint, where each window may draw, the default
// painting of DefWindowProcW, frames, and golden screenshots of a scene of
// overlapping windows.

#include "GdiTestSupport.h"
#include "support/ScreenSupport.h"

#include <vocel/gdidebug.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using gditest::ScreenPixel;

// One record per WM_PAINT handled by SolidProc. The rectangle is in client coordinates, so a fully
// repainted window reports {0, 0, width, height} wherever it stands.
struct Painted {
  HWND window;
  RECT rect;
  bool erase;
};
// Shared by SolidProc, which appends, and Pump, which clears it before dispatching. Tests that
// paint without Pump have to clear it themselves.
std::vector<Painted> s_painted;

// Paints its whole client area in the colour kept in its user data; the
// update area's clip keeps the fill where it belongs.
LRESULT CALLBACK SolidProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT)
    return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  s_painted.push_back(Painted{window, paint.rcPaint, paint.fErase != FALSE});
  // The colour is looked up at paint time, so a window must have its user data set before its
  // first paint is dispatched.
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongW(window, GWL_USERDATA)));
  RECT all = {-1000, -1000, 1000, 1000};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return 0;
}

// Drops the low bits of each channel, 3 of red and blue and 2 of green. RGB(128, 0, 128) gives (16
// << 11) | 16 = 0x8010, and full red gives 0xF800.
uint16_t To565(COLORREF c) {
  return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Registers two window classes for each test: "Solid" paints itself through SolidProc, while
// "Plain" leaves everything to DefWindowProcW. Tests create windows with Make, let them paint with
// Pump, and then look at the returned records and the screen.
class ScreenPaint : public testing::Test {
 protected:
  void SetUp() override {
    s_painted.clear();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = SolidProc;
    windowClass.lpszClassName = u"Solid";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    windowClass.lpfnWndProc = DefWindowProcW;
    // A class background may be a system colour index plus one in place of a brush handle; the one
    // keeps index 0 apart from "no brush".
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
    windowClass.lpszClassName = u"Plain";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
  }
  void TearDown() override {
    // Windows go before their classes, since a class with living windows cannot be unregistered. A
    // window the test already destroyed just makes this call fail.
    for (HWND window : m_windows)
      DestroyWindow(window);
    UnregisterClassW(u"Solid", nullptr);
    UnregisterClassW(u"Plain", nullptr);
  }

  // The rectangle is the outer one, frame included: in screen coordinates for popups and in the
  // parent's client coordinates for children.
  HWND Make(COLORREF color, DWORD style, RECT rect, HWND parent = nullptr, DWORD exStyle = 0,
            const WCHAR* className = u"Solid") {
    HWND window = CreateWindowExW(exStyle, className, u"", style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    // Set after creation, which works because a new window's first WM_PAINT waits until messages
    // are pumped.
    SetWindowLongW(window, GWL_USERDATA, static_cast<LONG_PTR>(color));
    // Children are left out of the list because destroying the parent destroys them too.
    if (!parent)
      m_windows.push_back(window);
    return window;
  }

  // Dispatches everything waiting, WM_PAINT included; returns the paints.
  static std::vector<Painted> Pump() {
    // Clearing first means the result holds just the paints of this round. It is returned as a
    // copy, so a later Pump does not disturb it.
    s_painted.clear();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    return s_painted;
  }


  static bool PaintedOnce(const std::vector<Painted>& paints, HWND window, RECT rect) {
    int count = 0;
    // Counts paints that match both window and rectangle; the same window painted with another
    // rectangle neither helps nor hurts.
    for (const Painted& each : paints)
      count += each.window == window && EqualRect(&each.rect, &rect) ? 1 : 0;
    return count == 1;
  }

  std::vector<HWND> m_windows;
};

TEST_F(ScreenPaint, PaintComesAfterPostedMessagesBeforeTimersAndUntilValidated) {
  HWND window = Make(kRed, WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40});
  Pump();
  InvalidateRect(window, nullptr, FALSE);
  PostMessageW(window, WM_USER, 0, 0);
  SetTimer(window, 1, 10, nullptr);
  // Longer than the 10 ms timer, so a posted message, a paint and a timer are all due together and
  // the order of retrieval shows their priority.
  Sleep(20);
  MSG msg;
  // The window handle -1 asks for thread messages alone, and WM_PAINT belongs to a window.
  EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_PAINT, WM_PAINT, PM_REMOVE)) << "not a thread message";
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(msg.hwnd, window);
  // PM_REMOVE does not take WM_PAINT away: it is generated for as long as an update area exists.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT)) << "taken but not painted: it comes again";
  // SolidProc calls BeginPaint, which empties the update area and lets the timer message through
  // next.
  DispatchMessageW(&msg);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  KillTimer(window, 1);
  EXPECT_EQ(GetQueueStatus(QS_PAINT) & QS_PAINT, 0u);
  InvalidateRect(window, nullptr, FALSE);
  EXPECT_NE(GetQueueStatus(QS_PAINT) & QS_PAINT, 0u);
  // The window still has the update area from the line above, yet hiding it clears the paint
  // status.
  ShowWindow(window, SW_HIDE);
  EXPECT_EQ(GetQueueStatus(QS_PAINT) & QS_PAINT, 0u) << "hidden windows are not painted";
}

TEST_F(ScreenPaint, DefaultPaintErasesWithTheClassBrushAndValidates) {
  HWND window = Make(0, WS_POPUP | WS_VISIBLE, RECT{10, 10, 50, 50}, nullptr, 0, u"Plain");
  Pump();
  EXPECT_EQ(ScreenPixel(10, 10), To565(GetSysColor(COLOR_HIGHLIGHT)));
  // The window covers 10 to 49 both ways, so this is its last pixel and (50, 50) already shows the
  // desktop.
  EXPECT_EQ(ScreenPixel(49, 49), To565(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(ScreenPixel(50, 50), To565(GetSysColor(COLOR_DESKTOP)));
  RECT update;
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
  // Without a class brush nothing is erased and the painter is told so.
  HWND solid = Make(kRed, WS_POPUP | WS_VISIBLE, RECT{100, 100, 120, 120});
  std::vector<Painted> paints = Pump();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].window, solid);
  // "Solid" has no background brush, so erasing is left undone and fErase stays set for the
  // painter.
  EXPECT_TRUE(paints[0].erase);
}

TEST_F(ScreenPaint, ShowMoveRestackAndHideRepaintWhatChanged) {
  HWND below = Make(kRed, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND above = Make(kBlue, WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150});
  std::vector<Painted> paints = Pump();
  EXPECT_TRUE(PaintedOnce(paints, below, RECT{0, 0, 100, 100}));
  // The whole of this window in its own client coordinates; on the screen it is 50 to 150.
  EXPECT_TRUE(PaintedOnce(paints, above, RECT{0, 0, 100, 100}));
  EXPECT_EQ(ScreenPixel(60, 60), To565(kBlue));
  EXPECT_EQ(ScreenPixel(40, 40), To565(kRed));

  // Leaving 50 to 150 uncovers the quarter of the red window from (50, 50) to (100, 100). The
  // point (110, 110) had nothing but this window over it, so the desktop returns there.
  MoveWindow(above, 120, 120, 100, 100, TRUE);
  paints = Pump();
  EXPECT_TRUE(PaintedOnce(paints, below, RECT{50, 50, 100, 100})) << "the part it uncovered";
  EXPECT_TRUE(PaintedOnce(paints, above, RECT{0, 0, 100, 100}));
  EXPECT_EQ(ScreenPixel(60, 60), To565(kRed));
  EXPECT_EQ(ScreenPixel(110, 110), To565(GetSysColor(COLOR_DESKTOP)));

  MoveWindow(above, 50, 50, 100, 100, FALSE);  // no repainting asked for
  EXPECT_TRUE(Pump().empty());
  // The size and position arguments are ignored under these flags; just the stacking order
  // changes. The raised window is expected to repaint its full client area, not merely the covered
  // quarter.
  SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  paints = Pump();
  EXPECT_TRUE(PaintedOnce(paints, below, RECT{0, 0, 100, 100}));
  EXPECT_EQ(ScreenPixel(60, 60), To565(kRed));
  SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(Pump().empty()) << "already on top";

  ShowWindow(below, SW_HIDE);
  paints = Pump();
  // Screen 50 to 100, where the two overlapped, is client 0 to 50 of the blue window.
  EXPECT_TRUE(PaintedOnce(paints, above, RECT{0, 0, 50, 50}));
  EXPECT_EQ(ScreenPixel(60, 60), To565(kBlue));
  EXPECT_EQ(ScreenPixel(10, 10), To565(GetSysColor(COLOR_DESKTOP)));
  DestroyWindow(above);
  Pump();
  EXPECT_EQ(ScreenPixel(60, 60), To565(GetSysColor(COLOR_DESKTOP)));
}

TEST_F(ScreenPaint, WindowsDrawOnlyWhereTheyShow) {
  HWND parent = Make(kRed, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND child = Make(kBlue, WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, parent);
  HWND sibling = Make(kGreen, WS_CHILD | WS_VISIBLE, RECT{40, 40, 80, 80}, parent);  // below the first child
  HWND seeThrough = Make(kGreen, WS_CHILD | WS_VISIBLE, RECT{0, 60, 30, 90}, parent, WS_EX_TRANSPARENT);
  // Covers the parent's corner from (90, 90), which is why the parent cannot reach (95, 95) but
  // can reach (92, 5).
  HWND over = Make(kRed, WS_POPUP | WS_VISIBLE, RECT{90, 90, 120, 120});
  Pump();
  struct Spot {
    HWND window;
    int x, y;
    bool reaches;
  };
  // Each row tells whether a window's own drawing arrives at a screen point. At (45, 45) both
  // children overlap and the earlier one is on top, so the sibling is cut. At (10, 70) the parent
  // does get through, because a WS_EX_TRANSPARENT child is not cut out of what lies beneath it.
  const Spot spots[] = {
      {parent, 5, 5, true},      {parent, 20, 20, false},   {parent, 70, 70, false}, {parent, 95, 95, false},
      {child, 20, 20, true},     {sibling, 45, 45, false},  {sibling, 70, 70, true}, {parent, 10, 70, true},
      {seeThrough, 10, 70, true}, {parent, 92, 5, true},
  };
  // The screen is blackened before each spot, then one window fills its DC with white. A white
  // pixel can then only come from that window, whatever the previous spot drew.
  for (const Spot& spot : spots) {
    HDC screen = GetDC(nullptr);
    RECT all = {0, 0, 240, 320};
    FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(nullptr, screen);
    HDC dc = GetDC(spot.window);
    POINT origin = {0, 0};
    ClientToScreen(spot.window, &origin);
    // The same rectangle now counts from the window's client origin. It is larger than each of the
    // windows, so the clip alone decides where white ends up.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(spot.window, dc);
    EXPECT_EQ(ScreenPixel(spot.x, spot.y) == 0xFFFF, spot.reaches)
        << "window at (" << origin.x << "," << origin.y << ") point (" << spot.x << "," << spot.y << ")";
  }
  (void)over;
}

TEST_F(ScreenPaint, UpdateWindowPaintsTheWindowAndItsChildrenAtOnce) {
  HWND parent = Make(kRed, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND child = Make(kBlue, WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, parent);
  Pump();
  InvalidateRect(parent, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  // UpdateWindow delivers the paints directly, bypassing Pump, so the records are cleared by hand.
  s_painted.clear();
  EXPECT_TRUE(UpdateWindow(parent));
  ASSERT_EQ(s_painted.size(), 2u);
  // The parent comes first, then the child; the empty Pump afterwards shows that neither was left
  // with an update area.
  EXPECT_EQ(s_painted[0].window, parent);
  EXPECT_EQ(s_painted[1].window, child);
  EXPECT_TRUE(Pump().empty());
}

TEST_F(ScreenPaint, ControlColorsDefaultToTheSystemColors) {
  HWND window = Make(0, WS_POPUP, RECT{0, 0, 10, 10});
  struct Case {
    UINT message;
    int text;
    int background;
  };
  const Case cases[] = {
      {WM_CTLCOLORSTATIC, COLOR_STATICTEXT, COLOR_STATIC}, {WM_CTLCOLOREDIT, COLOR_WINDOWTEXT, COLOR_WINDOW},
      {WM_CTLCOLORLISTBOX, COLOR_WINDOWTEXT, COLOR_WINDOW}, {WM_CTLCOLORBTN, COLOR_BTNTEXT, COLOR_BTNFACE},
      {WM_CTLCOLORDLG, COLOR_WINDOWTEXT, COLOR_WINDOW},     {WM_CTLCOLORMSGBOX, COLOR_WINDOWTEXT, COLOR_WINDOW},
      {WM_CTLCOLORSCROLLBAR, COLOR_WINDOWTEXT, COLOR_SCROLLBAR},
  };
  HDC dc = GetDC(window);
  for (const Case& c : cases) {
    // The default handler does two things: it returns the background brush as its result and sets
    // the text and background colours of the DC passed in wParam. All three are compared with the
    // system colours.
    const LRESULT brush = DefWindowProcW(window, c.message, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(c.background)) << std::hex << c.message;
    EXPECT_EQ(GetTextColor(dc), GetSysColor(c.text));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(c.background));
  }
  ReleaseDC(window, dc);
  // Tries to delete a system brush; the next check needs the handle to remain a brush.
  DeleteObject(GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_WINDOW)), static_cast<DWORD>(OBJ_BRUSH)) << "stock: never deleted";
  // An index beyond the system colours yields null.
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST_F(ScreenPaint, FramesShowBorderCaptionAndActivation) {
  HWND first = Make(kRed, WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{0, 0, 100, 100});
  Pump();
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(ScreenPixel(0, 50), To565(GetSysColor(COLOR_WINDOWFRAME)));
  // Half the caption height is a row inside the bar, and caption + 5 below is a row in the client
  // area.
  EXPECT_EQ(ScreenPixel(50, caption / 2), To565(GetSysColor(COLOR_ACTIVECAPTION)));
  EXPECT_EQ(ScreenPixel(50, caption + 5), To565(kRed));
  // Unlike GetDC, this DC counts from the window's outer corner, so (0, 0) is a frame pixel and
  // not a client one.
  HDC dc = GetWindowDC(first);
  SetPixel(dc, 0, 0, kGreen);
  ReleaseDC(first, dc);
  EXPECT_EQ(ScreenPixel(0, 0), To565(kGreen)) << "the window DC starts at the frame";
  // The new popup takes the activation, which turns the first window's caption to the inactive
  // colour.
  Make(kBlue, WS_POPUP | WS_VISIBLE, RECT{150, 150, 200, 200});
  Pump();
  EXPECT_EQ(ScreenPixel(50, caption / 2), To565(GetSysColor(COLOR_INACTIVECAPTION)));
  // The caption is expected to be redrawn within this call, as the scan that follows does not pump
  // messages first.
  SetWindowTextW(first, u"Caption");
  // The title is drawn in the caption bar: some pixel there has the text colour.
  bool text = false;
  // The scan leaves out the outermost pixels and stops at the first hit. It looks for one exact
  // colour, so it does not depend on the font or the position of the text.
  for (int x = 1; x < 99 && !text; ++x) {
    for (int y = 1; y < caption && !text; ++y)
      text = ScreenPixel(x, y) == To565(GetSysColor(COLOR_INACTIVECAPTIONTEXT));
  }
  EXPECT_TRUE(text);
}

// Children scrolled partly past the client area's edges are cut off there:
// the caption, the bottom border and the scroll bar still show over them.
TEST_F(ScreenPaint, FramesShowOverChildrenReachingPastTheClientArea) {
  HWND window = Make(kRed, WS_POPUP | WS_CAPTION | WS_VSCROLL | WS_VISIBLE, RECT{0, 0, 100, 100});
  RECT client;
  GetClientRect(window, &client);
  // Three children, each crossing one edge: this one starts 30 pixels above the client area, the
  // next runs 30 below it, and the last runs 30 to the right, across the scroll bar.
  Make(kBlue, WS_CHILD | WS_VISIBLE, RECT{10, -30, 40, 10}, window);
  Make(kBlue, WS_CHILD | WS_VISIBLE, RECT{10, client.bottom - 10, 40, client.bottom + 30}, window);
  Make(kBlue, WS_CHILD | WS_VISIBLE, RECT{client.right - 10, 30, client.right + 30, 40}, window);
  Pump();
  // Wiped and drawn again with the children in place.
  testing_support::ClearScreen(kGreen);
  // With moving, sizing and restacking switched off, SWP_FRAMECHANGED is what makes the frame be
  // worked out and drawn anew.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  // The middle of the vertical scroll bar, which lies just right of the client area.
  const int barX = origin.x + client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
  struct Spot {
    int x, y;
    uint16_t expected;
  };
  // The first three points lie where a child would show if it were not cut. The bar is compared
  // with itself: the child spans client rows 30 to 40, so row 35 must look like row 50, which no
  // child touches. The last point is inside the client area, where the child must be visible.
  const Spot spots[] = {
      {25, caption / 2, To565(GetSysColor(COLOR_ACTIVECAPTION))},
      {25, 99, To565(GetSysColor(COLOR_WINDOWFRAME))},
      {barX, origin.y + 35, ScreenPixel(barX, origin.y + 50)},
      {25, origin.y + client.bottom - 5, To565(kBlue)},
  };
  for (const Spot& spot : spots)
    EXPECT_EQ(ScreenPixel(spot.x, spot.y), spot.expected) << "(" << spot.x << "," << spot.y << ")";
}

// ---- Golden screenshots ----------------------------------------------------

// Hashes the screen; on a mismatch the screen goes to a PNG beside the test
// output for a look.
void ExpectScreenHash(const char* name, uint64_t expected) {
  DIBSECTION section = {};
  GetObjectW(gdidebug::ScreenBitmap(), sizeof section, &section);
  const uint8_t* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  // Covers whole rows in memory order, so one changed pixel anywhere on the screen changes the
  // result.
  for (size_t i = 0; i < static_cast<size_t>(section.dsBm.bmWidthBytes) * section.dsBm.bmHeight; ++i)
    hash = (hash ^ bits[i]) * 1099511628211ull;
  if (hash == expected)
    return;
  const std::string png = std::string(VOCEL_BUILD_DIR) + "/tests/screenshot-" + name + ".png";
  gdidebug::WriteBitmapPng(gdidebug::ScreenBitmap(), png);
  ADD_FAILURE() << name << ": screen hash 0x" << std::hex << hash << "ull, expected 0x" << expected
                << "ull (picture: " << png << ")";
}

class ScreenGolden : public ScreenPaint {
 protected:
  // The screen's size is read once per process: a process that already
  // made another one skips.
  // False when the case ran in a process of its own with that screen.
  static bool UseScreen(const char* size, int width, int height) {
    // Has to come before the first question about the screen's size; the 1 replaces a value
    // inherited from the environment.
    setenv("VOCEL_SCREEN", size, 1);
    return testing_support::RunsOnScreen(width, height);
  }

  // Windows overlapping on the screen, children overlapping and clipped by
  // their parent, frames of each kind, scroll bars with nothing to scroll
  // (grey arrows, no thumb). Sizes follow the screen's density.
  void PaintScene() {
    // As a new screen starts: the desktop, whatever an earlier case of the
    // process drew.
    HDC screen = GetDC(nullptr);
    RECT all = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    FillRect(screen, &all, GetSysColorBrush(COLOR_DESKTOP));
    ReleaseDC(nullptr, screen);
    // The border width serves as the scale. With s = 2, at(10, 10, 170, 200) becomes {20, 20, 340,
    // 400}, so the scene keeps its proportions on a denser screen.
    const int s = GetSystemMetrics(SM_CXBORDER);
    auto at = [s](int left, int top, int right, int bottom) { return RECT{left * s, top * s, right * s, bottom * s}; };
    HWND back = Make(RGB(255, 255, 255), WS_POPUP | WS_CAPTION | WS_VISIBLE, at(10, 10, 170, 200));
    Make(kRed, WS_CHILD | WS_BORDER | WS_VISIBLE, at(10, 10, 90, 50), back);
    // Overlaps the red child from 60 to 90 across and 30 to 50 down; the red one was made first
    // and therefore lies on top.
    Make(kBlue, WS_CHILD | WS_VISIBLE | WS_VSCROLL, at(60, 30, 150, 90), back, WS_EX_CLIENTEDGE);
    // The parent is 160 units wide, so the part of this child beyond that is cut off.
    Make(kGreen, WS_CHILD | WS_VISIBLE, at(120, 90, 200, 140), back);  // reaches past its parent
    // The colour argument has no effect here, since DefWindowProcW fills "Plain" windows with the
    // class brush.
    Make(0, WS_POPUP | WS_DLGFRAME | WS_VISIBLE, at(100, 150, 230, 300), nullptr, 0, u"Plain");
    Make(RGB(128, 0, 128), WS_POPUP | WS_BORDER | WS_HSCROLL | WS_VISIBLE, at(0, 260, 60, 320), nullptr,
         WS_EX_DLGMODALFRAME);
    // Everything is created first and painted in one go, so the hash is taken from the settled
    // picture.
    Pump();
  }
};

// The hash stands for the exact picture: a change to the scene, the system colours or the drawing
// of frames and scroll bars calls for a new value, after a look at the PNG written on failure.
TEST_F(ScreenGolden, OverlappingWindowsAt240x320) {
  if (!UseScreen("240x320", 240, 320))
    return;
  PaintScene();
  ExpectScreenHash("overlap-240x320", 0x6545c054f0edaa06ull);
}

// The same scene on a screen twice as large each way, with its own hash because the pixels differ
// throughout.
TEST_F(ScreenGolden, OverlappingWindowsAt480x640) {
  if (!UseScreen("480x640", 480, 640))
    return;
  PaintScene();
  ExpectScreenHash("overlap-480x640", 0xae2081b444b3c963ull);
}

}  // namespace
