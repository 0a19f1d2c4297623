// JPEG pictures through libjpeg. libjpeg reports a fatal error by calling
// error_exit, which must not return: ours jumps back to the setjmp in
// ReadScanlines. That function therefore holds nothing with a destructor
// (a jump would skip it), only the plain state below.
#include "hostlib/Jpeg.h"
#include "image/PictureDecoder.h"

#include <csetjmp>
#include <cstring>

namespace image {

namespace {

// Enough for the largest picture the caps let through, progressive or not
// (libjpeg then keeps every coefficient): a damaged header cannot make it
// ask for more.
const long kMaxDecoderMemory = 512L << 20;

struct ErrorTrap {
  jpeg_error_mgr manager;  // first: libjpeg hands its callbacks this address
  jmp_buf jump;
};

[[noreturn]] void JumpOut(j_common_ptr info) {
  longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// A warning means damaged data (a truncated file decodes to grey, a bad
// Huffman code to garbage): the picture is refused like a fatal error.
void JumpOutOnWarning(j_common_ptr info, int level) {
  if (level < 0)
    JumpOut(info);
}

void Silent(j_common_ptr) {}

// Reads the header and the scanlines into image. False, with the reason in
// *failure, on any error or warning of libjpeg, a refused size or short
// memory.
bool ReadScanlines(const platform::hostlib::JpegFunctions* jpeg, const uint8_t* data, size_t size, RgbImage* image,
                   DecodeResult* failure) {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = jpeg->jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JumpOut;
  trap.manager.emit_message = JumpOutOnWarning;
  trap.manager.output_message = Silent;
  *failure = DecodeResult::Damaged;
  if (setjmp(trap.jump)) {
    jpeg->jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg->jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg->jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg->jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;  // grey and YCbCr alike; CMYK and others fail in start
  if (!RgbImage::Fits(static_cast<int>(info.image_width), static_cast<int>(info.image_height))) {
    jpeg->jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg->jpeg_start_decompress(&info);
  if (info.output_components != 3 || !image->Allocate(static_cast<int>(info.output_width),
                                                      static_cast<int>(info.output_height))) {
    if (info.output_components == 3)
      *failure = DecodeResult::NoMemory;
    jpeg->jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->Row(static_cast<int>(info.output_scanline));
    jpeg->jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg->jpeg_finish_decompress(&info);
  jpeg->jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

DecodeResult DecodeJpeg(const uint8_t* data, size_t size, RgbImage* image) {
  const platform::hostlib::JpegFunctions* jpeg = platform::hostlib::Jpeg(nullptr);
  if (!jpeg)
    return DecodeResult::NoLibrary;
  DecodeResult failure;
  return ReadScanlines(jpeg, data, size, image, &failure) ? DecodeResult::Decoded : failure;
}

}  // namespace image
