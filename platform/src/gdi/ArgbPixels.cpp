// Reading bitmaps as ARGB and blending ARGB into device contexts, row by row
// through the target's pixel format.

#include "gdi/ArgbPixels.h"

#include "gdi/DeviceContext.h"

#include <algorithm>

namespace gdi {

namespace {

// Reads bitmaps into straight-alpha images and blends such images into device contexts. DrawArgb
// crops the source to the image, then for each drawable part reads a target row, changes it in
// memory and writes it back. Tinting and blending both go through Mix, which weighs two channel
// values by an alpha of 0 to 255 and rounds to nearest: 255 over 0 at alpha 128 gives 32767 / 255
// = 128.
uint32_t Mix(uint32_t over, uint32_t under, uint32_t alpha) {
  return (over * alpha + under * (255 - alpha) + 127) / 255;
}

COLORREF Blend(COLORREF under, uint32_t pixel, uint32_t alpha) {
  return RGB(Mix((pixel >> 16) & 0xFF, GetRValue(under), alpha), Mix((pixel >> 8) & 0xFF, GetGValue(under), alpha),
             Mix(pixel & 0xFF, GetBValue(under), alpha));
}

// Keeps the pixel's own alpha, so a tint changes colour but not coverage; an amount of 255
// replaces the colour entirely.
uint32_t Tint(uint32_t pixel, COLORREF tint, int amount) {
  const uint32_t a = static_cast<uint32_t>(amount);
  return (pixel & 0xFF000000u) | (Mix(GetRValue(tint), (pixel >> 16) & 0xFF, a) << 16) |
         (Mix(GetGValue(tint), (pixel >> 8) & 0xFF, a) << 8) | Mix(GetBValue(tint), pixel & 0xFF, a);
}

}  // namespace

bool ReadBitmapArgb(HBITMAP bitmap, ArgbImage* image, COLORREF transparent) {
  const Dib* dib = Lookup<Dib>(bitmap);
  if (!dib)
    return false;
  const bool keyed = transparent != CLR_INVALID;
  // The key goes through the bitmap's own format first, because the colours it is compared with
  // have been through it too.
  const COLORREF key = keyed ? dib->Ops().quantize(*dib, transparent) : 0;
  image->width = dib->Width();
  image->height = dib->Height();
  image->pixels.resize(static_cast<size_t>(image->width) * image->height);
  std::vector<COLORREF> row(static_cast<size_t>(image->width));
  for (int y = 0; y < image->height; ++y) {
    dib->Ops().readRow(*dib, 0, y, image->width, row.data());
    uint32_t* out = image->pixels.data() + static_cast<size_t>(y) * image->width;
    for (int x = 0; x < image->width; ++x) {
      const COLORREF color = row[static_cast<size_t>(x)];
      // Key-coloured pixels become 0, so their alpha of 0 makes DrawArgb skip them unless the
      // drawing is opaque.
      out[x] = keyed && color == key ? 0 : ArgbOf(color);
    }
  }
  return true;
}

bool DrawArgb(HDC hdc, int x, int y, const ArgbImage& image, const RECT& source, const ArgbDrawing& drawing) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc || !dc->target)
    return false;
  RECT from;
  const RECT whole{0, 0, image.width, image.height};
  // A source rectangle wholly outside the image leaves nothing to draw, which counts as success.
  if (!IntersectRects(source, whole, &from))
    return true;
  const RECT to{x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
  Dib& target = *dc->target;
  std::vector<COLORREF> row;
  dc->ForEachDrawable(to, [&](const RECT& part) {
    const int count = part.right - part.left;
    row.resize(static_cast<size_t>(count));
    for (int py = part.top; py < part.bottom; ++py) {
      const int targetX = part.left + dc->originX;
      const int targetY = py + dc->originY;
      // The row is read first because blending needs the colours underneath, and skipped pixels
      // are written back as they were.
      target.Ops().readRow(target, targetX, targetY, count, row.data());
      // Maps DC coordinates back to the image: with x = 10 and from.left = 4, a part starting at
      // column 12 reads from image column 6.
      const uint32_t* pixels = image.pixels.data() + static_cast<size_t>(py - y + from.top) * image.width +
                               (part.left - x + from.left);
      for (int i = 0; i < count; ++i) {
        uint32_t pixel = pixels[i];
        const uint32_t alpha = drawing.opaque ? 0xFF : pixel >> 24;
        if (alpha == 0)
          continue;
        if (drawing.tintAmount > 0 && drawing.tint != CLR_INVALID)
          pixel = Tint(pixel, drawing.tint, drawing.tintAmount);
        row[static_cast<size_t>(i)] = alpha == 0xFF ? ColorOfArgb(pixel) : Blend(row[static_cast<size_t>(i)], pixel, alpha);
      }
      target.Ops().writeRow(target, targetX, targetY, count, row.data());
    }
  });
  return true;
}

}  // namespace gdi
