// Bitmaps of a module: bitmap resources are packed DIBs and become GDI
// bitmaps. Icons are the user interface's (user/icon.cpp).

#include "gdi/PackedDib.h"
#include "resource/resource_private.h"

namespace {

HBITMAP BitmapFromResource(HINSTANCE module, LPCWSTR name) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!name || !platform::FindModuleResource(module, RT_BITMAP, name, &data, &size))
    return nullptr;
  HBITMAP bitmap = gdi::CreateBitmapFromPackedDib(data, size);
  if (!bitmap)
    SetLastError(ERROR_INVALID_DATA);
  return bitmap;
}

}  // namespace

// ------------------------------------------------------------ LoadBitmapW
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  return BitmapFromResource(module, name);
}
