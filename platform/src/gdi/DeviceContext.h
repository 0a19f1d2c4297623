// A device context: the bitmap it draws into, where its origin lies in that
// bitmap, the area it may touch, its clip rectangle and the selected brush,
// font and text colours.
//
// A memory DC (CreateCompatibleDC) draws into the bitmap selected into it,
// origin (0, 0). A surface DC (CreateSurfaceDC, for windows) draws into a
// shared surface bitmap with its origin at the window's place and its area
// limited to the window.
#pragma once

#include "gdi/Dib.h"
#include "gdi/ScreenSurface.h"

#include <vector>

namespace gdi {

class Region : public GdiObject {
 public:
  static const GdiKind kKind = GdiKind::Region;
  Region() : GdiObject(kKind) {}
  RECT rect = {};  // right and bottom exclusive; empty when right <= left or bottom <= top
};

class Brush : public GdiObject {
 public:
  static const GdiKind kKind = GdiKind::Brush;
  Brush() : GdiObject(kKind) {}
  COLORREF color = 0;
  bool hollow = false;
};

class Pen : public GdiObject {
 public:
  static const GdiKind kKind = GdiKind::Pen;
  Pen() : GdiObject(kKind) {}
  COLORREF color = 0;
  int width = 1;
  bool hollow = false;
};

class Font;

class DeviceContext : public GdiObject {
 public:
  static const GdiKind kKind = GdiKind::DeviceContext;
  DeviceContext();

  // The bitmap drawn into (the stock 1 x 1 bitmap while none is selected).
  Dib* target = nullptr;
  bool memory = true;
  // Where DC coordinate (0, 0) lies in the target.
  int originX = 0;
  int originY = 0;
  // Area a surface DC may touch, in DC coordinates (exclusive right/bottom):
  // the bounding box of the pieces of the screen where its window shows.
  RECT area = {};
  // Those pieces, disjoint (other windows may cover parts of the area).
  std::vector<RECT> pieces;
  bool hasClip = false;
  RECT clip = {};  // DC coordinates, exclusive right/bottom

  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  POINT position = {};  // the current position of MoveToEx / LineTo
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;

  // The rectangle drawing may touch, in DC coordinates; empty when nothing.
  RECT DrawableRect() const;
  // Calls draw(part) for each disjoint part of rect (DC coordinates) that
  // drawing may touch: one for a memory DC, one per visible piece for a
  // window's DC (holding the screen's lock).
  template <typename Draw>
  void ForEachDrawable(const RECT& rect, Draw&& draw) const;
  // The selected font (the stock system font when the selected one is gone).
  Font* SelectedFont() const;
};

// Intersection of two rectangles with exclusive right/bottom; false when empty.
bool IntersectRects(const RECT& a, const RECT& b, RECT* out);

template <typename Draw>
void DeviceContext::ForEachDrawable(const RECT& rect, Draw&& draw) const {
  RECT part;
  if (!IntersectRects(rect, DrawableRect(), &part))
    return;
  if (memory) {
    draw(part);
    return;
  }
  // A window's DC writes into the screen: under its lock, noting what it
  // writes for the display.
  ScreenDrawing screen;
  RECT piece;
  for (const RECT& each : pieces) {
    if (IntersectRects(part, each, &piece)) {
      screen.Note(RECT{piece.left + originX, piece.top + originY, piece.right + originX, piece.bottom + originY});
      draw(piece);
    }
  }
}

// The stock 1 x 1 bitmap of fresh memory DCs.
Dib* StockBitmap();

}  // namespace gdi
