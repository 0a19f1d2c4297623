/*
 * Draws rectangles, frames and lines on small in-memory surfaces and reads single pixels back.
 * Each test fills the surface with a known value first, so untouched pixels can be told from drawn
 * ones. The checks centre on which edge and end pixels belong to a shape.
 */
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using gditest::Format;
using gditest::Surface;

TEST(Lines, RectangleOutlinesWithPenAndFillsWithBrush) {
  Surface s(Format::Rgb565, 6, 6);
  s.Fill(0xCC);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(s.dc, pen);
  HGDIOBJ oldBrush = SelectObject(s.dc, brush);
  // Right and bottom are exclusive, so the outline runs from (1, 1) to (4, 4) and the brush fills
  // 2 to 3 both ways.
  EXPECT_TRUE(Rectangle(s.dc, 1, 1, 5, 5));
  EXPECT_EQ(0x001F, s.P16(1, 1));
  EXPECT_EQ(0x001F, s.P16(4, 4));
  EXPECT_EQ(0xF800, s.P16(2, 2));
  EXPECT_EQ(0xF800, s.P16(3, 3));
  // Two 0xCC fill bytes make one untouched 16-bit pixel.
  EXPECT_EQ(0xCCCC, s.P16(5, 5));
  EXPECT_EQ(0xCCCC, s.P16(0, 0));
  SelectObject(s.dc, oldPen);
  SelectObject(s.dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(Lines, FrameRectDrawsOnePixelBorder) {
  Surface s(Format::Grey8, 5, 4);
  s.Fill(200);
  RECT rect = {0, 0, 5, 4};
  EXPECT_EQ(1, FrameRect(s.dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(0, s.P8(0, 0));
  EXPECT_EQ(0, s.P8(4, 3));
  EXPECT_EQ(0, s.P8(2, 3));
  EXPECT_EQ(200, s.P8(2, 1));
}

TEST(Lines, LineToStopsBeforeEndPointAndMovesPosition) {
  Surface s(Format::Rgb565, 6, 6);
  s.Fill(0);
  SelectObject(s.dc, GetStockObject(WHITE_PEN));
  MoveToEx(s.dc, 0, 2, nullptr);
  EXPECT_TRUE(LineTo(s.dc, 4, 2));
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(0xFFFF, s.P16(x, 2)) << x;
  EXPECT_EQ(0, s.P16(4, 2));
  EXPECT_TRUE(LineTo(s.dc, 4, 5));  // continues from (4, 2)
  EXPECT_EQ(0xFFFF, s.P16(4, 3));
  EXPECT_EQ(0, s.P16(4, 5));
  // The last LineTo left the position at its end point, although that pixel was not drawn.
  POINT previous = {};
  MoveToEx(s.dc, 0, 0, &previous);
  EXPECT_EQ(4, previous.x);
  EXPECT_EQ(5, previous.y);
  const POINT diagonal[] = {{0, 0}, {3, 3}};
  EXPECT_TRUE(Polyline(s.dc, diagonal, 2));
  EXPECT_EQ(0xFFFF, s.P16(1, 1));
  SelectObject(s.dc, GetStockObject(NULL_PEN));
  // Polyline leaves the current position alone, so this line would run along row 0 from (0, 0) and
  // cross (3, 0).
  EXPECT_TRUE(LineTo(s.dc, 5, 0));  // a null pen draws nothing
  EXPECT_EQ(0, s.P16(3, 0));
}

}  // namespace
