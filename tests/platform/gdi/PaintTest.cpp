/*
 * Drives WM_PAINT through a real popup window and checks both the update rectangles reported and
 * the pixels that reach the screen. PaintProc records each paint in globals and floods its DC with
 * red, so red pixels mark exactly where the clip let it draw. The fixture starts each case with no
 * pending paint, empty records and a white screen. Tests then invalidate, pump or update, and
 * compare client rectangles with screen positions offset by (10, 20).
 */
#include "GdiTestSupport.h"

#include <vocel/gdidebug.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using gditest::ScreenPixel;

std::vector<RECT> g_paints;
int g_paintMessages = 0;

// Paints its update area red through BeginPaint, over a fill that tries
// to cover the whole client area (the clip keeps it to the update area).
LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    ++g_paintMessages;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    // BeginPaint has filled in rcPaint by now and validated the window; without that validation
    // WM_PAINT would keep coming and Pump would not end.
    g_paints.push_back(paint.rcPaint);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all = {-100, -100, 1000, 1000};
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_paints.clear();
    g_paintMessages = 0;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PaintProc;
    windowClass.lpszClassName = u"PaintTest";
    ASSERT_NE(0, RegisterClassW(&windowClass));
    m_window = CreateWindowExW(0, u"PaintTest", nullptr, WS_POPUP | WS_VISIBLE, 10, 20, 30, 20, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(nullptr, m_window);
    // Handles the first paint caused by creating a visible window. The records and the screen are
    // reset after it, not before, or its red fill and its entry would leak into the test.
    Pump();
    g_paints.clear();
    g_paintMessages = 0;
    ClearScreen();
  }
  void TearDown() override {
    DestroyWindow(m_window);
    UnregisterClassW(u"PaintTest", nullptr);  // the next case of the process registers it again
  }

  static void Pump() {
    MSG msg;
    // WM_PAINT is produced when the queue holds nothing else, so the loop runs until no window
    // needs painting.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
  }
  static void ClearScreen() {
    HDC screen = GetDC(nullptr);
    RECT all = {0, 0, 10000, 10000};
    FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(nullptr, screen);
  }

  HWND m_window = nullptr;
};

TEST_F(PaintTest, InvalidationsCoalesceIntoOnePaintOfTheirUnion) {
  // Their union is {1, 1, 8, 4}, the smallest rectangle holding both.
  RECT a = {1, 1, 3, 3}, b = {5, 2, 8, 4};
  EXPECT_TRUE(InvalidateRect(m_window, &a, FALSE));
  EXPECT_TRUE(InvalidateRect(m_window, &b, FALSE));
  RECT update = {};
  EXPECT_TRUE(GetUpdateRect(m_window, &update, FALSE));
  EXPECT_EQ(1, update.left);
  EXPECT_EQ(8, update.right);
  Pump();
  EXPECT_EQ(1, g_paintMessages);
  ASSERT_EQ(1u, g_paints.size());
  EXPECT_EQ(1, g_paints[0].left);
  EXPECT_EQ(1, g_paints[0].top);
  EXPECT_EQ(8, g_paints[0].right);
  EXPECT_EQ(4, g_paints[0].bottom);
  EXPECT_FALSE(GetUpdateRect(m_window, &update, FALSE));
  // Client (1,1) lies at screen (11,21); the fill stayed in the update area.
  EXPECT_EQ(0xF800, ScreenPixel(11, 21));
  // Client (7, 3), the last pixel inside the union; (18, 21) is client (8, 1), just past its
  // exclusive right edge.
  EXPECT_EQ(0xF800, ScreenPixel(17, 23));
  EXPECT_EQ(0xFFFF, ScreenPixel(18, 21));
  EXPECT_EQ(0xFFFF, ScreenPixel(10, 20));
}

TEST_F(PaintTest, WholeClientAreaIsCutToTheWindow) {
  EXPECT_TRUE(InvalidateRect(m_window, nullptr, FALSE));
  UpdateWindow(m_window);  // paints at once
  ASSERT_EQ(1u, g_paints.size());
  EXPECT_EQ(30, g_paints[0].right);
  EXPECT_EQ(20, g_paints[0].bottom);
  // The window spans 10 to 40 across and 20 to 40 down, so (39, 39) is its last pixel.
  EXPECT_EQ(0xF800, ScreenPixel(39, 39));
  EXPECT_EQ(0xFFFF, ScreenPixel(40, 39));
  EXPECT_EQ(0xFFFF, ScreenPixel(39, 40));
  // Lies wholly beyond the 30 x 20 client area: the call succeeds but leaves nothing to paint.
  RECT outside = {40, 40, 50, 50};
  EXPECT_TRUE(InvalidateRect(m_window, &outside, FALSE));
  RECT update;
  EXPECT_FALSE(GetUpdateRect(m_window, &update, FALSE));
}

TEST_F(PaintTest, HiddenWindowDrawsNothingAndValidateEmpties) {
  ShowWindow(m_window, SW_HIDE);
  // A hidden window still gives out a DC, but its visible region is empty, so the black fill below
  // leaves the screen white.
  HDC dc = GetDC(m_window);
  ASSERT_NE(nullptr, dc);
  RECT all = {0, 0, 30, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(m_window, dc);
  EXPECT_EQ(0xFFFF, ScreenPixel(15, 25));
  InvalidateRect(m_window, nullptr, FALSE);
  ValidateRect(m_window, nullptr);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(m_window, &update, FALSE));
  EXPECT_FALSE(InvalidateRect(nullptr, nullptr, FALSE));
}

TEST_F(PaintTest, ChildDrawingIsCutToItsParent) {
  // Uses the same class, so PaintProc floods the child as well. Its origin on screen is (10 + 25,
  // 20 + 15) = (35, 35), and the parent ends at (40, 40).
  HWND child = CreateWindowExW(0, u"PaintTest", nullptr, WS_CHILD | WS_VISIBLE, 25, 15, 20, 20, m_window, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(nullptr, child);
  InvalidateRect(child, nullptr, FALSE);
  Pump();
  // The child covers parent client (25..45, 15..35); only (25..30, 15..20) is inside.
  EXPECT_EQ(0xF800, ScreenPixel(35, 35));
  EXPECT_EQ(0xF800, ScreenPixel(39, 39));
  EXPECT_EQ(0xFFFF, ScreenPixel(40, 35));
  EXPECT_EQ(0xFFFF, ScreenPixel(35, 40));
  DestroyWindow(child);
}

}  // namespace
