/*
 * Measures and draws text through GDI calls, then checks the returned sizes or reads back the
 * surface's pixels. Fonts come from one helper, and drawn results are compared either as raw bytes
 * or through a scan that counts ink and finds its bounds. A font acts through the device context
 * it is selected into, so tests select it before measuring or drawing and select another before
 * deleting it. Many checks are relative, comparing one size or drawing with another, so they need
 * no stored reference pictures.
 */
#include "GdiTestSupport.h"
#include "gdi/Font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using gditest::Format;
using gditest::Surface;

// A negative height asks for a character height and a positive one for a cell height. The caller
// owns the returned handle and must delete it.
HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) {
  LOGFONTW font = {};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfQuality = quality;
  font.lfPitchAndFamily = FF_SWISS;
  // The size of the literal includes its terminator, so five UTF-16 units are copied into the
  // fixed-size name array.
  memcpy(font.lfFaceName, u"Nina", sizeof u"Nina");
  return CreateFontIndirectW(&font);
}

SIZE Extent(HDC dc, const char16_t* text) {
  SIZE size = {};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
  return size;
}

// Pixels that differ from the fill value, and their bounding box.
struct Ink {
  int count = 0;
  int partial = 0;  // neither the background nor the text colour
  // Starts inverted so that the first ink pixel sets all four sides. With no ink it stays
  // inverted, and only the count tells a blank surface apart.
  RECT box = {1 << 20, 1 << 20, -1, -1};
};

// Both colours are raw 16-bit pixel values, so this suits Rgb565 surfaces only.
Ink InkOf(const Surface& s, uint16_t background, uint16_t text) {
  Ink ink;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint16_t v = s.P16(x, y);
      if (v == background)
        continue;
      ++ink.count;
      if (v != text)
        ++ink.partial;
      ink.box.left = x < ink.box.left ? x : ink.box.left;
      ink.box.top = y < ink.box.top ? y : ink.box.top;
      // Right and bottom are exclusive, as usual for a RECT: a lone pixel at x = 3 gives left 3
      // and right 4.
      ink.box.right = x + 1 > ink.box.right ? x + 1 : ink.box.right;
      ink.box.bottom = y + 1 > ink.box.bottom ? y + 1 : ink.box.bottom;
    }
  return ink;
}

TEST(Text, ExtentsGrowWithSizeAndWeight) {
  Surface s(Format::Rgb565, 8, 8);
  HFONT small = MakeFont(-12), large = MakeFont(-24), bold = MakeFont(-12, FW_BOLD);
  ASSERT_NE(nullptr, small);
  HGDIOBJ old = SelectObject(s.dc, small);
  const SIZE smallSize = Extent(s.dc, u"Recording 12:34");
  SelectObject(s.dc, large);
  const SIZE largeSize = Extent(s.dc, u"Recording 12:34");
  SelectObject(s.dc, bold);
  const SIZE boldSize = Extent(s.dc, u"Recording 12:34");
  SelectObject(s.dc, old);
  EXPECT_GT(smallSize.cx, 40);
  EXPECT_GE(smallSize.cy, 12);
  // Doubling the height should roughly double the extents; asking for more than one and a half
  // times leaves room for rounding and hinting.
  EXPECT_GT(largeSize.cx, smallSize.cx * 3 / 2);
  EXPECT_GT(largeSize.cy, smallSize.cy * 3 / 2);
  EXPECT_GT(boldSize.cx, smallSize.cx);
  LOGFONTW back = {};
  EXPECT_EQ(static_cast<int>(sizeof back), GetObjectW(large, sizeof back, &back));
  EXPECT_EQ(-24, back.lfHeight);
  DeleteObject(small);
  DeleteObject(large);
  DeleteObject(bold);
}

TEST(Text, PositiveHeightIsCellHeight) {
  Surface s(Format::Rgb565, 8, 8);
  HFONT cell = MakeFont(20);
  SelectObject(s.dc, cell);
  TEXTMETRICW metrics = {};
  ASSERT_TRUE(GetTextMetricsW(s.dc, &metrics));
  EXPECT_NEAR(20, metrics.tmHeight, 1);
  EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(cell);
}

TEST(Text, ExtentExReportsFitAndCumulativeWidths) {
  Surface s(Format::Rgb565, 8, 8);
  const char16_t text[] = u"abcdef";
  int extents[6] = {};
  int fit = -1;
  SIZE size = {};
  // With a limit of 0 no character fits, yet all six cumulative widths must still be filled in,
  // since the later limits are built from them.
  ASSERT_TRUE(GetTextExtentExPointW(s.dc, text, 6, 0, &fit, extents, &size));
  EXPECT_EQ(0, fit);
  for (int i = 1; i < 6; ++i)
    EXPECT_GT(extents[i], extents[i - 1]);
  EXPECT_EQ(size.cx, extents[5]);
  // extents[2] is the width of "abc", so a limit of exactly that admits three characters and one
  // pixel less admits two.
  ASSERT_TRUE(GetTextExtentExPointW(s.dc, text, 6, extents[2], &fit, nullptr, &size));
  EXPECT_EQ(3, fit);
  ASSERT_TRUE(GetTextExtentExPointW(s.dc, text, 6, extents[2] - 1, &fit, nullptr, &size));
  EXPECT_EQ(2, fit);
  EXPECT_FALSE(GetTextExtentExPointW(s.dc, text, 6, 0, &fit, nullptr, nullptr));
}

TEST(Text, DrawsAntiAliasedInkOnlyInsideRectangle) {
  Surface s(Format::Rgb565, 80, 30);
  s.Fill(0xFF);  // white
  HFONT font = MakeFont(-16, FW_NORMAL, CLEARTYPE_QUALITY);
  ASSERT_NE(nullptr, font);
  SelectObject(s.dc, font);
  SetBkMode(s.dc, TRANSPARENT);
  SetTextColor(s.dc, RGB(0, 0, 0));
  RECT rect = {10, 5, 50, 25};
  EXPECT_GT(DrawTextW(s.dc, u"WWWWWWWWWW", -1, &rect, DT_SINGLELINE | DT_VCENTER), 0);
  const Ink ink = InkOf(s, 0xFFFF, 0x0000);
  // Guards the bounds checks below, which an empty box would also satisfy.
  EXPECT_GT(ink.count, 50);
  EXPECT_GT(ink.partial, 0);  // grey edges
  EXPECT_GE(ink.box.left, 10);
  EXPECT_LE(ink.box.right, 50);  // the text is wider than the rectangle: clipped
  EXPECT_GE(ink.box.top, 5);
  EXPECT_LE(ink.box.bottom, 25);
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// The surface's bits after text in black on white, drawn with font from
// the top left.
std::string DrawnBy(Surface& s, HFONT font, const char16_t* text) {
  SetBkMode(s.dc, TRANSPARENT);
  SetTextColor(s.dc, RGB(0, 0, 0));
  // Refilling wipes the previous drawing, so the result depends only on the font and text. The
  // surface keeps the new drawing, which lets callers run InkOf on it afterwards.
  s.Fill(0xFF);
  HGDIOBJ old = SelectObject(s.dc, font);
  RECT rect = {0, 0, s.width, s.height};
  DrawTextW(s.dc, text, -1, &rect, DT_SINGLELINE);
  SelectObject(s.dc, old);
  // The explicit length keeps zero bytes, such as black pixels, from ending the string early.
  return std::string(reinterpret_cast<const char*>(s.bits), static_cast<size_t>(s.stride) * s.height);
}

TEST(Text, FontsAlikeDrawAlikeAfterEitherIsGoneAndRenderingStaysTheirOwn) {
  Surface s(Format::Rgb565, 80, 30);
  auto draw = [&](HFONT font) { return DrawnBy(s, font, u"Rec 12:34"); };
  HFONT first = MakeFont(-16, FW_NORMAL, NONANTIALIASED_QUALITY);
  // Differs from first only in quality and exists alongside it, so anything the two share must not
  // carry the rendering mode across.
  HFONT smooth = MakeFont(-16, FW_NORMAL, ANTIALIASED_QUALITY);
  const std::string drawn = draw(first);
  EXPECT_EQ(0, InkOf(s, 0xFFFF, 0x0000).partial);  // no grey edges
  DeleteObject(first);
  HFONT second = MakeFont(-16, FW_NORMAL, NONANTIALIASED_QUALITY);
  EXPECT_EQ(drawn, draw(second));
  draw(smooth);
  EXPECT_GT(InkOf(s, 0xFFFF, 0x0000).partial, 0);
  DeleteObject(second);
  DeleteObject(smooth);
}

// The handle is the address of the GdiObject base, hence the cast through it before going down to
// Font. Nothing checks the type, so pass only font handles.
gdi::Font* FontOf(HFONT handle) {
  return static_cast<gdi::Font*>(reinterpret_cast<gdi::GdiObject*>(handle));
}

// Fonts of many sizes made and deleted one after the other (a label trying
// sizes until its text fits) leave no face behind that keeps later fonts
// from sharing theirs, and every font draws as before.
TEST(Text, ManySizesMadeAndDeletedInARowLeaveFontsThatDrawAndShare) {
  Surface s(Format::Rgb565, 120, 120);
  auto draw = [&](HFONT font) { return DrawnBy(s, font, u"Rec"); };
  // Stays alive while 142 other fonts come and go (71 heights in two rounds), then must draw the
  // same bytes again.
  HFONT kept = MakeFont(-13, FW_BOLD);
  const std::string keptDrawn = draw(kept);
  std::string firstDrawn[2];
  for (int round = 0; round < 2; ++round) {
    for (LONG height = -100; height <= -30; ++height) {
      SCOPED_TRACE(height);
      HFONT font = MakeFont(height);
      ASSERT_NE(font, nullptr);
      const std::string drawn = draw(font);
      EXPECT_GT(InkOf(s, 0xFFFF, 0x0000).count, 0);
      // One height is sampled in each round, to show that making it again after many deletions
      // gives identical pixels.
      if (height == -40)
        firstDrawn[round] = drawn;
      DeleteObject(font);
    }
  }
  EXPECT_EQ(firstDrawn[0], firstDrawn[1]);
  EXPECT_EQ(keptDrawn, draw(kept)) << "a font in use keeps its face";
  // This height was not used earlier in the test, so the pair cannot lean on a face the loop
  // requested.
  HFONT first = MakeFont(-21);
  HFONT second = MakeFont(-21);
  EXPECT_TRUE(FontOf(first)->SharesFaceWith(*FontOf(second)));
  // The comma operator makes the drawing happen before InkOf scans the surface.
  EXPECT_GT((draw(first), InkOf(s, 0xFFFF, 0x0000).count), 0);
  DeleteObject(first);
  DeleteObject(second);
  DeleteObject(kept);
}

TEST(Text, AlignsCentredAndRightAndFillsOpaqueBackground) {
  Surface s(Format::Rgb565, 100, 20);
  RECT rect = {0, 0, 100, 20};
  s.Fill(0xFF);
  SetBkMode(s.dc, TRANSPARENT);
  DrawTextW(s.dc, u"ii", -1, &rect, DT_SINGLELINE | DT_RIGHT);
  const Ink right = InkOf(s, 0xFFFF, 0x0000);
  EXPECT_GT(right.box.left, 80);
  s.Fill(0xFF);
  DrawTextW(s.dc, u"ii", -1, &rect, DT_SINGLELINE | DT_CENTER);
  const Ink centre = InkOf(s, 0xFFFF, 0x0000);
  EXPECT_NEAR(50, (centre.box.left + centre.box.right) / 2, 4);
  s.Fill(0xFF);
  SetBkMode(s.dc, OPAQUE);
  SetBkColor(s.dc, RGB(255, 0, 0));
  // A space leaves no ink of its own, so pixel (1, 1) shows pure red, 0xF800 in 5-6-5. Pixel (60,
  // 1) stays white because the opaque background covers the text's cell and not the whole
  // rectangle.
  DrawTextW(s.dc, u" ", -1, &rect, DT_SINGLELINE);
  EXPECT_EQ(0xF800, s.P16(1, 1));
  EXPECT_EQ(0xFFFF, s.P16(60, 1));
}

TEST(Text, CalcRectMeasuresLinesAndWrapsWords) {
  Surface s(Format::Rgb565, 8, 8);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(s.dc, &metrics);
  // The rectangle starts empty away from the origin, to show that measuring keeps the top left and
  // moves right and bottom: with a line height of 16, bottom becomes 5 + 32 = 37.
  RECT rect = {5, 5, 5, 5};
  EXPECT_EQ(2 * metrics.tmHeight, DrawTextW(s.dc, u"one\ntwo", -1, &rect, DT_CALCRECT));
  EXPECT_EQ(5 + 2 * metrics.tmHeight, rect.bottom);
  EXPECT_GT(rect.right, 5);
  SIZE word = {};
  GetTextExtentPoint32W(s.dc, u"alpha", 5, &word);
  // Two pixels more than "alpha" leaves no room for a second word, so the three words take three
  // lines.
  RECT narrow = {0, 0, word.cx + 2, 0};
  EXPECT_EQ(3 * metrics.tmHeight, DrawTextW(s.dc, u"alpha beta gamma", -1, &narrow, DT_CALCRECT | DT_WORDBREAK));
  RECT single = {0, 0, 0, 0};
  // DT_SINGLELINE must ignore the line break, giving the height of one line.
  EXPECT_EQ(metrics.tmHeight, DrawTextW(s.dc, u"a&&b\nc", -1, &single, DT_CALCRECT | DT_SINGLELINE));
}

TEST(Text, PrefixesAndEllipsisShapeWhatIsDrawn) {
  Surface s(Format::Rgb565, 8, 8);
  SIZE plain = {}, ellipsis = {};
  GetTextExtentPoint32W(s.dc, u"a&b", 3, &plain);
  RECT withPrefix = {0, 0, 0, 0}, withoutPrefix = {0, 0, 0, 0};
  DrawTextW(s.dc, u"a&b", -1, &withPrefix, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(s.dc, u"a&b", -1, &withoutPrefix, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(plain.cx, withoutPrefix.right);
  EXPECT_LT(withPrefix.right, withoutPrefix.right);  // the ampersand only marks
  GetTextExtentPoint32W(s.dc, u"...", 3, &ellipsis);
  Surface wide(Format::Rgb565, 200, 20);
  wide.Fill(0xFF);
  SetBkMode(wide.dc, TRANSPARENT);
  // Measured on the other surface, so this relies on both contexts starting with the same font.
  // DT_NOCLIP lets any overflow show up in the scan below, where clipping would hide it.
  RECT narrow = {0, 0, ellipsis.cx + 4, 20};
  DrawTextW(wide.dc, u"A long recording name", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  int rightmost = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x)
      if (wide.P16(x, y) != 0xFFFF && x > rightmost)
        rightmost = x;
  EXPECT_GE(rightmost, 0);
  EXPECT_LT(rightmost, narrow.right);  // shortened to fit, though unclipped
}

TEST(Text, DrawsIntoEightBitGreyTarget) {
  Surface s(Format::Grey8, 40, 20);
  s.Fill(255);
  SetBkMode(s.dc, TRANSPARENT);
  RECT rect = {0, 0, 40, 20};
  DrawTextW(s.dc, u"Hg", -1, &rect, DT_SINGLELINE);
  int dark = 0;
  // Each comparison adds 0 or 1, counting pixels darker than mid grey on the white ground.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      dark += s.P8(x, y) < 128;
  EXPECT_GT(dark, 10);
}

}  // namespace
