// A PNG picture read in two steps: its header, so that the caller can choose
// where the pixels go, then its pixels, which libpng decodes straight into
// that memory in the layout asked for.
#pragma once

#include "hostlib/Png.h"
#include "image/PictureDecoder.h"

#include <cstddef>
#include <cstdint>

namespace image {

class PngPicture {
 public:
  enum class Layout { Rgb, Rgba, Bgr };

  PngPicture() = default;
  ~PngPicture();
  PngPicture(const PngPicture&) = delete;
  PngPicture& operator=(const PngPicture&) = delete;

  // Reads the header. Decoded, or why not (sizes over RgbImage's caps are
  // Damaged).
  DecodeResult Open(const uint8_t* data, size_t size);
  int Width() const { return static_cast<int>(m_header.width); }
  int Height() const { return static_cast<int>(m_header.height); }
  // Whether the file gives pixels an opacity (an alpha channel or a
  // transparent colour). Their colours are then read as stored only with
  // Layout::Rgba: the layouts without alpha would blend them.
  bool HasAlpha() const { return (m_header.format & PNG_FORMAT_FLAG_ALPHA) != 0; }

  // Decodes the pixels, once, into rows `stride` bytes apart from `pixels`;
  // a negative stride puts the bottom row first, at `pixels`.
  DecodeResult Read(Layout layout, uint8_t* pixels, ptrdiff_t stride);
  // Decodes the pixels into *image: 3 bytes a pixel, or 4 (the fourth its
  // alpha) when the file has alpha, so that colours stay as stored.
  DecodeResult Read(RgbImage* image);

 private:
  const platform::hostlib::PngFunctions* m_png = nullptr;
  png_image m_header = {};
};

}  // namespace image
