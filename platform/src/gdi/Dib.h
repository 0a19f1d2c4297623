// A device-independent bitmap: the one kind of bitmap of the layer. Its
// pixel format is dispatched once, at creation, through a table of row
// operations (PixelOps); drawing code reads and writes rows of COLORREF
// values through it and never switches on the format itself.
#pragma once

#include "gdi/GdiObject.h"

#include <cstdint>

namespace gdi {

class Dib;

// Whether a new DIB's pixels start black, or are left for a caller that
// writes every row anyway (the bytes that pad rows are still cleared).
enum class DibPixels { Zeroed, WrittenWhole };

struct PixelOps {
  int bitsPerPixel;
  // Colours are COLORREF values (0x00BBGGRR); x and count are within the row.
  void (*readRow)(const Dib& dib, int x, int y, int count, COLORREF* out);
  void (*writeRow)(Dib& dib, int x, int y, int count, const COLORREF* in);
  void (*fillRow)(Dib& dib, int x, int y, int count, COLORREF color);
  // Row y, all of it, from decoded picture bytes: pixel i is the red, green
  // and blue bytes at source + offsets[i] (the picture loader's one pass).
  void (*writeRgbRow)(Dib& dib, int y, int count, const uint8_t* source, const uint32_t* offsets);
  // The colour as this format stores it (what a write then read gives).
  COLORREF (*quantize)(const Dib& dib, COLORREF color);
};

class Dib : public GdiObject {
 public:
  static const GdiKind kKind = GdiKind::Bitmap;

  // Validates the header and allocates zeroed pixels; null (with the last
  // error set) for formats the layer does not draw, absurd sizes or
  // exhausted memory.
  static Dib* Create(const BITMAPINFO* info, UINT usage, DibPixels pixels = DibPixels::Zeroed);
  // A bottom-up DIB of a common format: 8 (grey palette), 16 (5-6-5), 24 or 32.
  static Dib* CreateSimple(int width, int height, int bitsPerPixel, DibPixels pixels = DibPixels::Zeroed);
  ~Dib() override;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int BitsPerPixel() const { return m_ops->bitsPerPixel; }
  int Stride() const { return m_stride; }
  bool TopDown() const { return m_topDown; }
  uint8_t* Bits() const { return m_bits; }
  const PixelOps& Ops() const { return *m_ops; }
  const BITMAPINFOHEADER& Header() const { return m_header; }
  const DWORD* Masks() const { return m_masks; }

  // Row y counted from the top of the picture, whatever the storage order.
  uint8_t* Row(int y) const { return m_bits + static_cast<size_t>(m_topDown ? y : m_height - 1 - y) * m_stride; }

  const RGBQUAD* Palette() const { return m_palette; }
  // The palette entry nearest to a colour (8-bit format).
  BYTE NearestIndex(COLORREF color) const;
  // Same pixel layout: rows can be copied bytewise between the two.
  bool SameFormat(const Dib& other) const;

  // The DC this bitmap is selected into, or null.
  GdiObject* selectedInto = nullptr;

 private:
  Dib() : GdiObject(kKind) {}

  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  bool m_topDown = false;
  uint8_t* m_bits = nullptr;
  const PixelOps* m_ops = nullptr;
  BITMAPINFOHEADER m_header = {};
  DWORD m_masks[3] = {};
  RGBQUAD m_palette[256] = {};
  bool m_greyPalette = false;
};

}  // namespace gdi
