/*
 * Chooses a picture's reader from its leading bytes alone and returns that reader's result
 * unchanged; null data or an unknown signature gives Damaged and leaves *image as it was.
 */
#include "image/PictureDecoder.h"

#include <cstring>

namespace image {

namespace {

// The length is tested first, so memcmp never reads beyond short data.
bool StartsWith(const uint8_t* data, size_t size, const char* signature, size_t length) {
  return size >= length && memcmp(data, signature, length) == 0;
}

}  // namespace

bool IsPng(const uint8_t* data, size_t size) { return StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8); }

DecodeResult DecodePictureBytes(const uint8_t* data, size_t size, RgbImage* image) {
  if (!data)
    return DecodeResult::Damaged;
  if (StartsWith(data, size, "BM", 2))
    return DecodeBmp(data, size, image);
  if (IsPng(data, size))
    return DecodePng(data, size, image);
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3))
    return DecodeJpeg(data, size, image);
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
    return DecodeGif(data, size, image);
  return DecodeResult::Damaged;
}

}  // namespace image
