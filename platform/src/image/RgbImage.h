// A decoded picture: 8-bit red, green and blue per pixel, rows top to bottom.
// The picture readers fill it; the caller scales it into a bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image {

class RgbImage {
 public:
  // Larger pictures are refused before anything is allocated for them.
  static const int kMaxSide = 8192;

  RgbImage() = default;
  ~RgbImage();
  RgbImage(const RgbImage&) = delete;
  RgbImage& operator=(const RgbImage&) = delete;

  // Whether a picture of that size is accepted at all.
  static bool Fits(int width, int height) { return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide; }

  // Zeroed room for width x height pixels of `channels` bytes (3, or 4 for
  // a reader that gets a fourth byte it then drops). False when the size
  // does not fit or memory is short.
  [[nodiscard]] bool Allocate(int width, int height, int channels = 3);
  // Turns 4-byte pixels (R, G, B, then a byte to drop) into 3-byte ones.
  void DropFourthChannel();

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Channels() const { return m_channels; }
  size_t Stride() const { return static_cast<size_t>(m_width) * m_channels; }
  uint8_t* Pixels() { return m_pixels; }
  uint8_t* Row(int y) { return m_pixels + Stride() * y; }
  const uint8_t* Row(int y) const { return m_pixels + Stride() * y; }

 private:
  uint8_t* m_pixels = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_channels = 3;
};

}  // namespace image
