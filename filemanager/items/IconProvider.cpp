// The icon provider.

#include "filemanager/items/IconProvider.h"

#include <shellapi.h>

namespace {

// The provider lives for the process; this gives it a public destructor,
// so its bitmap goes at exit.
class ProcessIconProvider final : public IconProvider {};

constexpr WCHAR kAnyPath[] = u"\\NonExist";

}  // namespace

IconProvider* IconProvider::Instance() {
  static ProcessIconProvider provider;
  return &provider;
}

IconProvider::~IconProvider() {
  DeleteBitmap();
}

int IconProvider::Reserved() {
  return 0;
}

HIMAGELIST IconProvider::GetSystemImageList(BOOL small, DWORD* word) {
  if (word)
    *word = 0;
  SHFILEINFO info = {};
  UINT flags = SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | (small ? SHGFI_SMALLICON : 0);
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfo(kAnyPath, FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags));
}

int IconProvider::Release() {
  if (m_uses == 0)
    DeleteBitmap();
  else
    --m_uses;
  return 0;
}

void IconProvider::HoldBitmap(HBITMAP bitmap) {
  DeleteBitmap();
  m_bitmap = bitmap;
}

void IconProvider::DeleteBitmap() {
  if (m_bitmap)
    DeleteObject(m_bitmap);
  m_bitmap = nullptr;
}
