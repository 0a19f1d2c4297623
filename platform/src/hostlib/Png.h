// libpng, for PNG pictures (read and, for the debugging aids, written)
// through its simplified interface.
#pragma once

#include "hostlib/HostLibrary.h"

#include <png.h>

static_assert(PNG_LIBPNG_VER_SONUM == 16, "the table names libpng16");

#define VOCEL_PNG_FUNCTIONS(X)          \
  X(png_image_begin_read_from_memory)  \
  X(png_image_finish_read)             \
  X(png_image_write_to_stdio)          \
  X(png_image_free)

namespace platform {
namespace hostlib {

VOCEL_HOSTLIB_TABLE(PngFunctions, "libpng16.so.16", VOCEL_PNG_FUNCTIONS);
const PngFunctions* Png(std::string* failure);

}  // namespace hostlib
}  // namespace platform
