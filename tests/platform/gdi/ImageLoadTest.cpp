/*
 * Feeds pictures to the shell's image loaders and to DecompressImageIndirect, then checks the
 * bitmaps that come back pixel by pixel. Inputs are built in memory by Bmp24, taken from a tiny
 * GIF, or written as PNG by the debug call. The loader tests put them on the host file system
 * under a device path, while the decompression tests hand them over through a callback. Failure
 * cases check the null result and the error code as well.
 */
#include "GdiTestSupport.h"

#include "support/TestDevice.h"

#include <aygshell.h>
#include <vocel/gdidebug.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using gditest::Format;
using gditest::Surface;
using testing_support::HostPath;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// The low byte goes first, as BMP headers are little-endian: 0x0118 becomes 18 01. Put32 builds on
// this, low half first.
void Put16(std::string* out, unsigned v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A 24-bit bottom-up BMP file; pixels given top row first as 0xRRGGBB.
std::string Bmp24(int width, int height, const unsigned* pixels) {
  // Rounds the row up to a multiple of 4 bytes: width 3 gives (9 + 3) & ~3 = 12, width 1 gives (3
  // + 3) & ~3 = 4.
  const int stride = (width * 3 + 3) & ~3;
  std::string out = "BM";
  // The file and info headers take 14 + 40 = 54 bytes, which is also the offset of the pixels
  // below. A 3 x 2 picture makes 54 + 12 * 2 = 78 bytes.
  Put32(&out, 54 + stride * height);
  Put32(&out, 0);
  Put32(&out, 54);
  Put32(&out, 40);
  Put32(&out, width);
  Put32(&out, height);
  Put16(&out, 1);
  Put16(&out, 24);
  // Six zero DWORDs complete the 40-byte info header, with compression 0 meaning uncompressed.
  for (int i = 0; i < 6; ++i)
    Put32(&out, 0);
  // The file stores the bottom row first, so the source rows are walked backwards.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const unsigned p = pixels[y * width + x];
      // Bytes go out as blue, green, red, the order of 24-bit BMP pixels.
      out.push_back(static_cast<char>(p & 0xFF));
      out.push_back(static_cast<char>((p >> 8) & 0xFF));
      out.push_back(static_cast<char>(p >> 16));
    }
    out.append(stride - width * 3, '\0');
  }
  return out;
}

// A 1 x 1 GIF whose only pixel is red.
const unsigned char kRedGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
                                 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};

// GetPixel works on a DC, so the bitmap is selected into a temporary one. It must be deselected
// again before returning, since callers go on to delete it or select it elsewhere.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF color = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return color;
}

const unsigned kPixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF, 0x000000};

class ImageLoad : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteHostFile(HostPath("\\My Documents\\Pic.bmp"), Bmp24(3, 2, kPixels))); }
};

TEST_F(ImageLoad, LoadsBmpExactlyWithCaseInsensitivePath) {
  HBITMAP bitmap = SHLoadImageFile(u"\\my documents\\PIC.BMP");
  ASSERT_NE(nullptr, bitmap);
  BITMAP info = {};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(3, info.bmWidth);
  EXPECT_EQ(2, info.bmHeight);
  for (int i = 0; i < 6; ++i) {
    const unsigned p = kPixels[i];
    // Index i maps to column i % 3 and row i / 3, so i = 4 is the white pixel at (1, 1) of the
    // top-down list.
    EXPECT_EQ(RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF), PixelOf(bitmap, i % 3, i / 3)) << i;
  }
  HBITMAP dib = SHLoadDIBitmap(u"\\My Documents\\Pic.bmp");
  EXPECT_NE(nullptr, dib);
  DeleteObject(dib);
  DeleteObject(bitmap);
}

TEST_F(ImageLoad, PngWrittenByDebugCallLoadsBack) {
  HBITMAP bitmap = SHLoadImageFile(u"\\My Documents\\Pic.bmp");
  ASSERT_TRUE(gdidebug::WriteBitmapPng(bitmap, HostPath("\\My Documents\\pic.png")));
  HBITMAP png = SHLoadImageFile(u"\\My Documents\\pic.png");
  ASSERT_NE(nullptr, png);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(PixelOf(bitmap, i % 3, i / 3), PixelOf(png, i % 3, i / 3)) << i;
  DeleteObject(png);
  DeleteObject(bitmap);
}

TEST_F(ImageLoad, PngRowsLoadInTheirColoursWithTheirPaddingClear) {
  const int width = 37, height = 3;  // rows of 111 bytes, padded to 112
  Surface picture(Format::Rgb24, width, height);
  // The colour formulas stay within a byte: at x = 36, y = 2 they give 252, 196 and 75.
  // Neighbouring pixels differ, so a shifted row or swapped channels would show.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      SetPixel(picture.dc, x, y, RGB(x * 7, y * 80 + x, 255 - x * 5));
  ASSERT_TRUE(gdidebug::WriteBitmapPng(picture.bitmap, HostPath("\\My Documents\\rows.png")));
  HBITMAP png = SHLoadImageFile(u"\\My Documents\\rows.png");
  ASSERT_NE(nullptr, png);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(RGB(x * 7, y * 80 + x, 255 - x * 5), PixelOf(png, x, y)) << x << "," << y;
  DIBSECTION section = {};
  ASSERT_EQ(static_cast<int>(sizeof section), GetObjectW(png, sizeof section, &section));
  ASSERT_EQ(112, section.dsBm.bmWidthBytes);
  // Bytes 0 to 110 of a row hold the 37 pixels and byte 111 is the padding. All rows are checked,
  // so it does not matter which one is first in memory.
  for (int y = 0; y < height; ++y)
    EXPECT_EQ(0, static_cast<const uint8_t*>(section.dsBm.bmBits)[y * 112 + 111]) << "row " << y;
  DeleteObject(png);
}

TEST_F(ImageLoad, PngSidesUpToTheCapLoadAndLongerOnesAreRefused) {
  const int cap = 8192;
  // One width sits exactly on the limit and the next is one pixel over it, which pins the
  // comparison to "greater than".
  for (int width : {cap, cap + 1}) {
    Surface wide(Format::Rgb565, width, 1);
    ASSERT_TRUE(gdidebug::WriteBitmapPng(wide.bitmap, HostPath("\\My Documents\\wide.png")));
    // Cleared so that the error read below can only have been set after this point.
    SetLastError(0);
    HBITMAP loaded = SHLoadImageFile(u"\\My Documents\\wide.png");
    if (width == cap) {
      EXPECT_NE(nullptr, loaded);
    } else {
      EXPECT_EQ(nullptr, loaded);
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), GetLastError());
    }
    DeleteObject(loaded);
  }
}

TEST_F(ImageLoad, LoadsGif) {
  ASSERT_TRUE(WriteHostFile(HostPath("\\My Documents\\red.gif"),
                            std::string(reinterpret_cast<const char*>(kRedGif), sizeof kRedGif)));
  HBITMAP gif = SHLoadImageFile(u"\\My Documents\\red.gif");
  ASSERT_NE(nullptr, gif);
  EXPECT_EQ(RGB(255, 0, 0), PixelOf(gif, 0, 0));
  DeleteObject(gif);
}

// An empty bytes string does double duty: no file is written, and the expected error becomes
// ERROR_FILE_NOT_FOUND instead of ERROR_INVALID_DATA.
struct BadFileCase {
  const char* name;
  const char* path;  // device path asked for
  std::string bytes; // written to \My Documents\bad.img unless empty
};

class BadPicture : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadPicture, GivesNullBitmap) {
  const BadFileCase& c = GetParam();
  if (!c.bytes.empty()) {
    ASSERT_TRUE(WriteHostFile(HostPath("\\My Documents\\bad.img"), c.bytes));
  }
  // Widening char by char is enough because the paths in the cases are plain ASCII.
  const std::u16string path(c.path, c.path + strlen(c.path));
  SetLastError(0);
  EXPECT_EQ(nullptr, SHLoadImageFile(path.c_str()));
  EXPECT_EQ(c.bytes.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA, GetLastError());
}

const unsigned kOne[] = {0xFF0000};

// The truncated inputs end inside a header: 30 bytes of BMP hold the file header and 16 of the 40
// info bytes, and 12 bytes of GIF stop one short of its 13-byte start. The PNG string needs its
// explicit length of 10 because it contains zero bytes. A path climbing with ".." must be reported
// as not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPicture,
    ::testing::Values(BadFileCase{"MissingFile", "\\My Documents\\none.bmp", ""},
                      BadFileCase{"RandomBytes", "\\My Documents\\bad.img", std::string("not a picture at all")},
                      BadFileCase{"TruncatedBmp", "\\My Documents\\bad.img", Bmp24(1, 1, kOne).substr(0, 30)},
                      BadFileCase{"TruncatedPngHeader", "\\My Documents\\bad.img", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
                      BadFileCase{"TruncatedGif", "\\My Documents\\bad.img",
                                  std::string(reinterpret_cast<const char*>(kRedGif), 12)},
                      BadFileCase{"JpegMarkerOnly", "\\My Documents\\bad.img", std::string("\xFF\xD8\xFF\xE0", 4)},
                      BadFileCase{"EscapeFromRoot", "\\My Documents\\..\\..\\etc\\passwd", ""}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// Data source for the decoder: the object's address travels through lParam, and offset remembers
// the position between callbacks. It must outlive the decompression call.
struct MemoryReader {
  std::string bytes;
  size_t offset = 0;
  // Returns 0 once the bytes are used up. The 78 bytes of the 3 x 2 BMP take eleven calls of 7 and
  // one of 1, given a large enough max.
  static DWORD Read(LPSTR buffer, DWORD max, LPARAM param) {
    MemoryReader* self = reinterpret_cast<MemoryReader*>(param);
    DWORD count = 0;
    // Short reads of 7 bytes, to exercise reassembly.
    while (count < max && count < 7 && self->offset < self->bytes.size())
      buffer[count++] = self->bytes[self->offset++];
    return count;
  }
};

// The read buffer lives on this stack frame, so it is valid just for the duration of the call. The
// result is delivered through bitmap, and the caller deletes it.
HRESULT Decompress(MemoryReader* reader, int bits, int maxWidth, HBITMAP* bitmap) {
  BYTE buffer[32768];
  DecompressImageInfo info = {};
  info.dwSize = 60;
  info.pbBuffer = buffer;
  info.dwBufferMax = sizeof buffer;
  info.phBM = bitmap;
  info.iBitDepth = bits;
  info.lParam = reinterpret_cast<LPARAM>(reader);
  info.iScale = 100;
  info.iMaxWidth = maxWidth;
  info.iMaxHeight = 10000;
  info.pfnGetData = &MemoryReader::Read;
  info.crTransparentOverride = CLR_INVALID;
  return DecompressImageIndirect(&info);
}

TEST(DecompressImage, DecodesAtRequestedDepth) {
  MemoryReader reader;
  reader.bytes = Bmp24(3, 2, kPixels);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(S_OK, Decompress(&reader, 8, 10000, &bitmap));
  DIBSECTION section = {};
  GetObjectW(bitmap, sizeof section, &section);
  EXPECT_EQ(8, section.dsBm.bmBitsPixel);
  const uint8_t* bottomRow = static_cast<uint8_t*>(section.dsBm.bmBits);
  EXPECT_EQ(128, bottomRow[0]);  // grey 0x808080 stays exact
  EXPECT_EQ(255, bottomRow[1]);
  // One stride into the memory lies the top row, which starts with red. The squared distance (255
  // - g)² + 2g² is smallest at g = 255 / 3 = 85.
  EXPECT_EQ(85, static_cast<uint8_t*>(section.dsBm.bmBits)[section.dsBm.bmWidthBytes]);  // red -> nearest grey
  DeleteObject(bitmap);

  // The first decode moved the offset forward, so the reader is rewound to supply the picture
  // again.
  reader.offset = 0;
  ASSERT_EQ(S_OK, Decompress(&reader, 16, 10000, &bitmap));
  GetObjectW(bitmap, sizeof section, &section);
  EXPECT_EQ(16, section.dsBm.bmBitsPixel);
  // The stride is in bytes and the pointer steps by two, hence the halving: 3 pixels take 6 bytes,
  // padded to 8, so the top row starts at index 4.
  EXPECT_EQ(0xF800, static_cast<uint16_t*>(section.dsBm.bmBits)[section.dsBm.bmWidthBytes / 2]);
  DeleteObject(bitmap);
}

TEST(DecompressImage, ShrinksToMaximumWidthAndFailsOnGarbage) {
  MemoryReader reader;
  reader.bytes = Bmp24(3, 2, kPixels);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(S_OK, Decompress(&reader, 16, 1, &bitmap));
  BITMAP info = {};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(1, info.bmWidth);
  DeleteObject(bitmap);
  MemoryReader garbage;
  garbage.bytes = "garbage";
  // A non-null dummy value shows that a failed call overwrites the output with null.
  bitmap = reinterpret_cast<HBITMAP>(1);
  EXPECT_EQ(E_FAIL, Decompress(&garbage, 16, 10000, &bitmap));
  EXPECT_EQ(nullptr, bitmap);
  EXPECT_EQ(E_INVALIDARG, DecompressImageIndirect(nullptr));
}

}  // namespace
