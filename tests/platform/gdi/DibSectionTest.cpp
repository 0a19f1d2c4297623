/*
 * Checks bitmaps whose pixel memory the program can reach directly, and bitmaps built from packed
 * data. A table of formats and sizes decides which sections are created and which refused, and
 * what GetObjectW reports about the created ones. Further tests check that memory and GDI calls
 * see the same pixels, and that selected and stock objects survive deletion. The last part builds
 * a small 4-bit picture in memory, reads its pixels back through a DC and refuses each shortened
 * copy of it.
 */
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using gditest::Format;
using gditest::Surface;

struct SectionCase {
  const char* name;
  WORD bitCount;
  DWORD compression;
  DWORD masks[3];
  LONG width;
  // A negative height asks for rows stored from the top down; the reported height is positive
  // either way.
  LONG height;
  bool valid;
  // Bytes per row, rounded up to a multiple of four. Refused rows hold 0 here, and the test
  // returns before reading it.
  LONG stride;
};

class DibSectionTable : public ::testing::TestWithParam<SectionCase> {};

TEST_P(DibSectionTable, CreatesOrRefusesFormat) {
  const SectionCase& c = GetParam();
  // Masks or colour table must follow the header directly in memory, as BITMAPINFO lays them out,
  // so the union puts both at the same place.
  struct {
    BITMAPINFOHEADER header;
    union {
      DWORD masks[3];
      RGBQUAD colors[256];  // an 8-bit section reads a whole colour table
    };
  } info = {};
  info.header = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bitCount, c.compression, 0, 0, 0, 0, 0};
  memcpy(info.masks, c.masks, sizeof info.masks);
  // Starting from a non-null value shows that a refused call really sets the pointer to null and
  // does not merely leave it alone.
  void* bits = reinterpret_cast<void*>(1);
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!c.valid) {
    EXPECT_EQ(nullptr, bitmap);
    EXPECT_EQ(nullptr, bits);
    return;
  }
  ASSERT_NE(nullptr, bitmap);
  ASSERT_NE(nullptr, bits);
  DIBSECTION section = {};
  EXPECT_EQ(static_cast<int>(sizeof section), GetObjectW(bitmap, sizeof section, &section));
  EXPECT_EQ(c.width, section.dsBm.bmWidth);
  EXPECT_EQ(c.height < 0 ? -c.height : c.height, section.dsBm.bmHeight);
  // Three 16-bit pixels take 6 bytes and are padded to 8; three 24-bit pixels take 9 and are
  // padded to 12.
  EXPECT_EQ(c.stride, section.dsBm.bmWidthBytes);
  EXPECT_EQ(c.bitCount, section.dsBm.bmBitsPixel);
  EXPECT_EQ(bits, section.dsBm.bmBits);
  // The header went in with an image size of 0, so this value was worked out by the call: 8 * 2 =
  // 16 for Rgb565BottomUp.
  EXPECT_EQ(static_cast<DWORD>(c.stride * section.dsBm.bmHeight), section.dsBmih.biSizeImage);
  // The size passed to GetObjectW selects the answer: the same bitmap also fills the shorter
  // BITMAP.
  BITMAP plain = {};
  EXPECT_EQ(static_cast<int>(sizeof plain), GetObjectW(bitmap, sizeof plain, &plain));
  EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(bitmap)));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));  // already gone
}

// The Huge row would need 100000 * 4 * 100000 = 40,000,000,000 bytes, more than 32 bits can count,
// so a wrapped size must not pass for a small one.
INSTANTIATE_TEST_SUITE_P(
    Formats, DibSectionTable,
    ::testing::Values(SectionCase{"Rgb565BottomUp", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 3, 2, true, 8},
                      SectionCase{"Rgb565TopDown", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 2, -2, true, 4},
                      SectionCase{"Rgb555Plain", 16, BI_RGB, {0, 0, 0}, 1, 1, true, 4},
                      SectionCase{"Grey8RowsPadded", 8, BI_RGB, {0, 0, 0}, 5, 3, true, 8},
                      SectionCase{"Rgb24", 24, BI_RGB, {0, 0, 0}, 3, 1, true, 12},
                      SectionCase{"Rgb32", 32, BI_RGB, {0, 0, 0}, 3, 1, true, 12},
                      SectionCase{"UnknownMasks", 16, BI_BITFIELDS, {0xF00, 0xF0, 0xF}, 2, 2, false, 0},
                      SectionCase{"FourBits", 4, BI_RGB, {0, 0, 0}, 2, 2, false, 0},
                      SectionCase{"ZeroWidth", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0, 2, false, 0},
                      SectionCase{"ZeroHeight", 8, BI_RGB, {0, 0, 0}, 2, 0, false, 0},
                      SectionCase{"Huge", 32, BI_RGB, {0, 0, 0}, 100000, 100000, false, 0}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

TEST(DibSection, BottomUpRowsAndPixelPointerStayCoherentWithGdi) {
  Surface s(Format::Rgb565, 4, 3);
  EXPECT_EQ(RGB(255, 0, 0), SetPixel(s.dc, 1, 0, RGB(255, 0, 0)));
  // Row 0 of the picture is the last row in memory.
  EXPECT_EQ(0xF800, reinterpret_cast<uint16_t*>(s.bits + 2 * s.stride)[1]);
  // The pixel is written straight to memory and read through GDI with no call in between, so GDI
  // must not work from a copy of its own.
  reinterpret_cast<uint16_t*>(s.bits)[3] = 0x001F;  // first memory row = bottom row
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(s.dc, 3, 2));
  // The surface is 4 pixels wide, so x = 4 is the first column outside it.
  EXPECT_EQ(CLR_INVALID, GetPixel(s.dc, 4, 0));
  EXPECT_EQ(CLR_INVALID, SetPixel(s.dc, -1, 0, 0));
}

TEST(DibSection, BitmapLivesInOneDcAtATimeAndIsNotDeletedWhileSelected) {
  Surface s(Format::Rgb565, 2, 2);
  HDC other = CreateCompatibleDC(nullptr);
  // The surface's own DC already holds the bitmap. The refused calls leave it there, still intact
  // for the surface.
  EXPECT_EQ(nullptr, SelectObject(other, s.bitmap));
  EXPECT_FALSE(DeleteObject(s.bitmap));
  DeleteDC(other);
}

TEST(DibSection, StockObjectsSurviveDelete) {
  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  ASSERT_NE(nullptr, brush);
  // Deleting a stock object reports success but does nothing, so code may delete a brush without
  // knowing where it came from.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(OBJ_BRUSH, static_cast<int>(GetObjectType(brush)));
  EXPECT_NE(nullptr, GetStockObject(SYSTEM_FONT));
}

}  // namespace

#include "gdi/PackedDib.h"

namespace {

// A packed 4-bit DIB, 3 x 2, bottom-up, two palette entries used.
std::string Packed4Bit() {
  std::string out(sizeof(BITMAPINFOHEADER), '\0');
  // The header declares 3 x 2 pixels at 4 bits with 2 colours used, so the rows start right after
  // two palette entries, not sixteen. The whole block is 40 + 8 + 4 + 4 = 56 bytes.
  BITMAPINFOHEADER h = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 4, BI_RGB, 0, 0, 0, 2, 0};
  memcpy(&out[0], &h, sizeof h);
  // RGBQUAD stores blue first, so 255 in the third place is red.
  const RGBQUAD colors[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};  // red, blue
  out.append(reinterpret_cast<const char*>(colors), sizeof colors);
  // The high half of a byte is the left pixel, so 0x01 gives 0 then 1. Three pixels need 12 bits,
  // and the row is padded to four bytes. The explicit length is needed because the data contains
  // zero bytes.
  out.append("\x01\x00\x00\x00", 4);  // bottom row: red(0) blue(1) red(0)
  out.append("\x10\x10\x00\x00", 4);  // top row: blue(1) red(0) blue(1)
  return out;
}

TEST(PackedDib, ExpandsFourBitRowsThroughPalette) {
  const std::string data = Packed4Bit();
  HBITMAP bitmap = gdi::CreateBitmapFromPackedDib(data.data(), data.size());
  ASSERT_NE(nullptr, bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Row 0 of the picture is the row stored last, so the top must read blue, red, blue.
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 0, 0));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 1, 0));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 2, 0));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 0, 1));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 1, 1));
  // The bitmap has to leave the DC before it is deleted, since a selected bitmap is not deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(PackedDib, RefusesEveryTruncation) {
  const std::string data = Packed4Bit();
  // The sizes run from 0 to 55 and so cut the header, the palette and both rows in turn. Losing
  // only the last padding byte is refused as well.
  for (size_t size = 0; size < data.size(); ++size)
    EXPECT_EQ(nullptr, gdi::CreateBitmapFromPackedDib(data.data(), size)) << size;
}

}  // namespace
