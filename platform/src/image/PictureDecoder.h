// Picture files (BMP, PNG, JPEG, GIF) to RGB pixels. BMP is read here; the
// other formats go to the host's libraries made for them, opened on first
// use. Nothing here touches files or bitmaps, so the same code serves the
// shell's image calls and the fuzz target.
#pragma once

#include "image/RgbImage.h"

#include <cstddef>
#include <cstdint>

namespace image {

enum class DecodeResult {
  Decoded,
  Damaged,    // unknown format, corrupt, truncated or larger than the caps
  NoMemory,
  NoLibrary,  // the host library of the format cannot be loaded
};

// Decodes the first picture of data (a GIF's first frame) into *image.
DecodeResult DecodePictureBytes(const uint8_t* data, size_t size, RgbImage* image);

// Whether data starts with the PNG signature.
bool IsPng(const uint8_t* data, size_t size);

// The readers of each format; data starts with the format's signature.
DecodeResult DecodeBmp(const uint8_t* data, size_t size, RgbImage* image);
DecodeResult DecodePng(const uint8_t* data, size_t size, RgbImage* image);
DecodeResult DecodeJpeg(const uint8_t* data, size_t size, RgbImage* image);
DecodeResult DecodeGif(const uint8_t* data, size_t size, RgbImage* image);

}  // namespace image
