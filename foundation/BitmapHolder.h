// Owner of one bitmap loaded from a file or a resource, optionally enlarged
// by a whole factor into an allocator DIB for high-resolution screens.
#pragma once

#include <windows.h>

#include "foundation/Allocator.h"

class BitmapHolder {
 public:
  BitmapHolder() = default;
  ~BitmapHolder() { Free(); }
  BitmapHolder(const BitmapHolder&) = delete;
  BitmapHolder& operator=(const BitmapHolder&) = delete;

  // The bitmap of an image file, enlarged when factor is above 1; null when
  // the file does not exist (the current bitmap then stays) or cannot be
  // decoded (the current bitmap is gone). The holder owns the result.
  HBITMAP LoadFile(const WCHAR* path, int factor);
  // The same for a bitmap resource of module.
  HBITMAP LoadResource(UINT id, HINSTANCE module, int factor);
  // Enlarges the current bitmap into a 24-bit DIB of factor times its size;
  // when that cannot be done the bitmap stays as it is. Answers the bitmap.
  HBITMAP ScaleUp(int factor);
  void Free();
  // Shows the bitmap in a static control; the holder keeps owning it.
  void SetToStatic(HWND control);

  HBITMAP Bitmap() const { return m_bitmap; }

 private:
  HBITMAP Loaded(HBITMAP bitmap, int factor);

  HBITMAP m_bitmap = nullptr;
  DibInfo m_dib = {nullptr, nullptr, nullptr};
};
