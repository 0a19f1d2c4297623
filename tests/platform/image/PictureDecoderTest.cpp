// The picture readers against fixtures made from netpbm sources (see
// pictures/make.sh): each decoded picture must hold its source's pixels.
#include "image/PictureDecoder.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using image::DecodeResult;
using image::RgbImage;

std::string Fixture(const std::string& name) {
  return testing_support::ReadHostFile(std::string(VOCEL_SOURCE_DIR) + "/tests/platform/image/pictures/" + name);
}

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// The plain (text) netpbm formats: P1 bits (1 is black), P2 greys, P3 colours.
Pixels ReadNetpbm(const std::string& text) {
  std::istringstream in(text);
  std::string magic;
  Pixels pixels;
  int most = 1;
  in >> magic >> pixels.width >> pixels.height;
  if (magic != "P1")
    in >> most;
  const size_t count = static_cast<size_t>(pixels.width) * pixels.height;
  for (size_t i = 0; i < count; ++i) {
    int value[3] = {};
    const int samples = magic == "P3" ? 3 : 1;
    for (int s = 0; s < samples; ++s)
      in >> value[s];
    for (int c = 0; c < 3; ++c) {
      const int v = magic == "P3" ? value[c] : value[0];
      pixels.rgb.push_back(static_cast<uint8_t>(magic == "P1" ? (v ? 0 : 255) : v * 255 / most));
    }
  }
  return pixels;
}

DecodeResult Decode(const std::string& bytes, RgbImage* picture) {
  return image::DecodePictureBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture);
}

struct FixtureCase {
  const char* name;
  const char* file;
  const char* source;  // netpbm file of the expected pixels
  int tolerance;       // per channel; JPEG is lossy
};

void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.name; }

class PictureFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(PictureFixture, DecodesToTheSourcePixels) {
  const FixtureCase& c = GetParam();
  const Pixels expected = ReadNetpbm(Fixture(c.source));
  ASSERT_GT(expected.width, 0);
  RgbImage picture;
  ASSERT_EQ(DecodeResult::Decoded, Decode(Fixture(c.file), &picture));
  ASSERT_EQ(expected.width, picture.Width());
  ASSERT_EQ(expected.height, picture.Height());
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width() * 3; ++x) {
      const int want = expected.rgb[(static_cast<size_t>(y) * picture.Width()) * 3 + x];
      EXPECT_NEAR(want, picture.Row(y)[x], c.tolerance) << "pixel " << x / 3 << "," << y << " channel " << x % 3;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PictureFixture,
    ::testing::Values(FixtureCase{"PngRgb", "rgb.png", "six.ppm", 0},
                      FixtureCase{"PngPalette", "palette.png", "six.ppm", 0},
                      FixtureCase{"PngSixteenBit", "rgb16.png", "six.ppm", 0},
                      FixtureCase{"PngGreySixteenBit", "grey16.png", "grey.pgm", 0},
                      FixtureCase{"PngInterlaced", "interlaced.png", "six.ppm", 0},
                      // Half-transparent red stays red: colours are taken as stored.
                      FixtureCase{"PngAlphaKeepsColours", "alpha.png", "six.ppm", 0},
                      FixtureCase{"Gif", "six.gif", "six.ppm", 0},
                      FixtureCase{"GifInterlacedRowsInPlace", "interlaced.gif", "rows.ppm", 0},
                      FixtureCase{"GifFirstFrameOfAnimation", "animated.gif", "six.ppm", 0},
                      FixtureCase{"BmpFourBitPalette", "pal4.bmp", "six.ppm", 0},
                      FixtureCase{"BmpOneBit", "mono.bmp", "mono.pbm", 0},
                      FixtureCase{"Bmp24", "rgb24.bmp", "six.ppm", 0},
                      // 5-6-5 keeps 5 bits of red and blue: 128 is stored as 15/31, 123.
                      FixtureCase{"Bmp565Bitfields", "rgb565.bmp", "six.ppm", 5},
                      FixtureCase{"Bmp32BitfieldsInFifthVersionHeader", "rgba32.bmp", "six.ppm", 0},
                      FixtureCase{"Jpeg", "quad.jpg", "quad.ppm", 3},
                      FixtureCase{"JpegProgressive", "progressive.jpg", "quad.ppm", 3},
                      FixtureCase{"JpegGrey", "grey.jpg", "quadgrey.pgm", 3}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST(PictureDecoder, GifTransparentPixelShowsTheBackground) {
  RgbImage picture;
  ASSERT_EQ(DecodeResult::Decoded, Decode(Fixture("transparent.gif"), &picture));
  const uint8_t* white = picture.Row(1) + 3;  // white in the source, transparent in the file
  EXPECT_EQ(255, white[0]);
  EXPECT_EQ(0, white[1]);
  EXPECT_EQ(0, white[2]);
  EXPECT_EQ(255, picture.Row(0)[4]);  // green stays
}

// The offset of a JPEG marker's segment (after FF xx), or npos.
size_t FindMarker(const std::string& jpeg, unsigned char marker) {
  for (size_t i = 2; i + 4 < jpeg.size();) {
    if (static_cast<unsigned char>(jpeg[i]) != 0xFF)
      return std::string::npos;
    if (static_cast<unsigned char>(jpeg[i + 1]) == marker)
      return i + 2;
    i += 2 + ((static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]));
  }
  return std::string::npos;
}

// The first `extra` bytes from where `marker` starts, and what comes before.
std::string CutAfter(const char* file, const std::string& marker, size_t extra) {
  const std::string bytes = Fixture(file);
  const size_t at = bytes.find(marker);
  return at == std::string::npos ? "" : bytes.substr(0, at + extra);
}

const char kPngData[] = "IDAT";
const std::string kJpegScan("\xFF\xDA", 2);
const std::string kGifFrameAtOrigin(",\0\0\0\0", 5);  // image separator, left 0, top 0

// A Huffman table whose code counts add up to more than 256 codes.
std::string JpegWithOversizedHuffmanTable() {
  std::string jpeg = Fixture("quad.jpg");
  const size_t table = FindMarker(jpeg, 0xC4);
  if (table == std::string::npos)
    return "";
  for (int i = 0; i < 16; ++i)
    jpeg[table + 3 + i] = 0x20;  // after the length and the table class/id
  return jpeg;
}

// A BMP whose header claims more rows than its pixel data holds.
std::string BmpWithShortPixelData() {
  std::string bmp = Fixture("rgb24.bmp");
  bmp[22] = 3;  // height 2 -> 3
  return bmp;
}

// A GIF whose frame lies partly outside the logical screen: clipped, no
// write past the picture.
std::string GifFrameOutsideScreen() {
  std::string gif = Fixture("six.gif");
  const size_t frame = gif.find(kGifFrameAtOrigin);
  if (frame == std::string::npos)
    return "";
  gif[frame + 1] = 2;  // left 2 of a 3-wide screen
  return gif;
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  DecodeResult result;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedPicture : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPicture, FailsCleanly) {
  const DamagedCase& c = GetParam();
  ASSERT_FALSE(c.bytes.empty());
  RgbImage picture;
  EXPECT_EQ(c.result, Decode(c.bytes, &picture));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPicture,
    ::testing::Values(DamagedCase{"TruncatedPng", CutAfter("rgb.png", kPngData, 10), DecodeResult::Damaged},
                      DamagedCase{"TruncatedJpeg", CutAfter("quad.jpg", kJpegScan, 20), DecodeResult::Damaged},
                      DamagedCase{"TruncatedProgressiveJpeg", CutAfter("progressive.jpg", kJpegScan, 20),
                                  DecodeResult::Damaged},
                      DamagedCase{"TruncatedGif", CutAfter("six.gif", kGifFrameAtOrigin, 14), DecodeResult::Damaged},
                      DamagedCase{"TruncatedInterlacedGif", CutAfter("interlaced.gif", kGifFrameAtOrigin, 14),
                                  DecodeResult::Damaged},
                      DamagedCase{"TruncatedBmp", CutAfter("rgba32.bmp", "BM", 150), DecodeResult::Damaged},
                      DamagedCase{"JpegHuffmanCountsOver256", JpegWithOversizedHuffmanTable(), DecodeResult::Damaged},
                      DamagedCase{"BmpRowsPastTheEnd", BmpWithShortPixelData(), DecodeResult::Damaged},
                      DamagedCase{"UnknownFormat", "P6 3 2 255 ......", DecodeResult::Damaged},
                      DamagedCase{"GifFrameClippedToScreen", GifFrameOutsideScreen(), DecodeResult::Decoded}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Headers of a width x 1 picture of each format that states its size in a
// fixed place: patched from the fixtures.
std::string BmpOfWidth(int width) {
  std::string bmp = Fixture("rgb24.bmp").substr(0, 54);
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  for (int i = 0; i < 4; ++i) {
    bmp[18 + i] = static_cast<char>((width >> (8 * i)) & 0xFF);
    bmp[22 + i] = static_cast<char>(i == 0 ? 1 : 0);
  }
  return bmp + std::string(stride, '\x7F');
}

std::string GifOfScreenWidth(int width) {
  std::string gif = Fixture("six.gif");
  gif[6] = static_cast<char>(width & 0xFF);
  gif[7] = static_cast<char>(width >> 8);
  return gif;
}

TEST(PictureDecoder, SidesUpToTheCapDecodeAndLongerOnesAreRefused) {
  const int cap = RgbImage::kMaxSide;
  RgbImage picture;
  EXPECT_EQ(DecodeResult::Decoded, Decode(BmpOfWidth(cap), &picture));
  EXPECT_EQ(cap, picture.Width());
  EXPECT_EQ(0x7F, picture.Row(0)[3 * cap - 1]);
  EXPECT_EQ(DecodeResult::Damaged, Decode(BmpOfWidth(cap + 1), &picture));
  EXPECT_EQ(DecodeResult::Decoded, Decode(GifOfScreenWidth(cap), &picture));
  EXPECT_EQ(DecodeResult::Damaged, Decode(GifOfScreenWidth(cap + 1), &picture));
}

}  // namespace
