// Small helpers of the GDI tests: DIBs of a format with their DC, pixel
// access by bitmap row, and hashes of pixel memory.
#pragma once

#include <vocel/gdidebug.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace gditest {

enum class Format { Rgb565, Grey8, Rgb24 };

// The constructor builds a DIB section and keeps it selected in its own memory DC, so GDI calls on
// dc and direct access through bits reach the same pixels. Copying is deleted because two owners
// would free the same handles.
struct Surface {
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  Surface(Format format, int w, int h, bool topDown = false) : width(w), height(h) {
    struct {
      BITMAPINFOHEADER header;
      union {
        DWORD masks[3];
        RGBQUAD colors[256];
      };
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    // A negative height makes row 0 the first in memory. Row, P8 and P16 count from the last row,
    // so they address the picture correctly just for the bottom-up form.
    info.header.biHeight = topDown ? -h : h;
    info.header.biPlanes = 1;
    int bpp = 24;
    if (format == Format::Rgb565) {
      bpp = 16;
      // Plain BI_RGB at 16 bits means 5-5-5, so the masks are needed to get 5-6-5.
      info.header.biCompression = BI_BITFIELDS;
      info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
    } else if (format == Format::Grey8) {
      bpp = 8;
      for (int i = 0; i < 256; ++i)
        info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    info.header.biBitCount = static_cast<WORD>(bpp);
    void* pixels = nullptr;
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits = static_cast<uint8_t*>(pixels);
    // Rows are padded to 32 bits: width 3 at 24 bits gives (72 + 31) / 32 = 3 DWORDs, or 12 bytes.
    stride = ((w * bpp + 31) / 32) * 4;
    dc = CreateCompatibleDC(nullptr);
    previous = SelectObject(dc, bitmap);
  }
  ~Surface() {
    // A bitmap cannot be deleted while selected in a DC, so the old one goes back first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Row y from the top of the picture in a bottom-up DIB.
  uint8_t* Row(int y) const { return bits + static_cast<size_t>(height - 1 - y) * stride; }
  uint16_t& P16(int x, int y) const { return reinterpret_cast<uint16_t*>(Row(y))[x]; }
  uint8_t& P8(int x, int y) const { return Row(y)[x]; }
  void Fill(uint8_t value) const { memset(bits, value, static_cast<size_t>(stride) * height); }

  // Row padding is hashed along with the pixels.
  uint64_t Hash() const {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (size_t i = 0; i < static_cast<size_t>(stride) * height; ++i)
      hash = (hash ^ bits[i]) * 1099511628211ull;
    return hash;
  }
};

// A pixel of the screen surface as it stores it (5-6-5).
inline uint16_t ScreenPixel(int x, int y) {
  // A bottom-up section is assumed here: y = 0 reads the last row in memory.
  DIBSECTION section = {};
  GetObjectW(gdidebug::ScreenBitmap(), sizeof section, &section);
  const uint8_t* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
  return reinterpret_cast<const uint16_t*>(bits + static_cast<size_t>(section.dsBm.bmHeight - 1 - y) *
                                                      section.dsBm.bmWidthBytes)[x];
}

}  // namespace gditest
