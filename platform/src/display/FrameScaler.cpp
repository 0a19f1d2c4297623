/*
 * Repeats every pixel of a 5-6-5 rectangle scale times in both directions and repacks it for the
 * window. Put cuts the scaled rectangle to the window, then divides back to find the screen rows
 * and columns still in view. Each screen row is converted once into m_row, which is copied to all
 * window rows it covers. Because m_row is reused between calls, one scaler must not run Put on two
 * threads at once.
 */
#include "display/FrameScaler.h"

#include <algorithm>
#include <cstring>

namespace platform::display {

namespace {

// The top bits of a channel are repeated below it so that full intensity stays full: red 31 gives
// 248 | 7 = 255, not 248.
uint32_t Convert(uint16_t pixel, const PixelLayout& layout) {
  const uint32_t red5 = pixel >> 11;
  const uint32_t green6 = (pixel >> 5) & 0x3F;
  const uint32_t blue5 = pixel & 0x1F;
  const uint32_t red = (red5 << 3) | (red5 >> 2);
  const uint32_t green = (green6 << 2) | (green6 >> 4);
  const uint32_t blue = (blue5 << 3) | (blue5 >> 2);
  return (red >> layout.redLoss) << layout.redShift | (green >> layout.greenLoss) << layout.greenShift |
         (blue >> layout.blueLoss) << layout.blueShift | layout.alphaMask;
}

// Goes through memcpy because a pixel's address need not be aligned for its integer type.
void Store(uint8_t* at, uint32_t value, int bytes) {
  switch (bytes) {
    case 4: {
      std::memcpy(at, &value, 4);
      break;
    }
    case 2: {
      const uint16_t half = static_cast<uint16_t>(value);
      std::memcpy(at, &half, 2);
      break;
    }
    default:
      for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
      break;
  }
}

}  // namespace

RECT FrameScaler::Put(const uint16_t* screen, int screenWidth, const RECT& part, const ScaledPlacement& placement,
                      const PixelLayout& layout, uint8_t* window, int pitch) {
  const int scale = placement.scale;
  // The window pixels of the part, cut to the window.
  const int left = std::max(placement.x + part.left * scale, 0);
  const int top = std::max(placement.y + part.top * scale, 0);
  const int right = std::min(placement.x + part.right * scale, placement.width);
  const int bottom = std::min(placement.y + part.bottom * scale, placement.height);
  if (left >= right || top >= bottom)
    return RECT{0, 0, 0, 0};
  const int bytes = layout.bytesPerPixel;
  m_row.resize(static_cast<size_t>(right - left) * bytes);
  // Integer steps: a screen column and the window pixels left of its copy.
  const int firstColumn = (left - placement.x) / scale;
  // right is exclusive, so the last pixel written is right - 1; dividing right itself could add a
  // column wholly outside the cut.
  const int lastColumn = (right - 1 - placement.x) / scale;
  const int firstRow = (top - placement.y) / scale;
  const int lastRow = (bottom - 1 - placement.y) / scale;
  for (int row = firstRow; row <= lastRow; ++row) {
    const uint16_t* source = screen + static_cast<size_t>(row) * screenWidth;
    uint8_t* out = m_row.data();
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const uint32_t value = Convert(source[column], layout);
      // Edge columns may be cut: with placement.x = -3 and scale 2, column 1 covers window pixels
      // -1 and 0, and left = 0 keeps just pixel 0.
      const int from = std::max(placement.x + column * scale, left);
      const int to = std::min(placement.x + (column + 1) * scale, right);
      for (int x = from; x < to; ++x, out += bytes)
        Store(out, value, bytes);
    }
    const int rowTop = std::max(placement.y + row * scale, top);
    const int rowBottom = std::min(placement.y + (row + 1) * scale, bottom);
    for (int y = rowTop; y < rowBottom; ++y)
      std::memcpy(window + static_cast<size_t>(y) * pitch + static_cast<size_t>(left) * bytes, m_row.data(),
                  m_row.size());
  }
  return RECT{left, top, right, bottom};
}

}  // namespace platform::display
