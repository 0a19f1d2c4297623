// Image lists: adding strips of bitmaps with a colour key or a mask, icons,
// drawing (transparent, over a background colour, blended when selected),
// duplicates, removing, and handles or indexes that are not valid.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdint>

namespace {

constexpr int kSize = 16;
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory DC over a bitmap of width x height, for painting and reading back.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // With 24 bits a pixel, a colour painted here reads back unchanged, which the exact
    // comparisons of At rely on.
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_previous = SelectObject(m_dc, m_bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    // GDI does not delete a bitmap that is still selected into a DC, so the DC is released first.
    Release();
    if (m_bitmap)
      DeleteObject(m_bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Dc() const { return m_dc; }
  COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
  void Set(int x, int y, COLORREF color) { SetPixel(m_dc, x, y, color); }
  // Gives the bitmap up (deselected) for an image list to copy.
  HBITMAP Bitmap() {
    // Painting must be done by now: Dc() is null from here on. The canvas still owns the bitmap,
    // so the handle is good just as long as the canvas lives.
    Release();
    return m_bitmap;
  }

 private:
  void Release() {
    // Bitmap() may have run already; the destructor's call then finds no DC and does nothing.
    if (!m_dc)
      return;
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    m_dc = nullptr;
  }
  HBITMAP m_bitmap = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_previous = nullptr;
};

// A strip of two images: red with a key-coloured top-left corner, then blue.
HBITMAP MakeStrip(Canvas* strip) {
  HBRUSH blue = CreateSolidBrush(kBlue);
  // Covers x 16 to 31; FillRect leaves out the right and bottom edges.
  RECT second{kSize, 0, 2 * kSize, kSize};
  FillRect(strip->Dc(), &second, blue);
  DeleteObject(blue);
  // Marks just the diagonal from (0,0) to (3,3), so (5,2) is still red in the tests.
  for (int i = 0; i < 4; ++i)
    strip->Set(i, i, kKey);
  return strip->Bitmap();
}

class ImageListTest : public testing::Test {
 protected:
  void SetUp() override {
    m_list = ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 2, 2);
    ASSERT_NE(m_list, nullptr);
    // The strip dies at the end of SetUp while the list is used afterwards, so the list must hold
    // its own copy. The result 0 is the index of the first image added.
    Canvas strip(2 * kSize, kSize, kRed);
    ASSERT_EQ(ImageList_AddMasked(m_list, MakeStrip(&strip), kKey), 0);
  }
  void TearDown() override { ImageList_Destroy(m_list); }

  HIMAGELIST m_list = nullptr;
};

TEST_F(ImageListTest, AStripAddsOneImagePerCellAndTheKeyColourIsTransparent) {
  EXPECT_EQ(ImageList_GetImageCount(m_list), 2);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(m_list, &cx, &cy));
  EXPECT_EQ(cx, kSize);
  EXPECT_EQ(cy, kSize);

  Canvas screen(2 * kSize, kSize, kWhite);
  ASSERT_TRUE(ImageList_Draw(m_list, 0, screen.Dc(), 0, 0, ILD_TRANSPARENT));
  ASSERT_TRUE(ImageList_Draw(m_list, 1, screen.Dc(), kSize, 0, ILD_NORMAL));
  EXPECT_EQ(screen.At(0, 0), kWhite) << "the key colour shows what is behind";
  EXPECT_EQ(screen.At(3, 3), kWhite);
  EXPECT_EQ(screen.At(5, 2), kRed);
  EXPECT_EQ(screen.At(kSize + 5, 5), kBlue);
}

TEST_F(ImageListTest, TheBackgroundColourFillsTheTransparentPartsUnlessDrawnTransparent) {
  EXPECT_EQ(ImageList_SetBkColor(m_list, RGB(0, 255, 0)), CLR_NONE);
  EXPECT_EQ(ImageList_GetBkColor(m_list), RGB(0, 255, 0));
  Canvas screen(2 * kSize, kSize, kWhite);
  // Same image, same colour behind it: the flag alone makes the difference at the key-coloured
  // pixel (1,1).
  ImageList_Draw(m_list, 0, screen.Dc(), 0, 0, ILD_NORMAL);
  ImageList_Draw(m_list, 0, screen.Dc(), kSize, 0, ILD_TRANSPARENT);
  EXPECT_EQ(screen.At(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(screen.At(kSize + 1, 1), kWhite);
}

TEST_F(ImageListTest, ASelectedImageIsBlendedWithTheHighlight) {
  Canvas screen(3 * kSize, kSize, kWhite);
  ImageList_Draw(m_list, 1, screen.Dc(), 0, 0, ILD_NORMAL);
  ImageList_Draw(m_list, 1, screen.Dc(), kSize, 0, ILD_SELECTED);
  // ILD_SELECTED asks for an even blend and ILD_FOCUS for a weaker one of a quarter.
  ImageList_Draw(m_list, 1, screen.Dc(), 2 * kSize, 0, ILD_FOCUS);
  const COLORREF plain = screen.At(5, 5);
  const COLORREF half = screen.At(kSize + 5, 5);
  const COLORREF quarter = screen.At(2 * kSize + 5, 5);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_NE(half, plain);
  EXPECT_NE(half, highlight);
  EXPECT_NE(quarter, half);
  // Each channel of the half blend lies halfway between image and highlight.
  for (int shift : {0, 8, 16}) {
    // COLORREF keeps red in the low byte, then green, then blue. With a highlight whose blue is
    // 215, image blue 255 gives (255 + 215) / 2 = 235; the margin of 2 allows for rounding.
    const int image = (plain >> shift) & 0xFF;
    const int mixed = (half >> shift) & 0xFF;
    const int light = (highlight >> shift) & 0xFF;
    EXPECT_NEAR(mixed, (image + light) / 2, 2) << "channel at bit " << shift;
  }
}

TEST_F(ImageListTest, IconsGoInAndComeOutTheSameSize) {
  HICON icon = ImageList_GetIcon(m_list, 1, ILD_NORMAL);
  ASSERT_NE(icon, nullptr);
  // Adding appends, hence index 2 after the two strip images; replacing index 0 leaves the count
  // at 3.
  EXPECT_EQ(ImageList_AddIcon(m_list, icon), 2);
  EXPECT_EQ(ImageList_ReplaceIcon(m_list, 0, icon), 0);
  Canvas screen(kSize, kSize, kWhite);
  ImageList_Draw(m_list, 0, screen.Dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(screen.At(1, 1), kBlue) << "replaced";
  DestroyIcon(icon);
  EXPECT_EQ(ImageList_GetImageCount(m_list), 3);
}

TEST_F(ImageListTest, ADuplicateIsIndependent) {
  HIMAGELIST copy = ImageList_Duplicate(m_list);
  ASSERT_NE(copy, nullptr);
  // Blue moves down to index 0 of the original, so red at index 0 of the copy proves that the copy
  // was not touched.
  EXPECT_TRUE(ImageList_Remove(m_list, 0));
  EXPECT_EQ(ImageList_GetImageCount(m_list), 1);
  EXPECT_EQ(ImageList_GetImageCount(copy), 2);
  Canvas screen(kSize, kSize, kWhite);
  ImageList_Draw(copy, 0, screen.Dc(), 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(screen.At(5, 2), kRed);
  EXPECT_TRUE(ImageList_RemoveAll(copy));
  EXPECT_EQ(ImageList_GetImageCount(copy), 0);
  // TearDown destroys m_list alone, so the copy has to be destroyed here.
  EXPECT_TRUE(ImageList_Destroy(copy));
}

TEST_F(ImageListTest, WrongHandlesAndIndexesAreRefused) {
  Canvas screen(kSize, kSize, kWhite);
  // With two images the valid indexes are 0 and 1, so 2 is the first one past the end.
  EXPECT_FALSE(ImageList_Draw(m_list, 2, screen.Dc(), 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(m_list, -1, screen.Dc(), 0, 0, ILD_NORMAL));
  EXPECT_EQ(screen.At(0, 0), kWhite);
  EXPECT_FALSE(ImageList_Remove(m_list, 5));
  EXPECT_EQ(ImageList_GetIcon(m_list, 7, ILD_NORMAL), nullptr);
  EXPECT_EQ(ImageList_ReplaceIcon(m_list, 9, nullptr), -1);
  EXPECT_FALSE(ImageList_Destroy(nullptr));
  HIMAGELIST gone = ImageList_Create(kSize, kSize, ILC_COLOR, 1, 1);
  ASSERT_TRUE(ImageList_Destroy(gone));
  // A destroyed handle must be answered like an invalid one: no images and no drawing.
  EXPECT_EQ(ImageList_GetImageCount(gone), 0);
  EXPECT_FALSE(ImageList_Draw(gone, 0, screen.Dc(), 0, 0, ILD_NORMAL));
  EXPECT_EQ(ImageList_Create(0, kSize, ILC_COLOR, 1, 1), nullptr);
  EXPECT_EQ(ImageList_Create(100000, 100000, ILC_COLOR, 1, 1), nullptr) << "too big to hold";
}

TEST_F(ImageListTest, AStripWhoseWidthIsNotWholeCellsAddsTheWholeOnes) {
  // 37 pixels hold two cells of 16 and the last 5 columns are dropped; 15 pixels hold none, so
  // that call adds nothing and answers -1.
  Canvas strip(kSize * 2 + 5, kSize, kRed);
  EXPECT_EQ(ImageList_Add(m_list, strip.Bitmap(), nullptr), 2);
  EXPECT_EQ(ImageList_GetImageCount(m_list), 4);
  Canvas narrow(kSize - 1, kSize, kRed);
  EXPECT_EQ(ImageList_Add(m_list, narrow.Bitmap(), nullptr), -1);
  EXPECT_EQ(ImageList_GetImageCount(m_list), 4);
}

}  // namespace
