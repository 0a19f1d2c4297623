#include "gdi/Font.h"

#include "hostlib/FreeType.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gdi {

namespace {

// The faces come from the host's DejaVu fonts; VOCEL_FONT_DIR points elsewhere.
const char kDefaultFontDir[] = "/usr/share/fonts/truetype/dejavu";
const int kDefaultPixelHeight = 12;

std::mutex& LibraryMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// FreeType and its library object, made by the first font (under
// LibraryMutex); null without FreeType: fonts then draw nothing.
const platform::hostlib::FreeTypeFunctions* FreeType(FT_Library* library) {
  static FT_Library s_library = nullptr;
  static bool s_tried = false;
  const platform::hostlib::FreeTypeFunctions* freetype = platform::hostlib::FreeType(nullptr);
  if (!freetype)
    return nullptr;
  if (!s_tried) {
    s_tried = true;
    if (freetype->FT_Init_FreeType(&s_library) != 0)
      s_library = nullptr;
  }
  *library = s_library;
  return s_library ? freetype : nullptr;
}

bool FaceNameContains(const LOGFONTW& font, const char* word) {
  std::string name;
  for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
    name += static_cast<char>(font.lfFaceName[i] < 128 ? tolower(font.lfFaceName[i]) : '?');
  return name.find(word) != std::string::npos;
}

// Sans unless the font asks for a fixed pitch or a serif family (a "Sans
// Serif" face or the Swiss family is sans).
std::string FaceFile(const LOGFONTW& font) {
  const char* env = getenv("VOCEL_FONT_DIR");
  std::string path = env && *env ? env : kDefaultFontDir;
  const int family = font.lfPitchAndFamily & 0xF0;
  std::string base = "DejaVuSans";
  if ((font.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN || FaceNameContains(font, "mono") ||
      FaceNameContains(font, "courier"))
    base = "DejaVuSansMono";
  else if (family != FF_SWISS && !FaceNameContains(font, "sans") &&
           (family == FF_ROMAN || FaceNameContains(font, "serif") || FaceNameContains(font, "times")))
    base = "DejaVuSerif";
  const bool bold = font.lfWeight >= FW_SEMIBOLD;
  const bool italic = font.lfItalic != 0;
  std::string style;
  if (bold)
    style += "Bold";
  if (italic)
    style += base == "DejaVuSerif" ? "Italic" : "Oblique";
  return path + "/" + base + (style.empty() ? "" : "-" + style) + ".ttf";
}

int CeilPixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

// Faces shared at most. A shared face stays when its last font goes (the
// next skin build makes the same fonts again) until its slot is needed by
// a new face; while every slot's face is in use, further faces belong to
// their font alone.
const size_t kMaxSharedFaces = 32;

}  // namespace

// A FreeType face at one pixel size and rendering, with the glyphs rendered
// from it so far.
struct RealisedFace {
  std::string file;
  LONG height = 0;
  bool monochrome = false;
  FT_Face face = nullptr;
  int users = 0;  // the fonts drawing with a shared face (under LibraryMutex)
  int ascent = 0;
  int descent = 0;
  int averageWidth = 0;
  std::mutex mutex;  // over glyphs; taken before LibraryMutex
  std::unordered_map<uint32_t, Glyph> glyphs;
};

namespace {

// The shared faces, for the process (under LibraryMutex).
std::vector<RealisedFace*>& SharedFaces() {
  static std::vector<RealisedFace*>* faces = new std::vector<RealisedFace*>;
  return *faces;
}

// Opens the file's face at the font's height; null without FreeType or the
// face. Called under LibraryMutex.
RealisedFace* RealiseFace(const std::string& file, LONG height, bool monochrome) {
  FT_Library library = nullptr;
  const platform::hostlib::FreeTypeFunctions* freetype = FreeType(&library);
  if (!freetype)
    return nullptr;
  FT_Face face = nullptr;
  if (freetype->FT_New_Face(library, file.c_str(), 0, &face) != 0)
    return nullptr;
  // A negative height is the character (em) height; a positive one the cell
  // height, ascent plus descent.
  FT_UInt pixels = kDefaultPixelHeight;
  if (height < 0) {
    pixels = static_cast<FT_UInt>(height < -1000 ? 1000 : -height);
  } else if (height > 0) {
    const long cell = face->ascender - face->descender;
    const long em = cell > 0 ? (height > 1000 ? 1000 : height) * face->units_per_EM / cell : height;
    pixels = static_cast<FT_UInt>(em > 0 ? em : 1);
  }
  RealisedFace* realised = freetype->FT_Set_Pixel_Sizes(face, 0, pixels) == 0 ? new (std::nothrow) RealisedFace : nullptr;
  if (!realised) {
    freetype->FT_Done_Face(face);
    return nullptr;
  }
  realised->file = file;
  realised->height = height;
  realised->monochrome = monochrome;
  realised->face = face;
  realised->ascent = CeilPixels(face->size->metrics.ascender);
  realised->descent = CeilPixels(-face->size->metrics.descender);
  if (freetype->FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0)
    realised->averageWidth = CeilPixels(face->glyph->advance.x);
  return realised;
}

// Called under LibraryMutex.
void FreeFace(RealisedFace* face) {
  platform::hostlib::FreeType(nullptr)->FT_Done_Face(face->face);
  delete face;
}

// Puts a new face into the shared ones: into a free slot, or in place of a
// face no font uses any more. False when every slot's face is in use.
// Called under LibraryMutex.
bool ShareFace(RealisedFace* face) {
  std::vector<RealisedFace*>& shared = SharedFaces();
  if (shared.size() < kMaxSharedFaces) {
    shared.push_back(face);
    return true;
  }
  for (RealisedFace*& slot : shared) {
    if (slot->users == 0) {
      FreeFace(slot);
      slot = face;
      return true;
    }
  }
  return false;
}

}  // namespace

Font* Font::Create(const LOGFONTW& logFont) {
  Font* font = new (std::nothrow) Font();
  if (!font)
    return nullptr;
  font->m_logFont = logFont;
  const bool monochrome = logFont.lfQuality == NONANTIALIASED_QUALITY;
  const std::string file = FaceFile(logFont);
  std::lock_guard<std::mutex> lock(LibraryMutex());
  std::vector<RealisedFace*>& shared = SharedFaces();
  for (size_t i = 0; i < shared.size() && !font->m_face; ++i) {
    RealisedFace* face = shared[i];
    if (face->height == logFont.lfHeight && face->monochrome == monochrome && face->file == file)
      font->m_face = face;
  }
  if (!font->m_face) {
    // Without a face the font draws nothing but stays valid.
    font->m_face = RealiseFace(file, logFont.lfHeight, monochrome);
    if (font->m_face && !ShareFace(font->m_face))
      font->m_ownFace = font->m_face;
  }
  if (font->m_face && !font->m_ownFace)
    ++font->m_face->users;
  if (font->m_face) {
    font->m_ascent = font->m_face->ascent;
    font->m_descent = font->m_face->descent;
    font->m_averageWidth = font->m_face->averageWidth;
  }
  return font;
}

Font* Font::CreateSystemFont() {
  LOGFONTW logFont = {};
  logFont.lfHeight = -kDefaultPixelHeight;
  logFont.lfWeight = FW_NORMAL;
  logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  const char16_t name[] = u"System";
  memcpy(logFont.lfFaceName, name, sizeof name);
  return Create(logFont);
}

Font::~Font() {
  if (!m_face)
    return;
  std::lock_guard<std::mutex> lock(LibraryMutex());
  if (m_ownFace)
    FreeFace(m_ownFace);
  else
    --m_face->users;
}

const Glyph& Font::GlyphOf(uint32_t codePoint) {
  if (!m_face)
    return m_empty;
  std::lock_guard<std::mutex> lock(m_face->mutex);
  auto found = m_face->glyphs.find(codePoint);
  if (found != m_face->glyphs.end())
    return found->second;
  Glyph glyph;
  {
    std::lock_guard<std::mutex> libraryLock(LibraryMutex());
    FT_Face face = m_face->face;
    const FT_Int32 flags = FT_LOAD_RENDER | (m_face->monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (platform::hostlib::FreeType(nullptr)->FT_Load_Char(face, codePoint, flags) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
      glyph.left = slot->bitmap_left;
      glyph.top = slot->bitmap_top;
      glyph.width = static_cast<int>(bitmap.width);
      glyph.rows = static_cast<int>(bitmap.rows);
      glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
      for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
          uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                                  : row[x];
          glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = value;
        }
      }
    }
  }
  return m_face->glyphs.emplace(codePoint, std::move(glyph)).first->second;
}

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (!logFont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Font* font = Font::Create(*logFont);
  return font ? static_cast<HFONT>(RegisterObject(font)) : nullptr;
}
