// The allocator for large buffers and bitmaps, and the bitmap holder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/Allocator.h"
#include "foundation/BitmapHolder.h"
#include "support/TestDevice.h"
#include "windows.h"

namespace {

// Checks the large-block allocator through the global TheAllocator, which is created before a test
// and destroyed after it, so no test inherits blocks or a handler from another. The tests go from
// raw blocks (heap or region, resizing, alignment, the low-memory handler) to the bitmaps built on
// them and the holder that loads bitmap files. The parameterized bitmap tests share this fixture
// by deriving from it. The handler's log lives outside the fixture and has to be reset by the test
// that uses it.
struct AllocatorFixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(CreateAllocator()); }
  void TearDown() override { DestroyAllocator(); }
};

// Records the attempt numbers the handler was given, and how many more times it should claim to
// have freed memory.
struct HandlerLog {
  std::vector<int> attempts;
  int answerTrueTimes = 0;
};
// Global because the handler is a plain function with no context argument.
HandlerLog g_handlerLog;

BOOL LoggingHandler(int attempt, size_t) {
  g_handlerLog.attempts.push_back(attempt);
  // The count is tested before it is lowered: 3 gives three TRUE answers and then FALSE, 0 gives
  // FALSE at once.
  return g_handlerLog.answerTrueTimes-- > 0;
}

}  // namespace


TEST_F(AllocatorFixture, BlocksBelowTwoMegabytesComeFromTheHeapAndAboveFromRegions) {
  struct Case {
    size_t bytes;
    // The switch comes four bytes below two megabytes: 0x1FFFFB still comes from the heap,
    // 0x1FFFFC already from a region.
    bool region;
  } cases[] = {{1, false}, {0x1FFFFB, false}, {0x1FFFFC, true}, {0x300000, true}};
  for (const Case& c : cases) {
    BYTE* block = static_cast<BYTE*>(TheAllocator->Alloc(c.bytes));
    ASSERT_NE(nullptr, block) << c.bytes;
    // A header of 0 marks a heap block; a region block has a nonzero one.
    EXPECT_EQ(c.region, Allocator::BlockHeader(block) != 0) << c.bytes;
    block[0] = 1;
    block[c.bytes - 1] = 2;  // the whole block is usable
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 8) << "aligned for any record";
    TheAllocator->Free(block);
  }
  // Freeing null is allowed and must do nothing.
  TheAllocator->Free(nullptr);
}

TEST_F(AllocatorFixture, ReallocKeepsContentsOnTheHeapAndInsideARegion) {
  // Without an old block, Realloc acts as a plain allocation.
  BYTE* block = static_cast<BYTE*>(TheAllocator->Realloc(nullptr, 100));
  ASSERT_NE(nullptr, block);
  memset(block, 0x5A, 100);
  // 0x280000 is past the size at which Alloc would take a region, but the block's origin decides,
  // not its new size.
  block = static_cast<BYTE*>(TheAllocator->Realloc(block, 0x280000));
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, Allocator::BlockHeader(block)) << "a heap block stays on the heap at any size";
  EXPECT_EQ(0x5A, block[99]);
  TheAllocator->Free(block);

  BYTE* region = static_cast<BYTE*>(TheAllocator->Alloc(0x200000));
  ASSERT_NE(nullptr, region);
  region[0x1FFFFF] = 7;
  BYTE* smaller = static_cast<BYTE*>(TheAllocator->Realloc(region, 0x100000));
  EXPECT_EQ(region, smaller) << "a region does not move";
  // A refused resize returns null and leaves the old block valid, so the caller must keep its
  // pointer and still free it.
  EXPECT_EQ(nullptr, TheAllocator->Realloc(region, 0x4000000)) << "a region cannot grow beyond its reservation";
  EXPECT_NE(0u, Allocator::BlockHeader(region)) << "the failed grow left the block as it was";
  TheAllocator->Free(region);
}

TEST_F(AllocatorFixture, AlignedBlocksMeetTheMaskAlsoWhenTheRawBlockIsAligned) {
  // A mask is the alignment less one, so these ask for 4, 32 and 4096 bytes.
  for (size_t mask : {size_t{3}, size_t{31}, size_t{4095}}) {
    for (int i = 0; i < 8; ++i) {
      BYTE* block = static_cast<BYTE*>(TheAllocator->AllocAligned(40 + i, mask));
      ASSERT_NE(nullptr, block);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) & mask);
      memset(block, 0xEE, 40 + i);
      // An aligned pointer may lie inside the raw block, so it has to go back through FreeAligned
      // and not Free.
      TheAllocator->FreeAligned(block);
    }
  }
  // 5 + 1 is 6, not a power of two, so the request is refused.
  EXPECT_EQ(nullptr, TheAllocator->AllocAligned(16, 5)) << "not a power of two less one";
}

TEST_F(AllocatorFixture, HandlerIsAskedThreeTimesThenOneFinalTryIsMade) {
  TheAllocator->SetLowMemoryHandler(LoggingHandler);
  g_handlerLog = {};
  g_handlerLog.answerTrueTimes = 3;
  const size_t impossible = SIZE_MAX - 8;
  EXPECT_EQ(nullptr, TheAllocator->Alloc(impossible));
  // Attempts count from 1. After the third TRUE the allocator tries once more without asking; a
  // fourth question would show up as a 4 here.
  EXPECT_EQ((std::vector<int>{1, 2, 3}), g_handlerLog.attempts);

  g_handlerLog = {};
  g_handlerLog.answerTrueTimes = 0;
  EXPECT_EQ(nullptr, TheAllocator->Alloc(impossible));
  EXPECT_EQ((std::vector<int>{1}), g_handlerLog.attempts) << "a handler that freed nothing is not asked again";
}

// One row for each colour depth. In the one-bit row both colours are the same, because entry 1 is
// also the last entry.
struct DibCase {
  const char* name;
  int bitsPerPixel;
  DWORD compression;
  DWORD coloursUsed;
  DWORD firstColour;  // 0xRRGGBB of entry 1, or the first mask
  DWORD lastColour;   // of the last entry, or the third mask
};

class DibDefaults : public AllocatorFixture, public ::testing::WithParamInterface<DibCase> {};

TEST_P(DibDefaults, GetsTheDefaultTableOrMasks) {
  const DibCase& c = GetParam();
  DibInfo dib;
  ASSERT_TRUE(TheAllocator->CreateDib(&dib, 10, -3, c.bitsPerPixel, nullptr, 0));
  ASSERT_NE(nullptr, dib.info);
  ASSERT_NE(nullptr, dib.bits);
  ASSERT_NE(nullptr, dib.bitmap);
  const BITMAPINFOHEADER& header = dib.info->bmiHeader;
  EXPECT_EQ(3, header.biHeight) << "a top-down request is stored with a positive height";
  EXPECT_EQ(c.compression, header.biCompression);
  EXPECT_EQ(c.coloursUsed, header.biClrUsed);
  // Rounds a row up to whole four-byte units. Ten pixels of 24 bits are 240 bits: (240 + 31) >> 3
  // is 33, and clearing the low two bits gives 32 bytes for 30 bytes of pixels.
  const DWORD stride = ((10u * c.bitsPerPixel + 31) >> 3) & ~3u;
  EXPECT_EQ(stride * 3, header.biSizeImage);
  // RGBQUAD stores blue first, so the channels are put in 0xRRGGBB order to match the table.
  auto rgb = [](RGBQUAD q) { return (DWORD{q.rgbRed} << 16) | (DWORD{q.rgbGreen} << 8) | q.rgbBlue; };
  if (c.bitsPerPixel <= 8) {
    EXPECT_EQ(c.firstColour, rgb(dib.info->bmiColors[1]));
    EXPECT_EQ(c.lastColour, rgb(dib.info->bmiColors[c.coloursUsed - 1]));
  } else if (c.compression == BI_BITFIELDS) {
    // With BI_BITFIELDS the place of the colour table holds three DWORD masks: red, green, blue.
    // The 24-bit case has neither table nor masks, so its colours are not compared.
    const DWORD* masks = reinterpret_cast<const DWORD*>(dib.info->bmiColors);
    EXPECT_EQ(c.firstColour, masks[0]);
    EXPECT_EQ(c.lastColour, masks[2]);
  }
  memset(dib.bits, 0xAB, header.biSizeImage);  // the pixel memory is all there
  EXPECT_EQ(0, TheAllocator->DestroyDib(&dib));
  EXPECT_EQ(nullptr, dib.info);
  EXPECT_EQ(nullptr, dib.bitmap);
}

INSTANTIATE_TEST_SUITE_P(Allocator, DibDefaults,
                         ::testing::Values(DibCase{"OneBit", 1, BI_RGB, 2, 0xFFFFFF, 0xFFFFFF},
                                           DibCase{"FourBits", 4, BI_RGB, 16, 0x800000, 0xFFFFFF},
                                           DibCase{"EightBits", 8, BI_RGB, 256, 0x010101, 0xFFFFFF},
                                           DibCase{"SixteenBits", 16, BI_BITFIELDS, 0, 0xF800, 0x001F},
                                           DibCase{"TwentyFourBits", 24, BI_RGB, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AllocatorFixture, DibTakesGivenColoursAndMasks) {
  RGBQUAD colours[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  DibInfo dib;
  ASSERT_TRUE(TheAllocator->CreateDib(&dib, 4, 4, 8, colours, 3));
  EXPECT_EQ(3u, dib.info->bmiHeader.biClrUsed);
  // The initializers run blue, green, red, so the 4 of the second entry is its blue.
  EXPECT_EQ(4, dib.info->bmiColors[1].rgbBlue);
  TheAllocator->DestroyDib(&dib);

  RGBQUAD masks[3];
  const DWORD values[3] = {0x7C00, 0x03E0, 0x001F};
  // The parameter is typed as colours, but at 16 bits it carries masks, so the raw DWORDs are
  // copied in. These are 5-5-5 masks, unlike the default, whose red mask is 0xF800.
  memcpy(masks, values, sizeof values);
  ASSERT_TRUE(TheAllocator->CreateDib(&dib, 4, 4, 16, masks, 3));
  EXPECT_EQ(0x7C00u, reinterpret_cast<const DWORD*>(dib.info->bmiColors)[0]);
  TheAllocator->DestroyDib(&dib);
}

TEST_F(AllocatorFixture, DibRefusesAnEmptyOrOverlargeImage) {
  DibInfo dib;
  EXPECT_FALSE(TheAllocator->CreateDib(&dib, 0, 10, 16, nullptr, 0));
  // Width times height times four bytes is far beyond 32 bits, so the size check must not be
  // fooled by a product that wraps.
  EXPECT_FALSE(TheAllocator->CreateDib(&dib, 0x7FFFFFFF, 0x7FFFFFFF, 32, nullptr, 0));
  EXPECT_EQ(nullptr, dib.info);
}

TEST_F(AllocatorFixture, BitmapHolderKeepsItsBitmapWhenTheFileIsMissing) {
  DibInfo dib;
  ASSERT_TRUE(TheAllocator->CreateDib(&dib, 4, 4, 16, nullptr, 0));
  BitmapHolder holder;
  EXPECT_EQ(nullptr, holder.LoadFile(u"\\nothing.bmp", 1));
  EXPECT_EQ(nullptr, holder.Bitmap());
  TheAllocator->DestroyDib(&dib);
}

TEST_F(AllocatorFixture, BitmapHolderEnlargesALoadedBitmap) {
  // A 2x1 24-bit bitmap file: red, then blue.
  const unsigned char file[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 255, 255, 0, 0, 0, 0};
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\two.bmp"),
                                             std::string(reinterpret_cast<const char*>(file), sizeof file)));
  BitmapHolder holder;
  HBITMAP plain = holder.LoadFile(u"\\two.bmp", 1);
  ASSERT_NE(nullptr, plain);
  BITMAP size;
  ASSERT_NE(0, GetObjectW(plain, sizeof size, &size));
  EXPECT_EQ(2, size.bmWidth);

  // Reuses the holder that already has the plain bitmap. At factor 3 the 2 x 1 picture becomes 6 x
  // 3.
  HBITMAP big = holder.LoadFile(u"\\two.bmp", 3);
  ASSERT_NE(nullptr, big);
  ASSERT_NE(0, GetObjectW(big, sizeof size, &size));
  EXPECT_EQ(6, size.bmWidth);
  // A top-down bitmap may report a negative height, so just the magnitude counts.
  EXPECT_EQ(3, size.bmHeight < 0 ? -size.bmHeight : size.bmHeight);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, big);
  // Each source pixel covers three columns: red takes 0 to 2 and blue 3 to 5, so these two points
  // sit on either side of the seam.
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 2, 1));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 3, 1));
  // The bitmap must leave the device context before the holder frees it, since GDI does not delete
  // a bitmap that is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  holder.Free();
  EXPECT_EQ(nullptr, holder.Bitmap());
}
