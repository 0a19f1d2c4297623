// libjpeg (the turbo build of the version 6b interface), for JPEG pictures.
#pragma once

#include "hostlib/HostLibrary.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

static_assert(JPEG_LIB_VERSION == 62, "the table names libjpeg.so.62");

#define VOCEL_JPEG_FUNCTIONS(X)    \
  X(jpeg_std_error)                \
  X(jpeg_CreateDecompress)         \
  X(jpeg_destroy_decompress)       \
  X(jpeg_mem_src)                  \
  X(jpeg_read_header)              \
  X(jpeg_start_decompress)         \
  X(jpeg_read_scanlines)           \
  X(jpeg_finish_decompress)

namespace platform {
namespace hostlib {

VOCEL_HOSTLIB_TABLE(JpegFunctions, "libjpeg.so.62", VOCEL_JPEG_FUNCTIONS);
const JpegFunctions* Jpeg(std::string* failure);

}  // namespace hostlib
}  // namespace platform
