// PNG pictures through libpng's simplified interface, which checks every
// chunk and handles every colour type, depth and interlacing.
#include "image/PngPicture.h"

namespace image {

PngPicture::~PngPicture() {
  if (m_png)
    m_png->png_image_free(&m_header);
}

DecodeResult PngPicture::Open(const uint8_t* data, size_t size) {
  m_png = platform::hostlib::Png(nullptr);
  if (!m_png)
    return DecodeResult::NoLibrary;
  m_header.version = PNG_IMAGE_VERSION;
  if (!m_png->png_image_begin_read_from_memory(&m_header, data, size))
    return DecodeResult::Damaged;  // libpng freed its state
  return RgbImage::Fits(Width(), Height()) ? DecodeResult::Decoded : DecodeResult::Damaged;
}

DecodeResult PngPicture::Read(Layout layout, uint8_t* pixels, ptrdiff_t stride) {
  switch (layout) {
    case Layout::Rgb:
      m_header.format = PNG_FORMAT_RGB;
      break;
    case Layout::Rgba:
      m_header.format = PNG_FORMAT_RGBA;
      break;
    case Layout::Bgr:
      m_header.format = PNG_FORMAT_BGR;
      break;
  }
  // libpng frees its state when it is done, whether it succeeds or not.
  const bool done =
      m_png->png_image_finish_read(&m_header, nullptr, pixels, static_cast<png_int_32>(stride), nullptr) != 0;
  return done ? DecodeResult::Decoded : DecodeResult::Damaged;
}

DecodeResult PngPicture::Read(RgbImage* image) {
  const bool alpha = HasAlpha();
  if (!image->Allocate(Width(), Height(), alpha ? 4 : 3))
    return DecodeResult::NoMemory;
  return Read(alpha ? Layout::Rgba : Layout::Rgb, image->Pixels(), static_cast<ptrdiff_t>(image->Stride()));
}

DecodeResult DecodePng(const uint8_t* data, size_t size, RgbImage* image) {
  PngPicture png;
  DecodeResult result = png.Open(data, size);
  if (result == DecodeResult::Decoded)
    result = png.Read(image);
  // Colours as stored, whatever their alpha says: a transparent pixel keeps
  // the colour a skin may key on.
  if (result == DecodeResult::Decoded)
    image->DropFourthChannel();
  return result;
}

}  // namespace image
