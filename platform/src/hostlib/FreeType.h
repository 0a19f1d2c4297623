// FreeType, for rendering the fonts' glyphs.
#pragma once

#include "hostlib/HostLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// Declares the table of FreeType calls that Load resolves at the first use of FreeType(); the
// headers' major version is checked here because the soname is fixed in the table.
static_assert(FREETYPE_MAJOR == 2, "the table names libfreetype.so.6");

#define VOCEL_FREETYPE_FUNCTIONS(X)  \
  X(FT_Init_FreeType)                \
  X(FT_New_Face)                     \
  X(FT_Set_Pixel_Sizes)              \
  X(FT_Load_Char)                    \
  X(FT_Done_Face)

namespace platform {
namespace hostlib {

// A new call needs its name in the list above, which yields both the pointer and the looked-up
// name.
VOCEL_HOSTLIB_TABLE(FreeTypeFunctions, "libfreetype.so.6", VOCEL_FREETYPE_FUNCTIONS);
const FreeTypeFunctions* FreeType(std::string* failure);

}  // namespace hostlib
}  // namespace platform
