// The shell's pictures, drawn with the layer's own GDI into a bitmap whose
// key colour then becomes transparent. Positions are fractions of the size
// (in 64ths), so every size looks alike.

#include "shell/ShellPictures.h"

#include "user/ControlSupport.h"

#include <algorithm>

namespace platform::shell {

namespace {

// Each picture is built from filled and framed rectangles and circles on a 24-bit bitmap flooded
// with kKey, then read back as an ARGB image with kKey as the transparent colour. DrawShellPicture
// owns the bitmap and its device context, Draw chooses the shapes for the icon, and Canvas turns
// 64ths into pixels. Later shapes cover earlier ones, so the order of calls within a picture
// matters. Painting kKey over a shape cuts a hole in it, so no visible colour may equal kKey.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kFolder = RGB(240, 200, 80);
constexpr COLORREF kFolderFront = RGB(252, 224, 120);
constexpr COLORREF kFolderEdge = RGB(168, 128, 32);
constexpr COLORREF kPage = RGB(255, 255, 255);
constexpr COLORREF kPageEdge = RGB(112, 112, 112);
constexpr COLORREF kCard = RGB(56, 80, 120);
constexpr COLORREF kContact = RGB(216, 176, 64);
constexpr COLORREF kDevice = RGB(64, 64, 72);
constexpr COLORREF kScreen = RGB(168, 208, 240);
constexpr COLORREF kNote = RGB(32, 64, 176);
constexpr COLORREF kHill = RGB(64, 160, 64);
constexpr COLORREF kSun = RGB(240, 144, 32);
constexpr COLORREF kLine = RGB(144, 144, 144);
constexpr COLORREF kZip = RGB(80, 80, 80);
constexpr COLORREF kTitle = RGB(0, 72, 152);

// Borrows the device context: the caller keeps it alive while the canvas is used and deletes it
// afterwards.
class Canvas {
 public:
  // Frames are a sixteenth of the size but at least one pixel: 1 at size 16, 2 at 32, 3 at 48.
  Canvas(HDC hdc, int size) : m_hdc(hdc), m_size(size), m_edge(std::max(1, size / 16)) {}
  // The division rounds down, and equal positions always give equal pixels, so boxes that share an
  // edge meet without a gap: at size 16, position 32 is pixel 8 for both neighbours.
  int At(int sixtyFourths) const { return sixtyFourths * m_size / 64; }
  RECT Box(int left, int top, int right, int bottom) const { return RECT{At(left), At(top), At(right), At(bottom)}; }
  void Fill(int left, int top, int right, int bottom, COLORREF color) const {
    user::FillColor(m_hdc, Box(left, top, right, bottom), color);
  }
  void Framed(int left, int top, int right, int bottom, COLORREF fill, COLORREF edge) const {
    const RECT box = Box(left, top, right, bottom);
    // The fill covers the whole box, so the frame has to come second.
    user::FillColor(m_hdc, box, fill);
    user::FrameColor(m_hdc, box, edge, m_edge);
  }
  void Circle(int left, int top, int diameter, COLORREF color) const {
    user::FillCircle(m_hdc, At(left), At(top), std::max(1, At(diameter)), color);
  }

 private:
  HDC m_hdc;
  int m_size;
  int m_edge;
};

void DrawFolder(const Canvas& canvas, bool open) {
  // The tab goes first: the body starts at 16 and hides the tab's lower edge at 20.
  canvas.Framed(4, 10, 28, 20, kFolder, kFolderEdge);
  canvas.Framed(4, 16, 60, 56, kFolder, kFolderEdge);
  if (open)
    canvas.Framed(12, 28, 62, 56, kFolderFront, kFolderEdge);
}

// A page with its top-right corner folded; the kind's mark goes in the middle.
void DrawPage(const Canvas& canvas) {
  canvas.Framed(12, 4, 52, 60, kPage, kPageEdge);
  // Cuts the corner out of the finished page; the two bars below, filled in their own edge colour,
  // then outline the notch.
  canvas.Fill(40, 4, 52, 16, kKey);
  canvas.Framed(40, 4, 44, 16, kPageEdge, kPageEdge);
  canvas.Framed(40, 14, 52, 16, kPageEdge, kPageEdge);
}

// Runs after DrawPage and paints over it. An icon without a case here, such as kIconFile, stays a
// blank page.
void DrawMark(const Canvas& canvas, SystemIcon icon) {
  switch (icon) {
    case kIconAudio:
      canvas.Circle(20, 38, 12, kNote);
      canvas.Fill(29, 18, 32, 44, kNote);
      canvas.Fill(29, 18, 40, 22, kNote);
      break;
    case kIconPicture:
      canvas.Fill(16, 36, 48, 56, kHill);
      canvas.Circle(30, 20, 12, kSun);
      break;
    case kIconDocument:
      // Five lines, at 22, 29, 36, 43 and 50; the last ends at 53, above the page's lower edge.
      for (int y = 22; y <= 50; y += 7)
        canvas.Fill(18, y, 46, y + 3, kLine);
      break;
    case kIconArchive:
      // Six pairs of teeth, left then right, each half a step lower; the last pair ends at 56.
      for (int y = 8; y <= 48; y += 8) {
        canvas.Fill(28, y, 32, y + 4, kZip);
        canvas.Fill(32, y + 4, 36, y + 8, kZip);
      }
      break;
    case kIconProgram:
      canvas.Framed(16, 22, 48, 50, kPage, kTitle);
      canvas.Fill(16, 22, 48, 30, kTitle);
      break;
    case kIconWebPage:
      canvas.Circle(18, 24, 28, kTitle);
      canvas.Fill(18, 37, 46, 39, kPage);
      canvas.Fill(31, 24, 33, 52, kPage);
      break;
    case kIconLibrary:
      canvas.Framed(18, 22, 34, 38, kScreen, kTitle);
      canvas.Framed(30, 36, 46, 52, kScreen, kTitle);
      break;
    case kIconShortcut:
      canvas.Framed(16, 36, 36, 56, kPage, kPageEdge);
      canvas.Fill(22, 42, 34, 46, kNote);
      canvas.Fill(30, 42, 34, 54, kNote);
      break;
    default: break;
  }
}

void Draw(const Canvas& canvas, SystemIcon icon) {
  switch (icon) {
    case kIconFolder: DrawFolder(canvas, false); return;
    case kIconFolderOpen: DrawFolder(canvas, true); return;
    case kIconStorageCard:
      canvas.Fill(14, 6, 50, 58, kCard);
      canvas.Fill(40, 6, 50, 16, kKey);
      // Four contacts, starting at 18, 25, 32 and 39.
      for (int x = 18; x < 46; x += 7)
        canvas.Fill(x, 46, x + 4, 56, kContact);
      return;
    case kIconDevice:
      canvas.Fill(16, 2, 48, 62, kDevice);
      canvas.Fill(20, 8, 44, 40, kScreen);
      canvas.Circle(28, 46, 8, kScreen);
      return;
    default:
      DrawPage(canvas);
      DrawMark(canvas, icon);
      return;
  }
}

}  // namespace

gdi::ArgbImage DrawShellPicture(SystemIcon icon, int size) {
  gdi::ArgbImage image;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size;
  // A negative height makes the rows run from the top down.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap)
    return image;
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, bitmap);
  // Must precede the drawing: what no shape covers keeps this colour and turns transparent.
  user::FillColor(hdc, RECT{0, 0, size, size}, kKey);
  Draw(Canvas(hdc, size), icon);
  // GDI wants a bitmap out of its device context before its pixels are read or it is deleted, so
  // this comes before both.
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  gdi::ReadBitmapArgb(bitmap, &image, kKey);
  DeleteObject(bitmap);
  return image;
}

}  // namespace platform::shell
