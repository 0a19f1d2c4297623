/*
 * Checks copying, stretching, keyed copying and filling between small in-memory surfaces by
 * reading the resulting pixels straight from their memory. Destinations are mostly filled with
 * 0xCC first, so a pixel that was not drawn reads 0xCCCC in 565 and stands out from copied ones.
 * The first tests cover clipping, cutting at the edges, overlap, format conversion and refusals,
 * with expected values worked out by hand. The last test runs a list of drawing steps on two
 * formats and compares hashes of the whole pixel memory with stored ones.
 */
#include "GdiTestSupport.h"

#include <vocel/gdidebug.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using gditest::Format;
using gditest::Surface;

// A 565 picture whose every pixel differs: red grows to the right, green down.
void PaintGradient(const Surface& s) {
  // The pixels differ only up to 8 x 8: red holds 5 bits, so x * 4 reaches 28 at x = 7 and would
  // overflow at x = 8, and green's 6 bits run out at y = 8 in the same way. Pixel (1, 1), for
  // example, becomes 0x2000 | 0x0100 | 0x0F = 0x210F.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      s.P16(x, y) = static_cast<uint16_t>(((x * 4) << 11) | ((y * 8) << 5) | 0x0F);
}

TEST(Blit, CopyHonoursClipRegion) {
  Surface src(Format::Rgb565, 4, 4);
  PaintGradient(src);
  Surface dst(Format::Rgb565, 6, 6);
  dst.Fill(0xCC);
  HRGN clip = CreateRectRgn(2, 2, 4, 4);
  EXPECT_EQ(SIMPLEREGION, SelectClipRgn(dst.dc, clip));
  DeleteObject(clip);  // the DC keeps its own copy
  EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 4, 4, src.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // The copy covers (1, 1) to (4, 4), but the clip leaves only the four pixels from (2, 2) to
      // (3, 3). The source keeps its offset of one, so target (2, 2) shows source (1, 1): clipping
      // must not shift the picture.
      const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
      EXPECT_EQ(inside ? src.P16(x - 1, y - 1) : 0xCCCC, dst.P16(x, y)) << x << "," << y;
    }
  // A null region removes the clip. The next copy goes to (0, 0), which the old clip excluded, to
  // prove that it is gone.
  SelectClipRgn(dst.dc, nullptr);
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 3, 3, SRCCOPY));
  EXPECT_EQ(src.P16(3, 3), dst.P16(0, 0));
}

TEST(Blit, SourceAndDestinationOutsideTheirBitmapsAreCut) {
  Surface src(Format::Rgb565, 2, 2);
  PaintGradient(src);
  Surface dst(Format::Rgb565, 3, 3);
  dst.Fill(0xCC);
  // Source starts one pixel left of and above its bitmap; the destination
  // reaches past the right and bottom edges.
  EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 4, 4, src.dc, -1, -1, SRCCOPY));
  // Target (1, 1) corresponds to source (-1, -1) and (2, 1) to (0, -1), which do not exist, so
  // both keep their fill. Only (2, 2) has a source pixel, (0, 0), and also lies inside the 3 x 3
  // target.
  EXPECT_EQ(0xCCCC, dst.P16(1, 1));
  EXPECT_EQ(0xCCCC, dst.P16(2, 1));
  EXPECT_EQ(src.P16(0, 0), dst.P16(2, 2));
  // Having nothing left to draw after cutting counts as success, not as an error.
  EXPECT_TRUE(BitBlt(dst.dc, -5, -5, 2, 2, src.dc, 0, 0, SRCCOPY));  // wholly outside
}

TEST(Blit, OverlappingCopyWithinOneBitmapReadsBeforeWriting) {
  Surface s(Format::Rgb565, 4, 4);
  PaintGradient(s);
  // The expected values need a snapshot, because source and target are the same memory.
  uint16_t before[4][4];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      before[y][x] = s.P16(x, y);
  // Copying in plain ascending order would fail here: (1, 1) would receive (0, 0) and then pass
  // that value on to (2, 2).
  EXPECT_TRUE(BitBlt(s.dc, 1, 1, 3, 3, s.dc, 0, 0, SRCCOPY));
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x)
      EXPECT_EQ(before[y - 1][x - 1], s.P16(x, y)) << x << "," << y;
  // The opposite direction would catch a copy that simply runs backwards. The first copy put each
  // original pixel (x, y) at (x + 1, y + 1), so this one restores the upper left 3 x 3 block.
  EXPECT_TRUE(BitBlt(s.dc, 0, 0, 3, 3, s.dc, 1, 1, SRCCOPY));  // and back up
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(before[y][x], s.P16(x, y)) << x << "," << y;
}

struct ConvertCase {
  const char* name;
  Format from;
  COLORREF color;
  Format to;
  uint32_t expectedRaw;  // the destination pixel as stored
};

class BlitConversion : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(BlitConversion, ConvertsPixelFormat) {
  const ConvertCase& c = GetParam();
  Surface src(c.from, 1, 1);
  // The colour is set through GDI, so it is first reduced to what the source format can hold, and
  // the conversion starts from that reduced value.
  SetPixel(src.dc, 0, 0, c.color);
  Surface dst(c.to, 1, 1);
  // With CLR_INVALID as the key no pixel is left out, which makes this a plain copy with format
  // conversion.
  ASSERT_TRUE(TransparentImage(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, CLR_INVALID));
  uint32_t raw = 0;
  // The value is assembled as it lies in memory: one 16-bit word, one byte, or three bytes with
  // the first one lowest.
  if (c.to == Format::Rgb565)
    raw = dst.P16(0, 0);
  else if (c.to == Format::Grey8)
    raw = dst.P8(0, 0);
  else
    raw = dst.Row(0)[0] | (dst.Row(0)[1] << 8) | (dst.Row(0)[2] << 16);
  EXPECT_EQ(c.expectedRaw, raw);
}

// The grey results fit the plain average of the channels: pure red gives 255 / 3 = 85. Grey 128 is
// stored in 565 as 16, 32, 16, which widens to 132, 130, 132 and averages to 131, whereas the
// 24-bit source keeps 128 exactly. In the other direction 16, 32, 16 packs into 0x8410.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlitConversion,
    ::testing::Values(ConvertCase{"WhiteToGrey", Format::Rgb565, RGB(255, 255, 255), Format::Grey8, 255},
                      ConvertCase{"MidGrey565ToNearestGrey", Format::Rgb565, RGB(128, 128, 128), Format::Grey8, 131},
                      ConvertCase{"GreyToRgb565", Format::Grey8, RGB(128, 128, 128), Format::Rgb565, 0x8410},
                      ConvertCase{"BlackGreyTo565", Format::Grey8, RGB(0, 0, 0), Format::Rgb565, 0},
                      ConvertCase{"RedRgb24To565", Format::Rgb24, RGB(255, 0, 0), Format::Rgb565, 0xF800},
                      ConvertCase{"RedRgb24ToGrey", Format::Rgb24, RGB(255, 0, 0), Format::Grey8, 85},
                      ConvertCase{"GreyExactFrom24", Format::Rgb24, RGB(128, 128, 128), Format::Grey8, 128},
                      ConvertCase{"Green565To24", Format::Rgb565, RGB(0, 255, 0), Format::Rgb24, 0x00FF00}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

TEST(Blit, TransparentImageSkipsKeyColourAndTakesBitmapSource) {
  Surface src(Format::Rgb565, 2, 1);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
  // The key colour has each channel at 0 or 255, which 565 stores without loss, so the stored
  // pixel still equals the key passed below.
  SetPixel(src.dc, 1, 0, RGB(255, 0, 255));
  Surface dst(Format::Rgb565, 2, 1);
  dst.Fill(0xCC);
  // The bitmap may not be selected anywhere to serve as a source handle
  // alone; release it from its DC first.
  SelectObject(src.dc, src.previous);
  EXPECT_TRUE(TransparentImage(dst.dc, 0, 0, 2, 1, src.bitmap, 0, 0, 2, 1, RGB(255, 0, 255)));
  // The bitmap goes back into its DC, restoring the state the surface had before the test released
  // it.
  SelectObject(src.dc, src.bitmap);
  EXPECT_EQ(0xF800, dst.P16(0, 0));
  EXPECT_EQ(0xCCCC, dst.P16(1, 0));
}

TEST(Blit, StretchingPicksNearestSourcePixel) {
  Surface src(Format::Rgb565, 2, 2);
  PaintGradient(src);
  Surface dst(Format::Rgb565, 4, 4);
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(src.P16(x / 2, y / 2), dst.P16(x, y)) << x << "," << y;
  // Shrinking 4 x 4 to a single pixel must pick a sample from the upper left 2 x 2 block.
  // Averaging, or taking pixel (2, 2), would give another colour.
  Surface small(Format::Rgb565, 1, 1);
  EXPECT_TRUE(TransparentImage(small.dc, 0, 0, 1, 1, dst.dc, 0, 0, 4, 4, CLR_INVALID));
  EXPECT_EQ(src.P16(0, 0), small.P16(0, 0));
}

TEST(Blit, RefusesBadHandlesAndUnknownOperations) {
  Surface s(Format::Rgb565, 2, 2);
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, s.dc, 0, 0, SRCCOPY));
  // This handle is live but of the wrong kind, so the call has to check the object's type as well
  // as its existence.
  EXPECT_FALSE(BitBlt(s.dc, 0, 0, 1, 1, reinterpret_cast<HDC>(s.bitmap), 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(s.dc, 0, 0, 1, 1, s.dc, 0, 0, 0x00EE0086));
  RECT rect = {0, 0, 1, 1};
  EXPECT_EQ(0, FillRect(s.dc, &rect, reinterpret_cast<HBRUSH>(s.bitmap)));
}

// Golden hashes: each named step draws on a target filled with 0xCC; the
// hash of the whole pixel memory is compared with the table of the format.
struct GoldenStep {
  const char* name;
  std::function<void(const Surface& target, const Surface& source)> draw;
};

// A step's position selects its hash in both tables below, so inserting or moving a step means
// rearranging the hashes with it.
const GoldenStep kSteps[] = {
    {"FillRectInside",
     [](const Surface& t, const Surface&) {
       HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
       RECT rect = {2, 1, 10, 6};
       FillRect(t.dc, &rect, brush);
       DeleteObject(brush);
     }},
    {"FillThroughClip",
     [](const Surface& t, const Surface&) {
       HRGN clip = CreateRectRgn(4, 0, 8, 8);
       SelectClipRgn(t.dc, clip);
       DeleteObject(clip);
       // The rectangle spans the whole 16 x 8 target, so only the clip keeps the fill to columns 4
       // to 7.
       RECT rect = {0, 0, 16, 8};
       FillRect(t.dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       // The following steps draw on the same target, so a clip left in place would cut their
       // output.
       SelectClipRgn(t.dc, nullptr);
     }},
    {"BlitGradient", [](const Surface& t, const Surface& s) { BitBlt(t.dc, 3, 2, 8, 4, s.dc, 0, 0, SRCCOPY); }},
    {"StretchGradient", [](const Surface& t, const Surface& s) { StretchBlt(t.dc, 0, 0, 16, 8, s.dc, 0, 0, 8, 4, SRCCOPY); }},
    {"KeyedCopy",
     [](const Surface& t, const Surface& s) {
       // The gradient's pixels all differ, so taking the key from source (1, 1) skips exactly one
       // of them and leaves the fill visible at target (2, 2).
       TransparentImage(t.dc, 1, 1, 8, 4, s.dc, 0, 0, 8, 4, GetPixel(s.dc, 1, 1));
     }},
    {"OverlappingSelfCopy",
     [](const Surface& t, const Surface& s) {
       BitBlt(t.dc, 0, 0, 8, 4, s.dc, 0, 0, SRCCOPY);
       // The second copy reads the area it writes to, one row down and two columns across, so the
       // hash also covers overlap in each target format.
       BitBlt(t.dc, 2, 1, 8, 4, t.dc, 0, 0, SRCCOPY);
     }},
    {"Blackness", [](const Surface& t, const Surface&) { BitBlt(t.dc, 5, 5, 20, 20, nullptr, 0, 0, BLACKNESS); }},
};

struct GoldenTable {
  Format format;
  const char* formatName;
  // The array length follows kSteps. A step added without a hash leaves a zero at the end, which
  // the test reports as missing.
  uint64_t hashes[sizeof kSteps / sizeof kSteps[0]];
};

const GoldenTable kGolden[] = {
    {Format::Rgb565,
     "Rgb565",
     {0xb67aa685a08c8853ull, 0x62c6652900ad9683ull, 0x63bd3284d92f19c3ull, 0xfebdd0bd4ff6bd83ull,
      0x452dafe68bfaf3full, 0x538d6a830157fc03ull, 0x98e022ab484d1c5bull}},
    {Format::Grey8,
     "Grey8",
     {0x982d5139e328ede3ull, 0x16d58420bff8e503ull, 0xfa7b110d819535b3ull, 0x66e9364fa7107723ull,
      0xae1f9d7c162d46d0ull, 0x67732a566ce71d0eull, 0xa118cf560fca51bfull}},
};

TEST(Blit, GoldenHashesOfDrawingSteps) {
  Surface source(Format::Rgb565, 8, 4);
  PaintGradient(source);
  for (const GoldenTable& table : kGolden) {
    Surface target(table.format, 16, 8);
    for (size_t i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i) {
      // Refilling before each step makes its hash independent of the steps before it.
      target.Fill(0xCC);
      kSteps[i].draw(target, source);
      const uint64_t hash = target.Hash();
      // Zero marks a missing entry. The failure prints the computed hash in the form the table
      // uses, so it can be entered once the drawing has been checked.
      if (table.hashes[i] == 0) {
        ADD_FAILURE() << "no golden hash: " << table.formatName << " step " << kSteps[i].name << " = 0x" << std::hex
                      << hash << "ull";
        continue;
      }
      if (hash != table.hashes[i]) {
        // The format and step names keep the images of several failures apart. The failures are
        // not fatal, so one run reports all the steps that differ.
        const std::string png = std::string(testing::TempDir()) + "golden-" + table.formatName + "-" + kSteps[i].name + ".png";
        gdidebug::WriteBitmapPng(target.bitmap, png);
        ADD_FAILURE() << table.formatName << " step " << kSteps[i].name << ": expected 0x" << std::hex
                      << table.hashes[i] << ", got 0x" << hash << " (image: " << png << ")";
      }
    }
  }
}

}  // namespace
