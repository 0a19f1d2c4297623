// Pictures decoded into DIBs at every depth and size a caller can ask for
// must hold, byte for byte, what the plain reference gives: the picture's
// RGB pixels, nearest pixel to each target pixel, written through the DIB's
// own row writer.
#include "image/ImageDecoder.h"
#include "image/PictureDecoder.h"

#include "support/TestDevice.h"

#include <vocel/gdidebug.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets a unique_ptr own the raw Dib pointers that CreateSimple and DecodePicture return, so a
// failed ASSERT that leaves the test early still frees them.
struct DibDeleter {
  void operator()(gdi::Dib* dib) const { delete dib; }
};
using DibPointer = std::unique_ptr<gdi::Dib, DibDeleter>;

std::string Fixture(const std::string& name) {
  return testing_support::ReadHostFile(std::string(VOCEL_SOURCE_DIR) + "/tests/platform/image/pictures/" + name);
}

// A 37 x 23 RGB PNG of varied colours, written by the platform's own writer.
std::string PatternPng() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 37;
  // A positive height makes the section bottom-up, but SetPixel counts y from the top in either
  // case. At 24 bits the colours set below are stored exactly.
  info.bmiHeader.biHeight = 23;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  for (int y = 0; y < 23; ++y) {
    // Red reaches 36 * 7 = 252 and green 22 * 11 = 242, so both fit a byte. Blue would not (36 *
    // 22 * 13 = 10296) and is masked, here to 56.
    for (int x = 0; x < 37; ++x)
      SetPixel(dc, x, y, RGB(x * 7, y * 11, (x * y * 13) & 0xFF));
  }
  // The bitmap has to leave the DC first: DeleteObject fails on a bitmap that is still selected.
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  const std::string path = testing_support::HostPath("\\pattern.png");
  const bool written = gdidebug::WriteBitmapPng(bitmap, path);
  DeleteObject(bitmap);
  // A failed write gives an empty string, which the test's first assertion catches.
  return written ? testing_support::ReadHostFile(path) : std::string();
}

// The reference: nearest source pixel by division, one COLORREF row at a time.
DibPointer Reference(const image::RgbImage& picture, int width, int height, int bits) {
  DibPointer dib(gdi::Dib::CreateSimple(width, height, bits));
  std::vector<COLORREF> row(width);
  for (int y = 0; y < height; ++y) {
    // The product is taken in 64 bits and divided last, which rounds down to a row inside the
    // source: y is at most height - 1, so the result stays below picture.Height().
    const uint8_t* source = picture.Row(static_cast<int>(static_cast<long long>(y) * picture.Height() / height));
    for (int x = 0; x < width; ++x) {
      // The division comes before the factor 3, so the offset lands on a whole pixel. With 37
      // source pixels and a target width of 2, x = 1 gives 37 / 2 = 18, byte 54.
      const uint8_t* p = source + static_cast<long long>(x) * picture.Width() / width * 3;
      row[x] = RGB(p[0], p[1], p[2]);
    }
    dib->Ops().writeRow(*dib, 0, y, width, row.data());
  }
  return dib;
}

struct SizeCase {
  const char* name;
  int scalePercent;
  int maxWidth;
};

// "pattern" is no file: the test makes it with PatternPng. The part before the dot becomes the
// test's name, so it must differ between entries.
const char* const kFiles[] = {"pattern", "rgb.png", "palette.png", "rgb16.png", "grey16.png", "interlaced.png", "alpha.png", "six.gif", "rgb24.bmp", "quad.jpg"};
const int kDepths[] = {8, 16, 24, 32};
const SizeCase kSizes[] = {{"AsStored", 100, 0}, {"Enlarged", 250, 0}, {"Shrunk", 100, 2}, {"ScaledOdd", 170, 0}};

class ImageDecoder : public ::testing::TestWithParam<const char*> {};

// The picture is decoded once to plain RGB, then compared with all 16 pairs of depth and size. The
// reference takes its width and height from the decoded DIB, so what is compared here is pixels
// and layout, not the size the decoder chose.
TEST_P(ImageDecoder, EveryDepthAndSizeMatchesTheReferenceByteForByte) {
  const std::string name = GetParam();
  const std::string bytes = name == "pattern" ? PatternPng() : Fixture(name);
  ASSERT_FALSE(bytes.empty());
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  image::RgbImage picture;
  ASSERT_EQ(image::DecodeResult::Decoded, image::DecodePictureBytes(data, bytes.size(), &picture));
  for (const int bits : kDepths) {
    for (const SizeCase& size : kSizes) {
      SCOPED_TRACE(std::string(size.name) + " at " + std::to_string(bits) + " bits");
      image::DecodeOptions options;
      options.bitsPerPixel = bits;
      options.scalePercent = size.scalePercent;
      options.maxWidth = size.maxWidth;
      DWORD error = 0;
      DibPointer dib(image::DecodePicture(data, bytes.size(), options, &error));
      ASSERT_TRUE(dib);
      DibPointer expected = Reference(picture, dib->Width(), dib->Height(), bits);
      ASSERT_EQ(expected->BitsPerPixel(), dib->BitsPerPixel());
      ASSERT_EQ(expected->TopDown(), dib->TopDown());
      // Stride times height takes in the padding at the end of each row, so that must match too.
      // The asserts on depth and row order come first because the bytes can be compared only when
      // both layouts agree.
      EXPECT_EQ(0, memcmp(expected->Bits(), dib->Bits(), static_cast<size_t>(dib->Stride()) * dib->Height()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ImageDecoder, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // Test names may not hold a dot, so "rgb16.png" becomes "rgb16".
                           // "pattern" has none: find gives npos and substr keeps the whole name.
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
