/*
 * Creates device-independent bitmaps and converts their rows between storage formats and COLORREF.
 * Dib::Create checks the header, has ChooseOps pick one table of row functions, then allocates the
 * pixels and fills in the palette; later calls go through that table, so the format is decided
 * once per bitmap. Row functions reach memory through Dib::Row, which hides whether rows are
 * stored top-down or bottom-up. They check no bounds, so callers must clip x, y and count first.
 * The 8-bit functions also depend on the bitmap's own palette, through NearestIndex.
 */
#include "gdi/Dib.h"

#include <cstdlib>
#include <cstring>

namespace gdi {

namespace {

// Pictures larger than this are refused rather than allocated.
const int kMaxSide = 16384;
// Checked apart from the sides: 16384 x 16384 at 8 bits is exactly this limit and passes, while
// the same size at 32 bits needs four times as much and is refused.
const size_t kMaxBytes = 256u << 20;

inline COLORREF MakeColor(int r, int g, int b) { return RGB(r, g, b); }

// 5-6-5 -----------------------------------------------------------------

inline uint16_t To565(COLORREF c) {
  // Drops the low bits without rounding: RGB(200, 100, 50) gives 25, 25 and 6, packed as 0xCB26.
  return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}
inline COLORREF From565(uint16_t v) {
  const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  // Repeats the top bits in the low ones so that full intensity survives: 31 becomes 248 | 7 =
  // 255, not 248. Red 200 is stored as 25 and reads back as 206; writing 206 gives 25 again, so
  // repeated copies do not drift.
  return MakeColor((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}
void Read565(const Dib& dib, int x, int y, int count, COLORREF* out) {
  const uint16_t* p = reinterpret_cast<const uint16_t*>(dib.Row(y)) + x;
  for (int i = 0; i < count; ++i)
    out[i] = From565(p[i]);
}
void Write565(Dib& dib, int x, int y, int count, const COLORREF* in) {
  uint16_t* p = reinterpret_cast<uint16_t*>(dib.Row(y)) + x;
  for (int i = 0; i < count; ++i)
    p[i] = To565(in[i]);
}
void Fill565(Dib& dib, int x, int y, int count, COLORREF color) {
  uint16_t* p = reinterpret_cast<uint16_t*>(dib.Row(y)) + x;
  const uint16_t v = To565(color);
  for (int i = 0; i < count; ++i)
    p[i] = v;
}
// The offsets count bytes, not pixels, and need not be evenly spaced, so a caller can skip or
// repeat source pixels. Writing starts at the row's left edge.
void WriteRgb565(Dib& dib, int y, int count, const uint8_t* source, const uint32_t* offsets) {
  uint16_t* p = reinterpret_cast<uint16_t*>(dib.Row(y));
  for (int i = 0; i < count; ++i) {
    const uint8_t* s = source + offsets[i];
    p[i] = To565(MakeColor(s[0], s[1], s[2]));
  }
}
COLORREF Quantize565(const Dib&, COLORREF c) { return From565(To565(c)); }

// 5-5-5 -----------------------------------------------------------------

inline uint16_t To555(COLORREF c) {
  // Green keeps five bits here, not six, so red starts at bit 10 and the top bit stays clear.
  return static_cast<uint16_t>(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
}
inline COLORREF From555(uint16_t v) {
  const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
  return MakeColor((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
}
void Read555(const Dib& dib, int x, int y, int count, COLORREF* out) {
  const uint16_t* p = reinterpret_cast<const uint16_t*>(dib.Row(y)) + x;
  for (int i = 0; i < count; ++i)
    out[i] = From555(p[i]);
}
void Write555(Dib& dib, int x, int y, int count, const COLORREF* in) {
  uint16_t* p = reinterpret_cast<uint16_t*>(dib.Row(y)) + x;
  for (int i = 0; i < count; ++i)
    p[i] = To555(in[i]);
}
void Fill555(Dib& dib, int x, int y, int count, COLORREF color) {
  uint16_t* p = reinterpret_cast<uint16_t*>(dib.Row(y)) + x;
  const uint16_t v = To555(color);
  for (int i = 0; i < count; ++i)
    p[i] = v;
}
void WriteRgb555(Dib& dib, int y, int count, const uint8_t* source, const uint32_t* offsets) {
  uint16_t* p = reinterpret_cast<uint16_t*>(dib.Row(y));
  for (int i = 0; i < count; ++i) {
    const uint8_t* s = source + offsets[i];
    p[i] = To555(MakeColor(s[0], s[1], s[2]));
  }
}
COLORREF Quantize555(const Dib&, COLORREF c) { return From555(To555(c)); }

// 24 and 32 bits: blue, green, red (and an unused byte) ---------------------

template <int kBytes>
void ReadBgr(const Dib& dib, int x, int y, int count, COLORREF* out) {
  const uint8_t* p = dib.Row(y) + static_cast<size_t>(x) * kBytes;
  for (int i = 0; i < count; ++i, p += kBytes)
    out[i] = MakeColor(p[2], p[1], p[0]);
}
template <int kBytes>
void WriteBgr(Dib& dib, int x, int y, int count, const COLORREF* in) {
  // The fourth byte of a 32-bit pixel is skipped, so it keeps whatever value it had.
  uint8_t* p = dib.Row(y) + static_cast<size_t>(x) * kBytes;
  for (int i = 0; i < count; ++i, p += kBytes) {
    p[0] = GetBValue(in[i]);
    p[1] = GetGValue(in[i]);
    p[2] = GetRValue(in[i]);
  }
}
template <int kBytes>
void FillBgr(Dib& dib, int x, int y, int count, COLORREF color) {
  uint8_t* p = dib.Row(y) + static_cast<size_t>(x) * kBytes;
  for (int i = 0; i < count; ++i, p += kBytes) {
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
  }
}
template <int kBytes>
void WriteRgbBgr(Dib& dib, int y, int count, const uint8_t* source, const uint32_t* offsets) {
  uint8_t* p = dib.Row(y);
  for (int i = 0; i < count; ++i, p += kBytes) {
    const uint8_t* s = source + offsets[i];
    p[0] = s[2];
    p[1] = s[1];
    p[2] = s[0];
  }
}
// Eight bits per channel are stored without loss; only the COLORREF's top byte, which has no place
// in the pixel, is cleared.
COLORREF QuantizeExact(const Dib&, COLORREF c) { return c & 0xFFFFFF; }

// 8 bits with a palette ------------------------------------------------------

inline COLORREF PaletteColor(const Dib& dib, BYTE index) {
  const RGBQUAD& q = dib.Palette()[index];
  return MakeColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}
void Read8(const Dib& dib, int x, int y, int count, COLORREF* out) {
  const uint8_t* p = dib.Row(y) + x;
  for (int i = 0; i < count; ++i)
    out[i] = PaletteColor(dib, p[i]);
}
void Write8(Dib& dib, int x, int y, int count, const COLORREF* in) {
  uint8_t* p = dib.Row(y) + x;
  for (int i = 0; i < count; ++i)
    p[i] = dib.NearestIndex(in[i]);
}
void WriteRgb8(Dib& dib, int y, int count, const uint8_t* source, const uint32_t* offsets) {
  uint8_t* p = dib.Row(y);
  for (int i = 0; i < count; ++i) {
    const uint8_t* s = source + offsets[i];
    p[i] = dib.NearestIndex(MakeColor(s[0], s[1], s[2]));
  }
}
// Looks the colour up once for the whole run, whereas Write8 searches for each pixel.
void Fill8(Dib& dib, int x, int y, int count, COLORREF color) { memset(dib.Row(y) + x, dib.NearestIndex(color), count); }
COLORREF Quantize8(const Dib& dib, COLORREF c) { return PaletteColor(dib, dib.NearestIndex(c)); }

// The entries follow the field order of PixelOps. The address of a table also identifies the
// format: Create and SameFormat compare pointers, so each format must keep a single table.
const PixelOps kOps8 = {8, Read8, Write8, Fill8, WriteRgb8, Quantize8};
const PixelOps kOps565 = {16, Read565, Write565, Fill565, WriteRgb565, Quantize565};
const PixelOps kOps555 = {16, Read555, Write555, Fill555, WriteRgb555, Quantize555};
const PixelOps kOps24 = {24, ReadBgr<3>, WriteBgr<3>, FillBgr<3>, WriteRgbBgr<3>, QuantizeExact};
const PixelOps kOps32 = {32, ReadBgr<4>, WriteBgr<4>, FillBgr<4>, WriteRgbBgr<4>, QuantizeExact};

const PixelOps* ChooseOps(const BITMAPINFOHEADER& h, const DWORD* masks) {
  switch (h.biBitCount) {
    case 8:
      return h.biCompression == BI_RGB ? &kOps8 : nullptr;
    case 16:
      // Plain 16-bit bitmaps are 5-5-5 by definition; 5-6-5 has to be asked for by its masks. With
      // any other compression Create leaves the masks zero, which matches neither layout and ends
      // in null.
      if (h.biCompression == BI_RGB)
        return &kOps555;
      if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        return &kOps565;
      if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
        return &kOps555;
      return nullptr;
    case 24:
      return h.biCompression == BI_RGB ? &kOps24 : nullptr;
    case 32:
      if (h.biCompression == BI_RGB)
        return &kOps32;
      if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)
        return &kOps32;
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

Dib* Dib::Create(const BITMAPINFO* info, UINT usage, DibPixels pixels) {
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  DWORD masks[3] = {};
  if (h.biCompression == BI_BITFIELDS)
    memcpy(masks, reinterpret_cast<const uint8_t*>(info) + h.biSize, sizeof masks);
  const PixelOps* ops = ChooseOps(h, masks);
  // Widened before negating, because the lowest 32-bit height has no positive counterpart in its
  // own type.
  const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  if (!ops || h.biPlanes != 1 || h.biWidth <= 0 || h.biWidth > kMaxSide || height <= 0 || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
  // = 4 words, so 16 bytes.
  const int stride = static_cast<int>(((static_cast<long long>(h.biWidth) * ops->bitsPerPixel + 31) / 32) * 4);
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  if (bytes > kMaxBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Dib* dib = new (std::nothrow) Dib();
  uint8_t* bits = static_cast<uint8_t*>(pixels == DibPixels::Zeroed ? calloc(bytes, 1) : malloc(bytes));
  // Either allocation may have failed alone, so both are released. The Dib does not own the bits
  // yet, so its destructor does not free them a second time.
  if (!dib || !bits) {
    delete dib;
    free(bits);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Bytes of a row that hold pixels; for 5 pixels at 24 bits that is 15 of 16, leaving one padding
  // byte to clear.
  const size_t used = (static_cast<size_t>(h.biWidth) * ops->bitsPerPixel + 7) / 8;
  if (pixels == DibPixels::WrittenWhole && used < static_cast<size_t>(stride)) {
    for (long long y = 0; y < height; ++y)
      memset(bits + y * stride + used, 0, stride - used);
  }
  dib->m_width = h.biWidth;
  dib->m_height = static_cast<int>(height);
  dib->m_stride = stride;
  dib->m_topDown = h.biHeight < 0;
  dib->m_bits = bits;
  dib->m_ops = ops;
  dib->m_header = h;
  dib->m_header.biSize = sizeof(BITMAPINFOHEADER);
  dib->m_header.biSizeImage = static_cast<DWORD>(bytes);
  memcpy(dib->m_masks, masks, sizeof masks);
  // A 5-5-5 bitmap made without masks gets them here, so Masks() describes every 16-bit bitmap.
  if (ops == &kOps565) {
    dib->m_masks[0] = 0xF800, dib->m_masks[1] = 0x07E0, dib->m_masks[2] = 0x001F;
  } else if (ops == &kOps555) {
    dib->m_masks[0] = 0x7C00, dib->m_masks[1] = 0x03E0, dib->m_masks[2] = 0x001F;
  }
  if (ops->bitsPerPixel == 8) {
    // A palette given by index into a logical palette has no meaning here:
    // such sections get the grey ramp.
    const DWORD used = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
    // The ramp goes in first so that entries beyond biClrUsed are defined: with 16 colours given,
    // entries 16 to 255 stay grey.
    for (int i = 0; i < 256; ++i)
      dib->m_palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    if (usage == DIB_RGB_COLORS)
      memcpy(dib->m_palette, info->bmiColors, used * sizeof(RGBQUAD));
    // Checks the final entries, so a supplied palette that happens to be the grey ramp also gets
    // the quick path in NearestIndex.
    dib->m_greyPalette = true;
    for (int i = 0; i < 256 && dib->m_greyPalette; ++i) {
      const RGBQUAD& q = dib->m_palette[i];
      dib->m_greyPalette = q.rgbRed == i && q.rgbGreen == i && q.rgbBlue == i;
    }
  }
  return dib;
}

Dib* Dib::CreateSimple(int width, int height, int bitsPerPixel, DibPixels pixels) {
  // Masks and colours share the space right after the header, where Create looks for either.
  struct {
    BITMAPINFOHEADER header;
    union {
      DWORD masks[3];
      RGBQUAD colors[256];
    };
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.header.biCompression = BI_RGB;
  if (bitsPerPixel == 16) {
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
  } else if (bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i)
      info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  return Create(reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, pixels);
}

Dib::~Dib() { free(m_bits); }

BYTE Dib::NearestIndex(COLORREF color) const {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // On a grey ramp the nearest entry is the rounded mean, so no search is needed: a sum of 2 gives
  // 1, a sum of 1 gives 0, and white gives 766 / 3 = 255.
  if (m_greyPalette)
    return static_cast<BYTE>((r + g + b + 1) / 3);
  int best = 0;
  // Above any possible distance, as the largest is 3 * 255 * 255 = 195075. The strict comparison
  // below lets the lowest index win among equal entries.
  int bestDistance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const int dr = r - m_palette[i].rgbRed, dg = g - m_palette[i].rgbGreen, db = b - m_palette[i].rgbBlue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<BYTE>(best);
}

// Equal depth is not enough, since 5-6-5 and 5-5-5 both use 16 bits. For 8 bits the palettes must
// match too, or copied indices would change colour. Size and row order are not compared.
bool Dib::SameFormat(const Dib& other) const {
  if (m_ops != other.m_ops)
    return false;
  return m_ops != &kOps8 || memcmp(m_palette, other.m_palette, sizeof m_palette) == 0;
}

}  // namespace gdi
