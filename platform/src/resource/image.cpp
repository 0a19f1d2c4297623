// Bitmaps and icons of a module. Bitmap resources are packed DIBs and become
// GDI bitmaps; icons fail with ERROR_CALL_NOT_IMPLEMENTED once the resource
// is known to exist, until the platform draws icons.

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

bool ImageResourceExists(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!name || !platform::FindModuleResource(module, type, name, &data, &size))
    return false;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return true;
}

}  // namespace

// ------------------------------------------------------------ LoadBitmapW
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  return BitmapFromResource(module, name);
}

// ------------------------------------------------------------ LoadIconW
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  ImageResourceExists(module, name, RT_GROUP_ICON);
  return nullptr;
}

// ------------------------------------------------------------ LoadImageW
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (type == IMAGE_BITMAP)
    return BitmapFromResource(module, name);
  if (type == IMAGE_ICON)
    ImageResourceExists(module, name, RT_GROUP_ICON);
  else
    SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
