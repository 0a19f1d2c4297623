#include "skin/SkinCanvas.h"

#include "CanvasTestSupport.h"

#include <vocel/gdidebug.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using canvastest::GreyPicture;
using canvastest::SolidPicture;

// Without Paint the canvas only compares owners: owners that draw nothing
// stand for elements.
class SilentOwner final : public CanvasLayerOwner {
 public:
  void DrawLayer(const RECT*) override {}
};
SilentOwner g_owners[4];
CanvasLayerOwner* Owner(int i) { return &g_owners[i]; }

class SkinCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_canvas.Create(8, 4)); }
  void TearDown() override {
    for (HBITMAP picture : m_pictures)
      DeleteObject(picture);
  }
  HBITMAP Keep(HBITMAP picture) {
    m_pictures.push_back(picture);
    return picture;
  }
  uint16_t Pixel(int x, int y) const {
    const CanvasBitmap& b = m_canvas.Bitmap();
    const int stride = ((b.width * 16 + 31) / 32) * 4;
    return reinterpret_cast<const uint16_t*>(b.bits + static_cast<size_t>(b.height - 1 - y) * stride)[x];
  }
  void AddLayer(int owner, LONG left, LONG top, LONG right, LONG bottom, HBITMAP mask = nullptr) {
    CanvasLayerDesc desc = {Owner(owner), left, top, right, bottom, mask};
    m_canvas.AddLayer(&desc);
  }
  int AddImage(HBITMAP image, HBITMAP alpha = nullptr, RECT source = {-1, -1, -1, -1}) {
    CanvasImageDesc desc = {0, image, alpha, source};
    m_canvas.AddImage(&desc);
    return desc.id;
  }
  void Draw(int owner, int id, RECT dst, POINT src = {0, 0}, int fade = 0) {
    m_canvas.DrawImage(Owner(owner), id, &dst, &src, fade);
  }
  CanvasLayerOwner* HitAt(int x, int y) {
    CanvasLayer* layer = nullptr;
    m_canvas.HitTest(x, y, &layer);
    return layer ? layer->desc.owner : nullptr;
  }

  SkinCanvas m_canvas{nullptr};
  std::vector<HBITMAP> m_pictures;
};

TEST_F(SkinCanvasTest, ComposesOverlappingLayersWithMaskAndAlpha) {
  // Bottom layer: opaque red over (0,0)-(5,3). Top layer: white over
  // (3,0)-(7,3), shaped by a 5 x 2 mask (smaller than the layer) and
  // carrying a 5 x 4 alpha picture.
  AddLayer(0, 0, 0, 5, 3);
  AddLayer(1, 3, 0, 7, 3, Keep(GreyPicture(5, 2, {0, 0, 255, 128, 0, /**/ 0, 64, 0, 0, 0})));
  const int red = AddImage(Keep(SolidPicture(6, 4, RGB(255, 0, 0))));
  const int white = AddImage(Keep(SolidPicture(5, 4, RGB(255, 255, 255))),
                             Keep(GreyPicture(5, 4, {0, 128, 0, 0, 255, /**/ 0, 0, 0, 128, 0})));
  Draw(0, red, RECT{0, 0, 5, 3});
  Draw(1, white, RECT{0, 0, 4, 3});
  // blend(s, d, k) = (s * (255 - k) + d * k + 255) >> 8 per 5/6/5 channel.
  const uint16_t kRed = 0xF800, kWhite = 0xFFFF, kBlack = 0x0000;
  const uint16_t expected[4][8] = {
      // x=3: a0 m0 -> white. x=4: a128 m0 over red -> r 31, g (63*127+255)>>8 = 32, b 16 -> 0xFC10.
      // x=5: m255 -> red stays. x=6: a0 m128 over black -> 16, 32, 16 = 0x8410.
      // x=7: a255 m0 -> black stays.
      {kRed, kRed, kRed, kWhite, 0xFC10, kRed, 0x8410, kBlack},
      // x=3: m0 a0 -> white. x=4: m64 over red: r 31, g (63*191+255)>>8 = 48, b (31*191+255)>>8 = 24
      // -> 0xFE18. x=5,7: white. x=6: a128 m0 over black -> 0x8410.
      {kRed, kRed, kRed, kWhite, 0xFE18, kWhite, 0x8410, kWhite},
      // Rows 2 and 3 lie beyond the mask: untouched.
      {kRed, kRed, kRed, kRed, kRed, kRed, kBlack, kBlack},
      {kRed, kRed, kRed, kRed, kRed, kRed, kBlack, kBlack},
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(expected[y][x], Pixel(x, y)) << "pixel " << x << "," << y;
}

TEST_F(SkinCanvasTest, AlphaOnlyBlendHonoursFade) {
  AddLayer(0, 0, 0, 7, 3);
  const int half = AddImage(Keep(SolidPicture(2, 1, RGB(255, 255, 255))), Keep(GreyPicture(2, 1, {128, 0})));
  Draw(0, half, RECT{0, 0, 1, 0}, POINT{0, 0}, 0);
  EXPECT_EQ(0x8410, Pixel(0, 0));  // alpha 128, fade 0: 16, 32, 16
  EXPECT_EQ(0xFFFF, Pixel(1, 0));  // alpha 0, fade 0: the source
  Draw(0, half, RECT{1, 1, 1, 1}, POINT{1, 0}, 180);
  EXPECT_EQ(0x526A, Pixel(1, 1));  // alpha 0, fade 180: k = 180 -> 10, 19, 10
  Draw(0, half, RECT{0, 2, 1, 2}, POINT{0, 0}, 255);
  EXPECT_EQ(0x0000, Pixel(0, 2));  // fade 255 leaves the canvas
  EXPECT_EQ(0x0000, Pixel(1, 2));
}

TEST_F(SkinCanvasTest, PlainCopyIgnoresFadeAndTakesSourcePoint) {
  AddLayer(0, 2, 1, 7, 3);
  HBITMAP picture = Keep(SolidPicture(4, 2, RGB(0, 0, 255)));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  SetPixel(dc, 3, 1, RGB(0, 255, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  const int id = AddImage(picture);
  Draw(0, id, RECT{0, 0, 0, 0}, POINT{3, 1}, 200);
  EXPECT_EQ(0x07E0, Pixel(2, 1));  // element (0,0) is canvas (2,1)
  Draw(0, id, RECT{1, 1, 3, 1}, POINT{0, 0}, 200);
  EXPECT_EQ(0x001F, Pixel(3, 2));
  EXPECT_EQ(0x001F, Pixel(5, 2));
  EXPECT_EQ(0x0000, Pixel(6, 2));
}

TEST_F(SkinCanvasTest, RequestsOutsideCanvasOrImageDrawNothing) {
  AddLayer(0, 0, 0, 7, 3);
  const int id = AddImage(Keep(SolidPicture(2, 2, RGB(255, 255, 255))), Keep(GreyPicture(2, 2, {0, 0, 0, 0})));
  Draw(0, id, RECT{-10, -10, -5, -5});  // left of and above the canvas
  Draw(0, id, RECT{9, 0, 12, 2});       // right of it
  Draw(0, id, RECT{0, 0, 3, 3}, POINT{5, 5});  // source point beyond the image
  Draw(0, 99, RECT{0, 0, 3, 3});              // unknown image
  Draw(2, id, RECT{0, 0, 3, 3});              // owner without layer
  m_canvas.DrawImage(Owner(0), id, nullptr, nullptr, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(0, Pixel(x, y)) << x << "," << y;
}

TEST_F(SkinCanvasTest, HitTestHonoursMaskEdgesOrderAndVisibility) {
  AddLayer(0, 0, 0, 7, 3);
  // Top layer (2,0)-(5,3) with a 3 x 2 mask: white (transparent) in its middle column.
  AddLayer(1, 2, 0, 5, 3, Keep(GreyPicture(3, 2, {0, 255, 254, /**/ 0, 255, 0})));
  EXPECT_EQ(Owner(1), HitAt(2, 0));  // mask 0
  EXPECT_EQ(Owner(0), HitAt(3, 0));  // mask 255: the layer below gets it
  EXPECT_EQ(Owner(1), HitAt(4, 0));  // 254 still hits
  EXPECT_EQ(Owner(0), HitAt(5, 0));  // beyond the mask's width
  EXPECT_EQ(Owner(0), HitAt(2, 2));  // beyond the mask's height
  EXPECT_EQ(Owner(0), HitAt(7, 3));  // inclusive corner of the bottom layer
  EXPECT_EQ(nullptr, HitAt(8, 0));
  EXPECT_EQ(nullptr, HitAt(-1, 0));
  m_canvas.SetLayerVisible(Owner(0), false);
  EXPECT_FALSE(m_canvas.IsLayerVisible(Owner(0)));
  EXPECT_EQ(nullptr, HitAt(3, 0));
  EXPECT_EQ(Owner(1), HitAt(2, 1));
  m_canvas.HitTest(0, 0, nullptr);  // no out: nothing
}

TEST_F(SkinCanvasTest, SameImageRegisteredTwiceSharesItsId) {
  HBITMAP picture = Keep(SolidPicture(10, 6, RGB(1, 2, 3)));
  HBITMAP alpha = Keep(GreyPicture(10, 6, {}));
  const int whole = AddImage(picture, alpha);
  EXPECT_EQ(whole, AddImage(picture, alpha));
  const int part = AddImage(picture, alpha, RECT{2, 1, 5, 3});
  EXPECT_NE(whole, part);
  EXPECT_EQ(part, AddImage(picture, alpha, RECT{2, 1, 5, 3}));
  EXPECT_NE(whole, AddImage(picture));  // no alpha: another image
  SIZE size = {};
  m_canvas.GetImageSize(part, &size);
  EXPECT_EQ(4, size.cx);
  EXPECT_EQ(3, size.cy);
  m_canvas.GetImageSize(whole, &size);
  EXPECT_EQ(10, size.cx);
  m_canvas.GetImageSize(1000, &size);
  EXPECT_EQ(0, size.cx);
  EXPECT_EQ(0, size.cy);
  const int empty = AddImage(nullptr);  // a null picture gives a 1 x 1 image
  m_canvas.GetImageSize(empty, &size);
  EXPECT_EQ(1, size.cx);
}

TEST_F(SkinCanvasTest, LayersLeftOfOrAboveFrameAreRefused) {
  AddLayer(0, -1, 0, 3, 3);
  AddLayer(1, 0, -2, 3, 3);
  CanvasLayer* layer = reinterpret_cast<CanvasLayer*>(1);
  m_canvas.FindLayer(Owner(0), &layer);
  EXPECT_EQ(nullptr, layer);
  m_canvas.FindLayer(Owner(1), &layer);
  EXPECT_EQ(nullptr, layer);
  EXPECT_EQ(nullptr, HitAt(1, 1));
  m_canvas.AddLayer(nullptr);
  m_canvas.FindLayer(nullptr, &layer);
  EXPECT_EQ(nullptr, layer);
}

TEST_F(SkinCanvasTest, DrawTextLandsInOwnersLayer) {
  AddLayer(0, 4, 0, 7, 3);
  SetBkMode(m_canvas.GetDC(), OPAQUE);
  SetBkColor(m_canvas.GetDC(), RGB(255, 255, 255));
  RECT rect = {0, 0, 3, 3};
  m_canvas.DrawText(Owner(0), u"I", -1, &rect, DT_SINGLELINE);
  EXPECT_EQ(0, Pixel(3, 0));
  EXPECT_NE(0, Pixel(4, 0));  // the opaque background starts at the layer
  // An owner without a layer draws nothing anywhere.
  std::vector<uint16_t> before;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      before.push_back(Pixel(x, y));
  SetBkColor(m_canvas.GetDC(), RGB(0, 255, 0));
  m_canvas.DrawText(Owner(1), u"I", -1, &rect, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(before[y * 8 + x], Pixel(x, y)) << "pixel " << x << "," << y;
}

TEST_F(SkinCanvasTest, PartsOfOnePictureDrawOnlyTheirOwnPixels) {
  // Left half red, right half blue; the right half is an image of its own.
  HBITMAP picture = Keep(SolidPicture(6, 2, RGB(255, 0, 0)));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  for (int y = 0; y < 2; ++y)
    for (int x = 3; x < 6; ++x)
      SetPixel(dc, x, y, RGB(0, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  AddLayer(0, 0, 0, 7, 3);
  const int whole = AddImage(picture);
  const int right = AddImage(picture, nullptr, RECT{3, 0, 5, 1});
  SIZE size = {};
  m_canvas.GetImageSize(right, &size);
  EXPECT_EQ(3, size.cx);
  Draw(0, right, RECT{0, 0, 2, 0}, POINT{-1, 0});  // one column left of the part
  EXPECT_EQ(0x0000, Pixel(0, 0));                  // not the red beside it
  EXPECT_EQ(0x001F, Pixel(1, 0));
  EXPECT_EQ(0x0000, Pixel(2, 0));  // the width is cut by the columns left of the part
  Draw(0, right, RECT{0, 1, 2, 3}, POINT{0, -1});  // one row above the part
  EXPECT_EQ(0x0000, Pixel(0, 1));
  EXPECT_EQ(0x001F, Pixel(0, 2));
  EXPECT_EQ(0x0000, Pixel(0, 3));  // the part has two rows
  Draw(0, whole, RECT{4, 0, 7, 0}, POINT{2, 0});
  EXPECT_EQ(0xF800, Pixel(4, 0));
  EXPECT_EQ(0x001F, Pixel(5, 0));
}

TEST_F(SkinCanvasTest, PartBeyondThePictureShowsBlackThere) {
  const int id = AddImage(Keep(SolidPicture(4, 2, RGB(255, 255, 255))), nullptr, RECT{2, 0, 5, 1});
  SIZE size = {};
  m_canvas.GetImageSize(id, &size);
  EXPECT_EQ(4, size.cx);
  AddLayer(0, 0, 0, 7, 3);
  Draw(0, AddImage(Keep(SolidPicture(8, 4, RGB(0, 255, 0)))), RECT{0, 0, 7, 3});
  Draw(0, id, RECT{0, 0, 3, 0});
  EXPECT_EQ(0xFFFF, Pixel(1, 0));
  EXPECT_EQ(0x0000, Pixel(2, 0));  // columns 4 and 5 of a 4-pixel picture
  EXPECT_EQ(0x0000, Pixel(3, 0));
}

TEST_F(SkinCanvasTest, ImagesOutliveThePicturesTheyWereMadeFrom) {
  HBITMAP picture = SolidPicture(4, 2, RGB(255, 0, 0));
  HBITMAP alpha = GreyPicture(4, 2, {0, 255, 0, 255});
  const int plain = AddImage(picture, nullptr, RECT{1, 0, 3, 1});
  const int blended = AddImage(picture, alpha);
  AddLayer(0, 0, 0, 7, 3, alpha);
  DeleteObject(picture);
  DeleteObject(alpha);
  Draw(0, plain, RECT{0, 1, 2, 1});
  Draw(0, blended, RECT{0, 0, 3, 0});
  EXPECT_EQ(0xF800, Pixel(0, 0));
  EXPECT_EQ(0x0000, Pixel(1, 0));
  EXPECT_EQ(0xF800, Pixel(0, 1));
  EXPECT_EQ(Owner(0), HitAt(0, 0));
  EXPECT_EQ(nullptr, HitAt(1, 0));
}

// A picture of many colours in a given format, rows top first.
HBITMAP PatternPicture(int width, int height, int bitsPerPixel, bool topDown) {
  struct {
    BITMAPINFOHEADER header;
    union {
      DWORD masks[3];
      RGBQUAD colors[256];
    };
  } info = {};
  info.header = {sizeof(BITMAPINFOHEADER), width, topDown ? -height : height, 1, static_cast<WORD>(bitsPerPixel),
                 BI_RGB, 0, 0, 0, 0, 0};
  if (bitsPerPixel == 16) {
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
  }
  for (int i = 0; bitsPerPixel == 8 && i < 256; ++i)
    info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      SetPixel(dc, x, y, RGB((x * 37 + y * 11) & 255, (x * 91 + y * 53) & 255, (x * 13 + y * 197) & 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// A picture converted the general way, through a DC, into a new 16-bit
// 5-6-5 or 8-bit grey section.
std::vector<int> ConvertedThroughDC(HBITMAP picture, int width, int height, int bitsPerPixel) {
  CanvasBitmap reference = {};
  RECT whole = {0, 0, width - 1, height - 1};
  HBITMAP blank = SolidPicture(width, height, 0);
  PrepareCanvasBitmap(blank, &whole, bitsPerPixel, &reference);  // sized and formatted, then overwritten
  DeleteObject(blank);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, reference.bitmap);
  TransparentImage(dc, 0, 0, width, height, picture, 0, 0, width, height, CLR_INVALID);
  SelectObject(dc, old);
  DeleteDC(dc);
  std::vector<int> values;
  const int rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    const BYTE* row = reference.bits + static_cast<size_t>(height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x)
      values.push_back(bitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(row)[x] : row[x]);
  }
  FreeCanvasBitmap(&reference);
  return values;
}

// The canvas converts each picture once into its formats; whatever way it
// reads a picture, pixels come out as the general conversion gives them.
TEST(SkinCanvasConversion, MatchesTheConversionThroughADC) {
  struct Case {
    int bitsPerPixel;
    bool topDown;
  } cases[] = {{24, false}, {24, true}, {16, false}, {32, false}, {8, false}};
  const int width = 37, height = 3;  // rows of an odd length
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bits" << (c.topDown ? ", top down" : ""));
    HBITMAP picture = PatternPicture(width, height, c.bitsPerPixel, c.topDown);
    HBITMAP white = SolidPicture(width, height, RGB(255, 255, 255));
    SkinCanvas canvas(nullptr);
    ASSERT_TRUE(canvas.Create(width, 2 * height));
    CanvasLayerDesc layer = {Owner(0), 0, 0, width - 1, 2 * height - 1, nullptr};
    canvas.AddLayer(&layer);
    CanvasImageDesc colour = {0, picture, nullptr, {-1, -1, -1, -1}};
    CanvasImageDesc alpha = {0, white, picture, {-1, -1, -1, -1}};  // white over black shows 255 - alpha
    canvas.AddImage(&colour);
    canvas.AddImage(&alpha);
    RECT top = {0, 0, width - 1, height - 1}, bottom = {0, height, width - 1, 2 * height - 1};
    POINT origin = {0, 0};
    canvas.DrawImage(Owner(0), colour.id, &top, &origin, 0);
    canvas.DrawImage(Owner(0), alpha.id, &bottom, &origin, 0);
    const std::vector<int> colours = ConvertedThroughDC(picture, width, height, 16);
    const std::vector<int> greys = ConvertedThroughDC(picture, width, height, 8);
    const CanvasBitmap& drawn = canvas.Bitmap();
    const int rowBytes = ((width * 16 + 31) / 32) * 4;
    auto pixel = [&](int x, int y) {
      return reinterpret_cast<const uint16_t*>(drawn.bits + static_cast<size_t>(2 * height - 1 - y) * rowBytes)[x];
    };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int i = y * width + x, k = greys[i];
        const int blue = (31 * (255 - k) + 255) >> 8;  // blend(31, 0, k)
        EXPECT_EQ(colours[i], pixel(x, y)) << x << "," << y;
        EXPECT_EQ(blue, pixel(x, height + y) & 31) << x << "," << y << " grey " << k;
      }
    }
    DeleteObject(picture);
    DeleteObject(white);
  }
}

// One composed canvas against its golden hash; on a mismatch the picture is
// written as PNG for a look.
TEST(SkinCanvasGolden, ComposedCanvasMatchesGoldenHash) {
  SkinCanvas canvas(nullptr);
  ASSERT_TRUE(canvas.Create(24, 16));
  HBITMAP back = SolidPicture(24, 16, RGB(30, 60, 90));
  HBITMAP blob = SolidPicture(12, 12, RGB(250, 200, 20));
  std::initializer_list<int> ramp = {0, 32, 64, 96, 128, 160, 192, 224, 255, 200, 100, 0};
  HBITMAP alpha = GreyPicture(12, 1, ramp);
  HBITMAP mask = GreyPicture(12, 2, {0, 0, 255, 255, 0, 0, 128, 128, 0, 0, 255, 0, /**/ 64, 64, 64, 64, 64, 64, 64,
                                     64, 64, 64, 64, 64});
  CanvasLayerDesc layers[] = {{Owner(0), 0, 0, 23, 15, nullptr}, {Owner(1), 4, 3, 15, 14, mask},
                              {Owner(2), 10, 6, 21, 6, nullptr}};
  for (const CanvasLayerDesc& layer : layers)
    canvas.AddLayer(&layer);
  CanvasImageDesc images[] = {{0, back, nullptr, {-1, -1, -1, -1}},
                              {0, blob, nullptr, {-1, -1, -1, -1}},
                              {0, blob, alpha, {0, 0, 11, 0}}};
  for (CanvasImageDesc& image : images)
    canvas.AddImage(&image);
  POINT origin = {0, 0};
  RECT all = {0, 0, 23, 15}, blobRect = {0, 0, 11, 11}, line = {0, 0, 11, 0};
  canvas.DrawImage(Owner(0), images[0].id, &all, &origin, 0);
  canvas.DrawImage(Owner(1), images[1].id, &blobRect, &origin, 0);
  canvas.DrawImage(Owner(2), images[2].id, &line, &origin, 90);
  const CanvasBitmap& bitmap = canvas.Bitmap();
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < static_cast<size_t>(((24 * 16 + 31) / 32) * 4) * 16; ++i)
    hash = (hash ^ bitmap.bits[i]) * 1099511628211ull;
  const uint64_t kGolden = 0xcc3af9cf1f3c83c7ull;
  if (hash != kGolden) {
    const std::string png = std::string(testing::TempDir()) + "skin-canvas-golden.png";
    gdidebug::WriteBitmapPng(bitmap.bitmap, png);
    ADD_FAILURE() << "composed canvas hash 0x" << std::hex << hash << "ull, expected 0x" << kGolden
                  << "ull (image: " << png << ")";
  }
  for (HBITMAP picture : {back, blob, alpha, mask})
    DeleteObject(picture);
}

}  // namespace
