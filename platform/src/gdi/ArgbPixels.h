// Pixels with straight alpha (0xAARRGGBB, rows top-down) read from bitmaps
// and blended into device contexts: what image lists and icons draw with.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace gdi {

struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

inline uint32_t ArgbOf(COLORREF color, uint32_t alpha = 0xFF) {
  return (alpha << 24) | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

inline COLORREF ColorOfArgb(uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The bitmap's pixels, opaque but for those of the transparent colour
// (compared as the bitmap stores it; CLR_INVALID: none); false for a handle
// that is not a bitmap.
bool ReadBitmapArgb(HBITMAP bitmap, ArgbImage* image, COLORREF transparent = CLR_INVALID);

// How DrawArgb mixes the image in.
struct ArgbDrawing {
  bool opaque = false;           // alpha ignored
  COLORREF tint = CLR_INVALID;   // mixed into the drawn pixels
  int tintAmount = 0;            // 0 .. 255
};

// Draws the source rectangle of the image with its top-left at (x, y),
// blending by alpha, within the DC's clipping.
bool DrawArgb(HDC hdc, int x, int y, const ArgbImage& image, const RECT& source, const ArgbDrawing& drawing);

}  // namespace gdi
