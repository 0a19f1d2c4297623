/*
 * Checks the header and sizes of a packed DIB, then copies its rows into a new Dib and registers
 * that as a bitmap handle. Rows of 8 bits or more are copied whole; 1 and 4 bit rows are unpacked
 * to one palette index per byte.
 */
#include "gdi/PackedDib.h"

#include "gdi/Dib.h"

#include <cstring>

namespace gdi {

namespace {

struct PackedLayout {
  BITMAPINFOHEADER header;
  size_t tableBytes;  // colour table or masks after the header
  size_t rowBytes;
  int height;
};

bool ReadLayout(const unsigned char* data, size_t size, PackedLayout* layout) {
  if (size < sizeof(BITMAPINFOHEADER))
    return false;
  memcpy(&layout->header, data, sizeof layout->header);
  const BITMAPINFOHEADER& h = layout->header;
  // These limits also keep the later arithmetic small: at most 65536 bytes per row times 16384
  // rows is 2^30.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biWidth <= 0 || h.biWidth > 16384 ||
      h.biHeight == 0 || h.biHeight < -16384 || h.biHeight > 16384)
    return false;
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return false;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER))
    layout->tableBytes = 3 * sizeof(DWORD);
  else if (bpp <= 8)
    layout->tableBytes = (h.biClrUsed && h.biClrUsed <= (1u << bpp) ? h.biClrUsed : (1u << bpp)) * sizeof(RGBQUAD);
  else
    layout->tableBytes = 0;
  // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
  // so 32 bytes.
  layout->rowBytes = ((static_cast<size_t>(h.biWidth) * bpp + 31) / 32) * 4;
  layout->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const size_t needed = h.biSize + layout->tableBytes + layout->rowBytes * layout->height;
  return needed <= size;
}

}  // namespace

HBITMAP CreateBitmapFromPackedDib(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  PackedLayout layout;
  if (!bytes || !ReadLayout(bytes, size, &layout))
    return nullptr;
  const BITMAPINFOHEADER& h = layout.header;
  const bool expand = h.biBitCount < 8;
  // The section's info: the header (as 40 bytes), then masks or 256 colours.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
  } info = {};
  info.header = h;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  if (expand) {
    info.header.biBitCount = 8;
    info.header.biClrUsed = 0;
  }
  // At most 256 entries, which is what the table holds; ReadLayout replaces a larger biClrUsed by
  // the full count for the depth. Entries not copied stay zero.
  memcpy(info.table, bytes + h.biSize, layout.tableBytes);
  Dib* dib = Dib::Create(reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
  if (!dib)
    return nullptr;
  const unsigned char* rows = bytes + h.biSize + layout.tableBytes;
  for (int stored = 0; stored < layout.height; ++stored) {
    const unsigned char* source = rows + layout.rowBytes * stored;
    // Storage order is kept: row `stored` of the data is row `stored` in memory.
    unsigned char* target = dib->Bits() + static_cast<size_t>(dib->Stride()) * stored;
    if (!expand) {
      memcpy(target, source, layout.rowBytes);
      continue;
    }
    const int bpp = h.biBitCount;
    for (int x = 0; x < h.biWidth; ++x) {
      const int bit = x * bpp;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12: byte 1, shift
      // 0, the low half.
      target[x] = static_cast<unsigned char>((source[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1));
    }
  }
  return static_cast<HBITMAP>(RegisterObject(dib));
}

}  // namespace gdi
