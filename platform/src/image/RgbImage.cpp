/*
 * Owns one pixel buffer, replaced by each accepted Allocate and freed with the object; a failed
 * allocation leaves an image of size 0 x 0.
 */
#include "image/RgbImage.h"

#include <cstdlib>

namespace image {

RgbImage::~RgbImage() {
  free(m_pixels);
}

bool RgbImage::Allocate(int width, int height, int channels) {
  if (!Fits(width, height) || (channels != 3 && channels != 4))
    return false;
  free(m_pixels);
  m_pixels = static_cast<uint8_t*>(calloc(static_cast<size_t>(width) * height, channels));
  m_width = m_pixels ? width : 0;
  m_height = m_pixels ? height : 0;
  m_channels = channels;
  return m_pixels != nullptr;
}

void RgbImage::DropFourthChannel() {
  if (m_channels != 4)
    return;
  const size_t count = static_cast<size_t>(m_width) * m_height;
  // In place: each pixel moves to a lower or equal offset.
  for (size_t i = 0; i < count; ++i) {
    // Going upwards matters: pixel 1 moves from bytes 4-6 to 3-5, before pixel 2 is written to
    // 6-8.
    m_pixels[i * 3] = m_pixels[i * 4];
    m_pixels[i * 3 + 1] = m_pixels[i * 4 + 1];
    m_pixels[i * 3 + 2] = m_pixels[i * 4 + 2];
  }
  m_channels = 3;
}

}  // namespace image
