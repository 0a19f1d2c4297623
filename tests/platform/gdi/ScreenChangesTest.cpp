// What the display takes from the screen: only the rectangles windows drew
// into since it last looked, nothing when nothing was drawn, and always a
// finished frame, never one a window is still painting.

#include "gdi/ScreenSurface.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ScreenChanges : public testing::Test {
 protected:
  void SetUp() override { Take(); }  // the first take brings the whole screen

  std::vector<RECT> Take() {
    std::vector<RECT> changes;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(gdi::TakeScreenChanges(&m_frame, &width, &height, &changes, -1));
    m_width = width;
    return changes;
  }

  void Fill(HDC dc, RECT rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }

  uint16_t At(int x, int y) const { return m_frame[static_cast<size_t>(y) * m_width + x]; }

  std::vector<uint16_t> m_frame;
  int m_width = 0;
};

TEST_F(ScreenChanges, OnlyWhatWasDrawnIsTakenAndNothingTwice) {
  EXPECT_TRUE(Take().empty());
  HDC dc = GetDC(nullptr);
  Fill(dc, RECT{10, 20, 30, 25}, RGB(255, 0, 0));
  Fill(dc, RECT{100, 200, 110, 210}, RGB(0, 0, 255));
  Fill(dc, RECT{25, 22, 40, 30}, RGB(255, 0, 0));  // touches the first: they become one
  ReleaseDC(nullptr, dc);
  const std::vector<RECT> changes = Take();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(SameRect(changes[0], RECT{100, 200, 110, 210}) || SameRect(changes[1], RECT{100, 200, 110, 210}));
  EXPECT_TRUE(SameRect(changes[0], RECT{10, 20, 40, 30}) || SameRect(changes[1], RECT{10, 20, 40, 30}));
  EXPECT_EQ(At(12, 21), 0xF800);
  EXPECT_EQ(At(105, 205), 0x001F);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ScreenChanges, ManyScatteredDrawingsBecomeOneRectangle) {
  HDC dc = GetDC(nullptr);
  for (int i = 0; i <= gdi::kMaxScreenChanges; ++i)
    Fill(dc, RECT{i * 10, i * 10, i * 10 + 5, i * 10 + 5}, RGB(0, 255, 0));
  ReleaseDC(nullptr, dc);
  const std::vector<RECT> changes = Take();
  ASSERT_FALSE(changes.empty());
  EXPECT_LE(changes.size(), static_cast<size_t>(gdi::kMaxScreenChanges));
  RECT all = changes[0];
  for (const RECT& each : changes)
    UnionRect(&all, &all, &each);
  EXPECT_TRUE(SameRect(all, RECT{0, 0, gdi::kMaxScreenChanges * 10 + 5, gdi::kMaxScreenChanges * 10 + 5}));
}

// The reader waits for the window to finish: it sees both fills of one
// painting, never the first alone.
TEST_F(ScreenChanges, AFrameIsTakenOnlyOnceTheWindowsFinishedPainting) {
  HDC dc = GetDC(nullptr);
  Fill(dc, RECT{0, 0, 20, 20}, RGB(255, 0, 0));
  std::vector<RECT> changes;
  std::thread reader([&] { changes = Take(); });
  Fill(dc, RECT{0, 0, 10, 10}, RGB(0, 0, 255));
  ReleaseDC(nullptr, dc);
  reader.join();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(SameRect(changes[0], RECT{0, 0, 20, 20}));
  EXPECT_EQ(At(5, 5), 0x001F);
  EXPECT_EQ(At(15, 15), 0xF800);
}

}  // namespace
