// PNG pictures through libpng's simplified interface, which checks every
// chunk and handles every colour type, depth and interlacing.
#include "hostlib/Png.h"
#include "image/PictureDecoder.h"

#include <cstring>

namespace image {

DecodeResult DecodePng(const uint8_t* data, size_t size, RgbImage* image) {
  const platform::hostlib::PngFunctions* png = platform::hostlib::Png(nullptr);
  if (!png)
    return DecodeResult::NoLibrary;
  png_image header;
  memset(&header, 0, sizeof header);
  header.version = PNG_IMAGE_VERSION;
  if (!png->png_image_begin_read_from_memory(&header, data, size))
    return DecodeResult::Damaged;  // libpng freed its state
  DecodeResult result = DecodeResult::Damaged;
  if (RgbImage::Fits(static_cast<int>(header.width), static_cast<int>(header.height))) {
    // Colours as stored, whatever their alpha says: a transparent pixel keeps
    // the colour a skin may key on.
    header.format = PNG_FORMAT_RGBA;
    if (!image->Allocate(static_cast<int>(header.width), static_cast<int>(header.height), 4)) {
      result = DecodeResult::NoMemory;
    } else if (png->png_image_finish_read(&header, nullptr, image->Pixels(), 0, nullptr)) {
      image->DropFourthChannel();
      return DecodeResult::Decoded;
    }
  }
  png->png_image_free(&header);
  return result;
}

}  // namespace image
