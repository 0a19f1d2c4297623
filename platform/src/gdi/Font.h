// A font: a LOGFONTW realised with FreeType from the DejaVu faces, with a
// cache of rendered glyphs (8-bit coverage, grey anti-aliasing). Fonts of the
// same face, height and rendering share one realised face and its glyphs,
// kept after its last font while there is room: opening and hinting a face
// costs far more than drawing with it, and skins make their fonts anew at
// every build. A face no font uses gives its room to a new one.
#pragma once

#include "gdi/GdiObject.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gdi {

struct Glyph {
  int advance = 0;  // pixels to the next glyph's origin
  int left = 0;     // bitmap offset from the origin
  int top = 0;      // bitmap top above the baseline
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> coverage;  // width x rows, 0 = none, 255 = full
};

struct RealisedFace;

class Font : public GdiObject {
 public:
  static const GdiKind kKind = GdiKind::Font;

  static Font* Create(const LOGFONTW& logFont);
  static Font* CreateSystemFont();
  ~Font() override;

  const LOGFONTW& LogFont() const { return m_logFont; }
  int Ascent() const { return m_ascent; }
  int Descent() const { return m_descent; }
  int Height() const { return m_ascent + m_descent; }
  int AverageWidth() const { return m_averageWidth; }

  // The glyph of a code point (an empty one when the face lacks it or no
  // face could be loaded). Valid while the font lives.
  const Glyph& GlyphOf(uint32_t codePoint);
  // Whether both fonts draw from one realised face (and its glyphs).
  bool SharesFaceWith(const Font& other) const { return m_face && m_face == other.m_face; }

 private:
  Font() : GdiObject(kKind) {}

  LOGFONTW m_logFont = {};
  RealisedFace* m_face = nullptr;  // shared, or m_ownFace, or null
  RealisedFace* m_ownFace = nullptr;
  int m_ascent = 0;
  int m_descent = 0;
  int m_averageWidth = 0;
  Glyph m_empty;
};

}  // namespace gdi
