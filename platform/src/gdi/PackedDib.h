// Bitmaps from packed DIB data (a BITMAPINFOHEADER, its colour table or
// masks, then the pixel rows), as bitmap resources and .bmp files hold it
// after their file header. For the layer's resource loader.
#pragma once

#include <windows.h>

#include <cstddef>

namespace gdi {

// A new bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel (1 and 4 become 8
// with the same palette), or null for damaged or unsupported data. Never
// reads outside [data, data + size).
HBITMAP CreateBitmapFromPackedDib(const void* data, size_t size);

}  // namespace gdi
