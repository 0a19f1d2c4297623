// Drawing of control parts: button faces, check boxes, radio circles,
// arrows and the focus outline. The look is flat, as on the handhelds: one
// frame line of the border width, no bevels.

#include "user/ControlSupport.h"

#include <algorithm>

namespace platform::user {

// Makes a 24-bit bitmap that the caller owns and must delete. The pointer to its pixels is
// dropped, so it is meant to be drawn on through a device context; a failure returns null.
HBITMAP CreateCanvasBitmap(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height stores the top row first.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// As with FillRect, the right and bottom edges are not painted, so rectangles that touch do not
// overlap.
void FillColor(HDC hdc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
}

// The four strips lie inside the rectangle, so the frame takes space from the content and does not
// grow outwards. With a 10 by 10 rectangle and thickness 2, the top strip covers rows 0 and 1 and
// the bottom one rows 8 and 9.
void FrameColor(HDC hdc, const RECT& rect, COLORREF color, int thickness) {
  RECT edges[4] = {{rect.left, rect.top, rect.right, rect.top + thickness},
                   {rect.left, rect.bottom - thickness, rect.right, rect.bottom},
                   {rect.left, rect.top, rect.left + thickness, rect.bottom},
                   {rect.right - thickness, rect.top, rect.right, rect.bottom}};
  HBRUSH brush = CreateSolidBrush(color);
  for (const RECT& edge : edges)
    FillRect(hdc, &edge, brush);
  DeleteObject(brush);
}

// The face covers the whole rectangle, so the frame has to be drawn after it.
void DrawButtonFace(HDC hdc, const RECT& rect, bool pushed) {
  FillColor(hdc, rect, GetSysColor(pushed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  FrameColor(hdc, rect, GetSysColor(COLOR_WINDOWFRAME), Density());
}

// Leaves the device context as it found it. The font in particular must be selected out again,
// since its owner cannot properly delete it while it is in use. The rectangle is a copy, so
// changes DrawTextW makes to it do not reach the caller.
void DrawTextColored(HDC hdc, const std::u16string& text, RECT rect, UINT format, COLORREF color, HFONT font) {
  HGDIOBJ previousFont = SelectObject(hdc, FontOr(font));
  COLORREF previousColor = SetTextColor(hdc, color);
  int previousMode = SetBkMode(hdc, TRANSPARENT);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SetBkMode(hdc, previousMode);
  SetTextColor(hdc, previousColor);
  SelectObject(hdc, previousFont);
}

void DrawArrow(HDC hdc, const RECT& rect, Arrow direction, COLORREF color) {
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  // Half the base of the triangle; its height is the same.
  int half = std::max(1, std::min(width, height) / 3);
  int centreX = rect.left + width / 2;
  int centreY = rect.top + height / 2;
  HBRUSH brush = CreateSolidBrush(color);
  // Draws the triangle line by line from its tip, each line two pixels longer than the last. In a
  // 16 by 16 box half is 5, so an up arrow starts one pixel wide at y = 6 and ends nine wide at y
  // = 10.
  for (int step = 0; step < half; ++step) {
    RECT line;
    switch (direction) {
      case Arrow::Up:
        line = RECT{centreX - step, centreY - half / 2 + step, centreX + step + 1, centreY - half / 2 + step + 1};
        break;
      case Arrow::Down:
        line = RECT{centreX - step, centreY + half / 2 - step, centreX + step + 1, centreY + half / 2 - step + 1};
        break;
      case Arrow::Left:
        line = RECT{centreX - half / 2 + step, centreY - step, centreX - half / 2 + step + 1, centreY + step + 1};
        break;
      case Arrow::Right:
        line = RECT{centreX + half / 2 - step, centreY - step, centreX + half / 2 - step + 1, centreY + step + 1};
        break;
    }
    FillRect(hdc, &line, brush);
  }
  DeleteObject(brush);
}

// Measures the box by its width alone, so it expects a square. For a size of 18 the tick runs
// through (4, 9), (8, 12) and (14, 5) from the corner and is 2 pixels thick.
void DrawCheckMark(HDC hdc, const RECT& box, COLORREF color) {
  int size = box.right - box.left;
  int thickness = std::max(1, size / 7);
  // A tick: a short stroke down to the lowest point, a long one up.
  POINT points[3] = {{box.left + size * 2 / 9, box.top + size / 2},
                     {box.left + size * 4 / 9, box.top + size * 7 / 10},
                     {box.left + size * 7 / 9, box.top + size * 3 / 10}};
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ previous = SelectObject(hdc, pen);
  // Thickness comes from repeating a one-pixel line further down each time.
  for (int offset = 0; offset < thickness; ++offset) {
    POINT moved[3];
    for (int i = 0; i < 3; ++i)
      moved[i] = POINT{points[i].x, points[i].y + offset};
    Polyline(hdc, moved, 3);
  }
  // A pen must be selected out before it can be deleted.
  SelectObject(hdc, previous);
  DeleteObject(pen);
}

// Fills one strip per row, working in doubled coordinates so that the centre of an even diameter
// needs no fractions. For diameter 5 the rows are 3, 5, 5, 5 and 3 pixels wide. A diameter of zero
// or less draws nothing.
void FillCircle(HDC hdc, int left, int top, int diameter, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  int twiceRadius = diameter;
  for (int row = 0; row < diameter; ++row) {
    int dy = 2 * row + 1 - twiceRadius;  // doubled distance from the centre
    int dx = 0;
    while ((dx + 2) * (dx + 2) + dy * dy <= twiceRadius * twiceRadius)
      dx += 2;
    int half = dx / 2;
    // The two halves round differently, which gives an odd diameter its middle column and adds
    // none to an even one.
    RECT line{left + diameter / 2 - half, top + row, left + (diameter + 1) / 2 + half, top + row + 1};
    FillRect(hdc, &line, brush);
  }
  DeleteObject(brush);
}

void DrawRadioDot(HDC hdc, const RECT& box, COLORREF color) {
  int size = box.right - box.left;
  // Half the box but at least 2 pixels, so the dot stays visible in tiny boxes; a box of 16 gets a
  // dot of 8, set in by 4.
  int dot = std::max(2, size / 2);
  FillCircle(hdc, box.left + (size - dot) / 2, box.top + (size - dot) / 2, dot, color);
}

// The ring is what remains of the larger disc after a smaller one is painted over it, so the frame
// colour must come first.
static void DrawRadioCircle(HDC hdc, const RECT& box, COLORREF frame, COLORREF inside) {
  int size = box.right - box.left;
  FillCircle(hdc, box.left, box.top, size, frame);
  int border = Density();
  FillCircle(hdc, box.left + border, box.top + border, size - 2 * border, inside);
}

}  // namespace platform::user

using namespace platform::user;

// ------------------------------------------------------------ DrawFrameControl
BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  if (!rect || type != DFC_BUTTON) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The mark uses the frame's colour too, so an inactive box greys both together.
  COLORREF frame = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWFRAME);
  COLORREF inside = GetSysColor((state & DFCS_PUSHED) ? COLOR_BTNFACE : COLOR_WINDOW);
  // A checked push button looks the same as a pressed one. The check box has to be the last
  // branch, because DFCS_BUTTONCHECK is zero and has no bit to test.
  if (state & DFCS_BUTTONPUSH) {
    DrawButtonFace(hdc, *rect, (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0);
  } else if (state & DFCS_BUTTONRADIO) {
    DrawRadioCircle(hdc, *rect, frame, inside);
    if (state & DFCS_CHECKED)
      DrawRadioDot(hdc, *rect, frame);
  } else {
    FillColor(hdc, *rect, inside);
    FrameColor(hdc, *rect, frame, Density());
    if (state & DFCS_CHECKED)
      DrawCheckMark(hdc, *rect, frame);
  }
  return TRUE;
}

// ------------------------------------------------------------ DrawFocusRect
BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect)
    return FALSE;
  COLORREF color = GetSysColor(COLOR_WINDOWFRAME);
  // Every second pixel gives a dotted line, and the right and bottom edges lie one pixel inside
  // the rectangle. The pixels are set, not inverted, so drawing the outline twice does not remove
  // it; the area has to be repainted.
  for (int x = rect->left; x < rect->right; x += 2) {
    SetPixel(hdc, x, rect->top, color);
    SetPixel(hdc, x, rect->bottom - 1, color);
  }
  for (int y = rect->top; y < rect->bottom; y += 2) {
    SetPixel(hdc, rect->left, y, color);
    SetPixel(hdc, rect->right - 1, y, color);
  }
  return TRUE;
}
