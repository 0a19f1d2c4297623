/*
 * Checks how a skin window repaints from its canvas, using real window messages and reading back
 * the pixels. Each test builds a TestFrame, invalidates an area and pumps messages. The canvas
 * then sends draw messages to the elements, whose handlers draw a registered image back into it.
 * The handlers are plain functions, so tests tell them which image to use, and learn what was
 * asked for, through file-level variables that are cleared before each test.
 */
#include "CanvasTestSupport.h"
#include "SkinTestFrame.h"

#include <vocel/gdidebug.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using canvastest::GreyPicture;
using canvastest::SolidPicture;
using skintest::TestFrame;

std::map<SkinElement*, int> g_imageOf;
// One entry per draw message handled by DrawImageHandler, in order of arrival. The RECT is in the
// layer's own coordinates with inclusive right and bottom.
std::vector<std::pair<SkinElement*, RECT>> g_draws;

// Draws the element's image for the requested part, pixels one to one.
bool DrawImageHandler(SkinElement* element, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
  if (msg != kSkinDrawMessage)
    return false;
  const RECT* part = reinterpret_cast<const RECT*>(wParam);
  g_draws.push_back({element, *part});
  // Source and destination start at the same point, so a partial repaint shows the same pixels a
  // full one would put there.
  const POINT source = {part->left, part->top};
  element->Container()->canvas->DrawImage(element, g_imageOf[element], part, &source, 0);
  return true;
}

bool NoCreate(SkinDocument*, SkinNode*, SkinContext*, SkinContainer*, SkinElement*, SkinElement*, SkinElement**) {
  return false;
}

SkinElementType g_imageKind("image", DrawImageHandler, NoCreate);

// Draws the element's whole image whatever part is asked for, as elements
// that draw whole glyphs do: the canvas keeps it to the part.
bool DrawWholeImageHandler(SkinElement* element, UINT msg, WPARAM, LPARAM, LRESULT*) {
  if (msg != kSkinDrawMessage)
    return false;
  CanvasLayer* layer = nullptr;
  element->Container()->canvas->FindLayer(element, &layer);
  // Layer edges are inclusive, and so is this rectangle: a layer from 1 to 7 gives 0 to 6, seven
  // columns.
  const RECT whole = {0, 0, layer->desc.right - layer->desc.left, layer->desc.bottom - layer->desc.top};
  const POINT origin = {0, 0};
  element->Container()->canvas->DrawImage(element, g_imageOf[element], &whole, &origin, 0);
  return true;
}

SkinElementType g_wholeImageKind("wholeimage", DrawWholeImageHandler, NoCreate);

// Reads the 16-bit screen section directly. Its rows are stored bottom-up, so y = 0 is the last
// row in memory.
uint16_t ScreenPixel(int x, int y) {
  DIBSECTION section = {};
  GetObjectW(gdidebug::ScreenBitmap(), sizeof section, &section);
  const uint8_t* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
  return reinterpret_cast<const uint16_t*>(bits + static_cast<size_t>(section.dsBm.bmHeight - 1 - y) *
                                                      section.dsBm.bmWidthBytes)[x];
}

// White is neither a picture colour nor the fill beyond the canvas, so a pixel still white
// afterwards was not repainted.
void WhiteScreen() {
  HDC screen = GetDC(nullptr);
  RECT all = {0, 0, 10000, 10000};
  FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(nullptr, screen);
}

class SkinCanvasPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    g_imageOf.clear();
    g_draws.clear();
    // Red 8 x 4, blue 4 x 2, and a 4 x 2 mask whose only transparent pixel is the last of its top
    // row.
    m_pictures = {SolidPicture(8, 4, RGB(255, 0, 0)), SolidPicture(4, 2, RGB(0, 0, 255)),
                  GreyPicture(4, 2, {0, 0, 0, 255, /**/ 0, 0, 0, 0})};
  }
  void TearDown() override {
    for (HBITMAP picture : m_pictures)
      DeleteObject(picture);
  }
  SkinElement* AddImageElement(TestFrame& frame, RECT layer, HBITMAP picture, HBITMAP mask = nullptr) {
    SkinElement* element = frame.Add(&g_imageKind, nullptr, "image", &layer, mask);
    // Four times -1 selects the whole picture. AddImage writes the id into desc, which the handler
    // later looks up by element.
    CanvasImageDesc desc = {0, picture, nullptr, {-1, -1, -1, -1}};
    frame.Canvas().AddImage(&desc);
    g_imageOf[element] = desc.id;
    return element;
  }

  std::vector<HBITMAP> m_pictures;
};

TEST_F(SkinCanvasPaint, RepaintsDirtyPartOfEachVisibleLayerAndFillsBeyondCanvas) {
  TestFrame frame(8, 4, 10, 6);  // the window reaches past the canvas
  SkinElement* back = AddImageElement(frame, RECT{0, 0, 7, 3}, m_pictures[0]);
  SkinElement* top = AddImageElement(frame, RECT{2, 1, 5, 2}, m_pictures[1], m_pictures[2]);
  SkinElement* hidden = AddImageElement(frame, RECT{0, 0, 1, 1}, m_pictures[1]);
  hidden->Show(0);
  // Delivers the paints still pending from setup; otherwise they would colour the white screen and
  // add entries to g_draws.
  TestFrame::Pump();
  WhiteScreen();
  g_draws.clear();

  // GDI's right and bottom are exclusive: this covers columns 3 to 9 and rows 0 to 5, of which the
  // canvas holds only 3 to 7 and 0 to 3.
  const RECT dirty = {3, 0, 10, 6};
  InvalidateRect(frame.Handle(), &dirty, FALSE);
  TestFrame::Pump();

  // Stops the test here on a wrong count, since the entries are indexed below.
  ASSERT_EQ(2u, g_draws.size());
  EXPECT_EQ(back, g_draws[0].first);  // bottom layer first
  const RECT& backPart = g_draws[0].second;
  EXPECT_EQ(3, backPart.left);
  EXPECT_EQ(0, backPart.top);
  EXPECT_EQ(7, backPart.right);  // inclusive
  EXPECT_EQ(3, backPart.bottom);
  EXPECT_EQ(top, g_draws[1].first);
  const RECT& topPart = g_draws[1].second;  // canvas (3,1)-(5,2) in the layer's coordinates
  EXPECT_EQ(1, topPart.left);
  EXPECT_EQ(0, topPart.top);
  EXPECT_EQ(3, topPart.right);
  EXPECT_EQ(1, topPart.bottom);

  const uint16_t kRed = 0xF800, kBlue = 0x001F, kWhite = 0xFFFF, kBlack = 0x0000;
  const uint16_t expected[6][10] = {
      {kWhite, kWhite, kWhite, kRed, kRed, kRed, kRed, kRed, kBlack, kBlack},
      // The top layer's mask is transparent at its last column of row 0.
      {kWhite, kWhite, kWhite, kBlue, kBlue, kRed, kRed, kRed, kBlack, kBlack},
      {kWhite, kWhite, kWhite, kBlue, kBlue, kBlue, kRed, kRed, kBlack, kBlack},
      {kWhite, kWhite, kWhite, kRed, kRed, kRed, kRed, kRed, kBlack, kBlack},
      {kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack},
      {kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack},
  };
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(expected[y][x], ScreenPixel(x, y)) << "screen " << x << "," << y;
}

// A layer whose element has lost its handler is passed over: the layers
// above it still paint, and its part keeps what the canvas holds.
TEST_F(SkinCanvasPaint, ElementWithoutHandlerIsNotAskedAndTheRestPaints) {
  TestFrame frame(8, 4);
  SkinElement* back = AddImageElement(frame, RECT{0, 0, 7, 3}, m_pictures[0]);
  SkinElement* top = AddImageElement(frame, RECT{2, 1, 5, 2}, m_pictures[1]);
  // This first full paint is needed: it leaves the red on the canvas that the second paint must
  // show without asking back again.
  InvalidateRect(frame.Handle(), nullptr, FALSE);
  TestFrame::Pump();  // both draw: red with a blue block
  ASSERT_EQ(2u, g_draws.size());
  back->SetLong(kSkinLongMessageHandler, 0);
  // With the screen wiped, any red found below can only have come from the canvas during the
  // second paint.
  WhiteScreen();
  g_draws.clear();
  InvalidateRect(frame.Handle(), nullptr, FALSE);
  TestFrame::Pump();
  ASSERT_EQ(1u, g_draws.size());
  EXPECT_EQ(top, g_draws[0].first);
  const uint16_t kRed = 0xF800, kBlue = 0x001F;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inTop = x >= 2 && x <= 5 && y >= 1 && y <= 2;
      EXPECT_EQ(inTop ? kBlue : kRed, ScreenPixel(x, y)) << "screen " << x << "," << y;
    }
  }
}

TEST_F(SkinCanvasPaint, PlainCopiesStayInsideThePartBeingRepainted) {
  TestFrame frame(8, 4);
  // Starting at column 1 leaves canvas column 0 uncovered, so it must stay black.
  RECT layer = {1, 0, 7, 3};
  SkinElement* element = frame.Add(&g_wholeImageKind, nullptr, "wholeimage", &layer, nullptr);
  CanvasImageDesc red = {0, m_pictures[0], nullptr, {-1, -1, -1, -1}};
  CanvasImageDesc blue = {0, m_pictures[0], nullptr, {-1, -1, -1, -1}};
  HBITMAP bluePicture = SolidPicture(8, 4, RGB(0, 0, 255));
  blue.image = bluePicture;
  frame.Canvas().AddImage(&red);
  frame.Canvas().AddImage(&blue);
  g_imageOf[element] = red.id;
  InvalidateRect(frame.Handle(), nullptr, FALSE);
  TestFrame::Pump();
  // The handler now offers blue for the whole layer, so any blue outside the dirty part would mean
  // the draw was not clipped.
  g_imageOf[element] = blue.id;
  const RECT dirty = {3, 1, 5, 3};
  InvalidateRect(frame.Handle(), &dirty, FALSE);
  TestFrame::Pump();
  // Looks at the canvas rather than the screen, where window clipping could hide pixels drawn
  // outside the part.
  const CanvasBitmap& canvas = frame.Canvas().Bitmap();
  // Rows are padded to four bytes: 8 pixels of 16 bits make 128 bits, so 16 bytes.
  const int stride = ((canvas.width * 16 + 31) / 32) * 4;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint16_t pixel = reinterpret_cast<const uint16_t*>(canvas.bits + static_cast<size_t>(3 - y) * stride)[x];
      // The exclusive dirty edges 5 and 3 leave blue in columns 3 and 4 of rows 1 and 2 only.
      const uint16_t expected = x == 0 ? 0x0000 : (x >= 3 && x < 5 && y >= 1 && y < 3 ? 0x001F : 0xF800);
      EXPECT_EQ(expected, pixel) << "canvas " << x << "," << y;
    }
  }
  // This picture is not in m_pictures, so TearDown would not free it.
  DeleteObject(bluePicture);
}

}  // namespace
