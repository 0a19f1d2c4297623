// Puts parts of the device's 5-6-5 screen into a host window's pixels,
// scaled up by a whole factor with crisp (repeated) pixels and converted to
// the window's pixel layout on the way. Plain memory in, plain memory out:
// the presenter hands it the window surface SDL gives it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform::display {

// A packed pixel of 2, 3 or 4 bytes (little-endian): each channel's 8-bit
// value shifted right by its loss and left by its shift; alphaMask set.
struct PixelLayout {
  int bytesPerPixel = 4;
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
  int redLoss = 0;
  int greenLoss = 0;
  int blueLoss = 0;
  uint32_t alphaMask = 0;
};

// Where the screen lies in the window: its pixel (0, 0) at (x, y), each
// screen pixel scale x scale window pixels; the window is width x height.
struct ScaledPlacement {
  int scale = 1;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class FrameScaler {
 public:
  // Writes the part (screen coordinates, exclusive right and bottom) of the
  // screen (screenWidth pixels a row) into the window's pixels (pitch bytes
  // a row); what falls outside the window is left out. Returns the window
  // rectangle written (empty when none).
  RECT Put(const uint16_t* screen, int screenWidth, const RECT& part, const ScaledPlacement& placement,
           const PixelLayout& layout, uint8_t* window, int pitch);

 private:
  std::vector<uint8_t> m_row;  // one converted, widened row
};

}  // namespace platform::display
