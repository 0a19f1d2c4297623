// libFuzzer target: picture bytes of any format through the decoders. A
// decoded picture is read whole, so that a size the decoder got wrong shows
// as an overrun.
#include "image/PictureDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image::RgbImage picture;
  if (image::DecodePictureBytes(data, size, &picture) != image::DecodeResult::Decoded)
    return 0;
  volatile unsigned sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* row = picture.Row(y);
    sum += row[0] + row[picture.Stride() - 1];
  }
  return 0;
}
