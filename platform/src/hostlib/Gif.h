// giflib, for GIF pictures (the first frame), read record by record.
#pragma once

#include "hostlib/HostLibrary.h"

#include <gif_lib.h>

static_assert(GIFLIB_MAJOR == 5, "the table names libgif.so.7");

#define VOCEL_GIF_FUNCTIONS(X)   \
  X(DGifOpen)                    \
  X(DGifCloseFile)               \
  X(DGifGetRecordType)           \
  X(DGifGetImageDesc)            \
  X(DGifGetLine)                 \
  X(DGifGetExtension)            \
  X(DGifGetExtensionNext)        \
  X(DGifExtensionToGCB)

namespace platform {
namespace hostlib {

VOCEL_HOSTLIB_TABLE(GifFunctions, "libgif.so.7", VOCEL_GIF_FUNCTIONS);
const GifFunctions* Gif(std::string* failure);

}  // namespace hostlib
}  // namespace platform
