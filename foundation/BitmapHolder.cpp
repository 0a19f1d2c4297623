/*
 * Loads a bitmap, optionally replaces it with an enlarged copy, and releases whichever kind is
 * held. Both loaders drop the old bitmap and pass the new handle through Loaded, which goes on to
 * ScaleUp for a factor other than 1. m_bitmap is the handle callers see; m_dib.info is set only
 * when that handle came from the allocator, and Free picks the way of release by it.
 */
#include "foundation/BitmapHolder.h"

#include <aygshell.h>

namespace {

// The static control's message that sets its picture.
constexpr UINT kStaticSetImage = 0x0172;

}  // namespace

HBITMAP BitmapHolder::LoadFile(const WCHAR* path, int factor) {
  if (path == nullptr || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
  Free();
  return Loaded(SHLoadDIBitmap(path), factor);
}

HBITMAP BitmapHolder::LoadResource(UINT id, HINSTANCE module, int factor) {
  Free();
  return Loaded(LoadBitmapW(module, MAKEINTRESOURCEW(id)), factor);
}

HBITMAP BitmapHolder::Loaded(HBITMAP bitmap, int factor) {
  m_bitmap = bitmap;
  if (bitmap == nullptr || factor == 1) return bitmap;
  return ScaleUp(factor);
}

HBITMAP BitmapHolder::ScaleUp(int factor) {
  if (m_bitmap == nullptr || factor < 1 || TheAllocator == nullptr) return m_bitmap;
  BITMAP size;
  if (GetObjectW(m_bitmap, sizeof(size), &size) == 0 || size.bmWidth <= 0 || size.bmHeight == 0) return m_bitmap;
  const LONG height = size.bmHeight < 0 ? -size.bmHeight : size.bmHeight;
  // Dividing the limit instead of multiplying the size avoids overflow. With factor 4 a side may
  // be 8191 pixels at most, since 8192 * 4 would pass 32767.
  if (size.bmWidth > 0x7FFF / factor || height > 0x7FFF / factor) return m_bitmap;

  DibInfo dib;
  if (!TheAllocator->CreateDib(&dib, size.bmWidth * factor, height * factor, 24, nullptr, 0)) return m_bitmap;
  if (dib.bitmap == kNoDibBitmap) {  // pixels without a bitmap cannot be drawn into
    TheAllocator->DestroyDib(&dib);
    return m_bitmap;
  }
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  BOOL copied = FALSE;
  if (source != nullptr && target != nullptr) {
    HGDIOBJ oldSource = SelectObject(source, m_bitmap);
    HGDIOBJ oldTarget = SelectObject(target, dib.bitmap);
    copied = StretchBlt(target, 0, 0, size.bmWidth * factor, height * factor, source, 0, 0, size.bmWidth, height,
                        SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a device context, so both come out
    // before either can be destroyed below.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
  }
  if (source != nullptr) DeleteDC(source);
  if (target != nullptr) DeleteDC(target);
  if (!copied) {
    TheAllocator->DestroyDib(&dib);
    return m_bitmap;
  }
  DeleteObject(m_bitmap);
  m_dib = dib;
  m_bitmap = dib.bitmap;
  return m_bitmap;
}

void BitmapHolder::Free() {
  if (m_dib.info != nullptr && TheAllocator != nullptr)
    TheAllocator->DestroyDib(&m_dib);
  else if (m_bitmap != nullptr)
    DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_dib = {nullptr, nullptr, nullptr};
}

void BitmapHolder::SetToStatic(HWND control) {
  if (control == nullptr || m_bitmap == nullptr) return;
  SendMessageW(control, kStaticSetImage, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmap));
}
