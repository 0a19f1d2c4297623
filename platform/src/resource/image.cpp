// Bitmaps and icons of a module. The data is found and checked here; the
// GDI objects come with the drawing code, so until then these fail with
// ERROR_CALL_NOT_IMPLEMENTED once the resource is known to exist.

#include "resource/resource_private.h"

namespace {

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
  ImageResourceExists(module, name, RT_BITMAP);
  return nullptr;
}

// ------------------------------------------------------------ LoadIconW
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  ImageResourceExists(module, name, RT_GROUP_ICON);
  return nullptr;
}

// ------------------------------------------------------------ LoadImageW
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (type == IMAGE_BITMAP)
    ImageResourceExists(module, name, RT_BITMAP);
  else if (type == IMAGE_ICON)
    ImageResourceExists(module, name, RT_GROUP_ICON);
  else
    SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
