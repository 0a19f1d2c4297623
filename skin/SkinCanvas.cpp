#include "skin/SkinCanvas.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <sys/platform/x86.h>
#endif

namespace {

const RECT kUnsetRect = {-1, -1, -1, -1};

int RowBytes(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

// Row y (from the top) of a prepared bitmap or view.
BYTE* RowOf(const CanvasBitmap& bitmap, int y) { return bitmap.topLeft + y * bitmap.rowStep; }

uint16_t* Row16(const CanvasBitmap& bitmap, int y) { return reinterpret_cast<uint16_t*>(RowOf(bitmap, y)); }
const BYTE* Row8(const CanvasBitmap& bitmap, int y) { return RowOf(bitmap, y); }

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

// blend(s, d, k) = (s * (255 - k) + d * k + 255) >> 8, channel by channel.
inline int BlendChannel(int s, int d, int k) { return (s * (255 - k) + d * k + 255) >> 8; }

inline uint16_t Blend565(uint16_t s, uint16_t d, int k) {
  const int r = BlendChannel((s >> 11) & 31, (d >> 11) & 31, k);
  const int g = BlendChannel((s >> 5) & 63, (d >> 5) & 63, k);
  const int b = BlendChannel(s & 31, d & 31, k);
  return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

// Blend565 with its exact ends taken without arithmetic.
inline uint16_t BlendPixel(uint16_t s, uint16_t d, int k) {
  if (k == 0)
    return s;
  if (k == 255)
    return d;
  return Blend565(s, d, k);
}

void DestroyLayer(void* element) { FreeCanvasBitmap(&static_cast<CanvasLayer*>(element)->maskBits); }

void DestroyImage(void* element) {
  CanvasImage* image = static_cast<CanvasImage*>(element);
  FreeCanvasBitmap(&image->color);
  FreeCanvasBitmap(&image->alphaBits);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsUnset(const RECT& rect) { return rect.left < 1 && rect.top < 1 && rect.right < 1 && rect.bottom < 1; }

// The picture's pixels when the canvas can read them straight: a 24-bit
// DIB section, or one already 5-6-5.
struct PictureRows {
  const BYTE* topRow;
  ptrdiff_t rowStep;
  int width;
  int height;
  int bitsPerPixel;
};

bool ReadablePicture(HBITMAP picture, PictureRows* rows) {
  DIBSECTION section = {};
  if (GetObjectW(picture, sizeof section, &section) != sizeof section || !section.dsBm.bmBits)
    return false;
  const BITMAPINFOHEADER& header = section.dsBmih;
  const bool is24 = header.biBitCount == 24 && header.biCompression == BI_RGB;
  const bool is565 = header.biBitCount == 16 && header.biCompression == BI_BITFIELDS &&
                     section.dsBitfields[0] == 0xF800 && section.dsBitfields[1] == 0x07E0 &&
                     section.dsBitfields[2] == 0x001F;
  if (!is24 && !is565)
    return false;
  const ptrdiff_t stride = section.dsBm.bmWidthBytes;
  BYTE* bits = static_cast<BYTE*>(section.dsBm.bmBits);
  const bool bottomUp = header.biHeight > 0;
  *rows = PictureRows{bottomUp ? bits + (section.dsBm.bmHeight - 1) * stride : bits, bottomUp ? -stride : stride,
                      section.dsBm.bmWidth, section.dsBm.bmHeight, header.biBitCount};
  return true;
}

// The same conversions as a copy through a DC: 5-6-5 keeps the high bits of
// each channel, grey is the mean of the three. Written for the compiler to
// vectorise, with a form for processors with 256-bit integer vectors: the
// pictures of a skin pass through here once, about a million pixels. The
// form is chosen at the first conversion, from what the loader found out
// about the processor: a resolver run while the program is relocated would
// cost every start of the program, one that only hands its command line
// over too.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SKIN_AVX2_FORM 1
#define SKIN_VECTORISE_BEGIN _Pragma("GCC push_options") _Pragma("GCC optimize(\"tree-vectorize\")")
#define SKIN_VECTORISE_END _Pragma("GCC pop_options")
#else
#define SKIN_AVX2_FORM 0
#define SKIN_VECTORISE_BEGIN
#define SKIN_VECTORISE_END
#endif
SKIN_VECTORISE_BEGIN
[[gnu::always_inline]] inline void Convert24RowTo565(const BYTE* __restrict source, int count,
                                                     uint16_t* __restrict target) {
  for (int i = 0; i < count; ++i) {
    const BYTE* pixel = source + 3 * i;
    target[i] = static_cast<uint16_t>(((pixel[2] >> 3) << 11) | ((pixel[1] >> 2) << 5) | (pixel[0] >> 3));
  }
}

[[gnu::always_inline]] inline void Convert24RowToGrey(const BYTE* __restrict source, int count,
                                                      BYTE* __restrict target) {
  for (int i = 0; i < count; ++i) {
    const BYTE* pixel = source + 3 * i;
    target[i] = static_cast<BYTE>((pixel[0] + pixel[1] + pixel[2] + 1) / 3);
  }
}

[[gnu::always_inline]] inline void Convert24RowTo(const BYTE* __restrict source, int count, int bitsPerPixel,
                                                  BYTE* __restrict target) {
  if (bitsPerPixel == 16)
    Convert24RowTo565(source, count, reinterpret_cast<uint16_t*>(target));
  else
    Convert24RowToGrey(source, count, target);
}

void Convert24RowPlain(const BYTE* __restrict source, int count, int bitsPerPixel, BYTE* __restrict target) {
  Convert24RowTo(source, count, bitsPerPixel, target);
}

#if SKIN_AVX2_FORM
__attribute__((target("avx2"))) void Convert24RowAvx2(const BYTE* __restrict source, int count, int bitsPerPixel,
                                                      BYTE* __restrict target) {
  Convert24RowTo(source, count, bitsPerPixel, target);
}
#endif
SKIN_VECTORISE_END

void Convert24Row(const BYTE* source, int count, int bitsPerPixel, BYTE* target) {
#if SKIN_AVX2_FORM
  static const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
  if (avx2) {
    Convert24RowAvx2(source, count, bitsPerPixel, target);
    return;
  }
#endif
  Convert24RowPlain(source, count, bitsPerPixel, target);
}

// Fills a prepared bitmap straight from the picture's pixels; false when
// they are in a format it does not read or the rectangle leaves the picture.
bool FillFromPixels(HBITMAP picture, const RECT& rect, int bitsPerPixel, const CanvasBitmap& out) {
  PictureRows rows = {};
  if (!ReadablePicture(picture, &rows) || (rows.bitsPerPixel == 16 && bitsPerPixel != 16))
    return false;
  if (rect.left < 0 || rect.top < 0 || rect.left + out.width > rows.width || rect.top + out.height > rows.height)
    return false;
  const int sourceBytes = rows.bitsPerPixel / 8;
  for (int y = 0; y < out.height; ++y) {
    const BYTE* source = rows.topRow + (rect.top + y) * rows.rowStep + static_cast<ptrdiff_t>(rect.left) * sourceBytes;
    if (rows.bitsPerPixel == 16)
      memcpy(RowOf(out, y), source, static_cast<size_t>(out.width) * 2);
    else
      Convert24Row(source, out.width, bitsPerPixel, RowOf(out, y));
  }
  return true;
}

// The largest side of a picture the canvas takes in.
constexpr int kMaxCanvasSide = 16384;

// A whole picture the canvas reads straight, converted into memory of its
// own, bottom-up like a DIB section: no bitmap handle, and no zeroing of
// pixels that are all written. False for other pictures.
bool ConvertReadablePicture(HBITMAP picture, int bitsPerPixel, CanvasBitmap* out) {
  PictureRows rows = {};
  if (!picture || !ReadablePicture(picture, &rows) || rows.width > kMaxCanvasSide || rows.height > kMaxCanvasSide)
    return false;
  const ptrdiff_t rowBytes = RowBytes(rows.width, bitsPerPixel);
  BYTE* bits = static_cast<BYTE*>(malloc(static_cast<size_t>(rowBytes) * rows.height));
  if (!bits)
    return false;
  *out = CanvasBitmap{nullptr, bits, rows.width, rows.height, TRUE, bits + (rows.height - 1) * rowBytes, -rowBytes,
                      FALSE};
  if (!FillFromPixels(picture, RECT{0, 0, rows.width - 1, rows.height - 1}, bitsPerPixel, *out)) {
    FreeCanvasBitmap(out);
    return false;
  }
  return true;
}

void CopyThroughDC(HBITMAP picture, const RECT& rect, const CanvasBitmap& out) {
  // The copy converts to the new bitmap's format (nearest grey for 8 bits).
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, out.bitmap);
  TransparentImage(dc, 0, 0, out.width, out.height, picture, rect.left, rect.top, out.width, out.height, CLR_INVALID);
  SelectObject(dc, previous);
  DeleteDC(dc);
}

}  // namespace

bool PrepareCanvasBitmap(HBITMAP picture, RECT* rect, int bitsPerPixel, CanvasBitmap* out) {
  if (out->prepared)
    return out->bits != nullptr;
  out->prepared = TRUE;
  if (picture && IsUnset(*rect)) {
    BITMAP info = {};
    if (!GetObjectW(picture, sizeof info, &info))
      return false;
    *rect = RECT{0, 0, info.bmWidth - 1, info.bmHeight - 1};
  }
  const long long width = static_cast<long long>(rect->right) - rect->left + 1;
  const long long height = static_cast<long long>(rect->bottom) - rect->top + 1;
  if (width <= 0 || height <= 0 || width > kMaxCanvasSide || height > kMaxCanvasSide)
    return false;
  struct {
    BITMAPINFOHEADER header;
    union {
      DWORD masks[3];
      RGBQUAD colors[256];
    };
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = static_cast<LONG>(width);
  info.header.biHeight = static_cast<LONG>(height);
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.header.biSizeImage = RowBytes(static_cast<int>(width), bitsPerPixel) * static_cast<DWORD>(height);
  if (bitsPerPixel == 16) {
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
  } else {
    info.header.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i)
      info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  void* bits = nullptr;
  out->bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!out->bitmap)
    return false;
  out->bits = static_cast<BYTE*>(bits);
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  const ptrdiff_t rowBytes = RowBytes(out->width, bitsPerPixel);
  out->topLeft = out->bits + (out->height - 1) * rowBytes;
  out->rowStep = -rowBytes;
  if (picture && !FillFromPixels(picture, *rect, bitsPerPixel, *out))
    CopyThroughDC(picture, *rect, *out);
  return true;
}

void FreeCanvasBitmap(CanvasBitmap* bitmap) {
  if (!bitmap->shared && bitmap->bitmap)
    DeleteObject(bitmap->bitmap);
  else if (!bitmap->shared)
    free(bitmap->bits);  // pixels converted into memory of their own
  memset(bitmap, 0, sizeof *bitmap);
}

SkinCanvas::SkinCanvas(SkinContext* context)
    : SkinComponent(context),
      m_dc(nullptr),
      m_previousBitmap(nullptr),
      m_canvas(),
      m_width(0),
      m_height(0),
      m_layers(&DestroyLayer),
      m_images(&DestroyImage),
      m_lastImageId(0),
      m_converted(&DestroyConverted) {}

SkinCanvas::~SkinCanvas() {
  if (m_dc) {
    SelectObject(m_dc, m_previousBitmap);
    DeleteDC(m_dc);
  }
  FreeCanvasBitmap(&m_canvas);
  // Images and masks may be views into the converted pictures: they go first.
  m_images.Clear();
  m_layers.Clear();
  m_converted.Clear();
}

bool SkinCanvas::Create(int width, int height) {
  if (m_dc)
    return false;  // sized once
  m_dc = CreateCompatibleDC(nullptr);
  if (!m_dc)
    return false;
  RECT whole = {0, 0, width - 1, height - 1};
  if (!PrepareCanvasBitmap(nullptr, &whole, 16, &m_canvas))
    return false;
  m_width = m_canvas.width;
  m_height = m_canvas.height;
  m_previousBitmap = SelectObject(m_dc, m_canvas.bitmap);
  return true;
}

void SkinCanvas::AddLayer(const CanvasLayerDesc* desc) {
  if (!desc || desc->left < 0 || desc->top < 0)
    return;
  CanvasLayer* layer = m_layers.Add(1);
  if (!layer)
    return;
  layer->desc = *desc;
  layer->maskSource = kUnsetRect;
  layer->visible = TRUE;
  if (desc->mask && !PrepareView(desc->mask, &layer->maskSource, 8, &layer->maskBits))
    FreeCanvasBitmap(&layer->maskBits);  // an unusable mask shapes nothing
}

CanvasLayer* SkinCanvas::LayerOf(CanvasLayerOwner* owner) {
  if (!owner)
    return nullptr;
  for (int i = 0; i < m_layers.count; ++i) {
    if (m_layers.items[i].desc.owner == owner)
      return &m_layers.items[i];
  }
  return nullptr;
}

void SkinCanvas::SetLayerVisible(CanvasLayerOwner* owner, bool visible) {
  if (CanvasLayer* layer = LayerOf(owner))
    layer->visible = visible ? TRUE : FALSE;
}

bool SkinCanvas::IsLayerVisible(CanvasLayerOwner* owner) {
  CanvasLayer* layer = LayerOf(owner);
  return layer && layer->visible;
}

void SkinCanvas::FindLayer(CanvasLayerOwner* owner, CanvasLayer** out) {
  if (out)
    *out = LayerOf(owner);
}

void SkinCanvas::HitTest(int x, int y, CanvasLayer** out) {
  if (!out)
    return;
  *out = nullptr;
  for (int i = m_layers.count - 1; i >= 0; --i) {
    CanvasLayer& layer = m_layers.items[i];
    const CanvasLayerDesc& d = layer.desc;
    if (!layer.visible || x < d.left || x > d.right || y < d.top || y > d.bottom)
      continue;
    if (layer.maskBits.bits) {
      const int mx = x - d.left, my = y - d.top;
      if (mx >= layer.maskBits.width || my >= layer.maskBits.height || Row8(layer.maskBits, my)[mx] == 255)
        continue;  // outside the mask, or transparent there
    }
    *out = &layer;
    return;
  }
}

CanvasImage* SkinCanvas::ImageOf(int id) {
  for (int i = 0; i < m_images.count; ++i) {
    if (m_images.items[i].desc.id == id)
      return &m_images.items[i];
  }
  return nullptr;
}

void SkinCanvas::AddImage(CanvasImageDesc* desc) {
  if (!desc)
    return;
  for (int i = 0; i < m_images.count; ++i) {
    const CanvasImageDesc& known = m_images.items[i].desc;
    if (known.image == desc->image && known.alpha == desc->alpha && SameRect(known.source, desc->source)) {
      desc->id = known.id;
      return;
    }
  }
  desc->id = ++m_lastImageId;
  CanvasImage* image = m_images.Add(1);
  if (!image)
    return;
  image->desc = *desc;
  image->alphaSource = kUnsetRect;
  RECT source = desc->source;
  PrepareView(desc->image, &source, 16, &image->color);
  if (desc->alpha)
    PrepareView(desc->alpha, &image->alphaSource, 8, &image->alphaBits);
}

void SkinCanvas::DestroyConverted(void* element) {
  FreeCanvasBitmap(&static_cast<ConvertedPicture*>(element)->pixels);
}

const CanvasBitmap* SkinCanvas::Converted(HBITMAP picture, int bitsPerPixel) {
  for (int i = 0; i < m_converted.count; ++i) {
    const ConvertedPicture& known = m_converted.items[i];
    if (known.picture == picture && known.bitsPerPixel == bitsPerPixel)
      return known.pixels.bits ? &known.pixels : nullptr;
  }
  ConvertedPicture* converted = m_converted.AddKeeping(1);
  if (!converted)
    return nullptr;
  converted->picture = picture;
  converted->bitsPerPixel = bitsPerPixel;
  RECT whole = kUnsetRect;
  if (!ConvertReadablePicture(picture, bitsPerPixel, &converted->pixels) &&
      !PrepareCanvasBitmap(picture, &whole, bitsPerPixel, &converted->pixels))
    FreeCanvasBitmap(&converted->pixels);  // not tried again: the images fall back to their own copies
  return converted->pixels.bits ? &converted->pixels : nullptr;
}

bool SkinCanvas::PrepareView(HBITMAP picture, RECT* rect, int bitsPerPixel, CanvasBitmap* out) {
  if (out->prepared)
    return out->bits != nullptr;
  const CanvasBitmap* whole = picture ? Converted(picture, bitsPerPixel) : nullptr;
  if (!whole)
    return PrepareCanvasBitmap(picture, rect, bitsPerPixel, out);
  if (IsUnset(*rect))
    *rect = RECT{0, 0, whole->width - 1, whole->height - 1};
  // A rectangle reaching beyond the picture keeps its own copy, whose pixels
  // beyond it stay black.
  if (rect->left < 0 || rect->top < 0 || rect->right >= whole->width || rect->bottom >= whole->height ||
      rect->right < rect->left || rect->bottom < rect->top)
    return PrepareCanvasBitmap(picture, rect, bitsPerPixel, out);
  *out = *whole;
  out->width = rect->right - rect->left + 1;
  out->height = rect->bottom - rect->top + 1;
  out->topLeft = whole->topLeft + rect->top * whole->rowStep + static_cast<ptrdiff_t>(rect->left) * (bitsPerPixel / 8);
  out->shared = TRUE;
  return true;
}

void SkinCanvas::GetImageSize(int id, SIZE* size) {
  if (!size)
    return;
  CanvasImage* image = ImageOf(id);
  *size = image ? SIZE{image->color.width, image->color.height} : SIZE{0, 0};
}

HDC SkinCanvas::GetDC() { return m_dc; }

void SkinCanvas::DrawImage(CanvasLayerOwner* owner, int id, const RECT* dst, const POINT* src, int fade) {
  if (!owner || !dst || !src || !m_canvas.bits)
    return;
  CanvasLayer* layer = LayerOf(owner);
  CanvasImage* image = ImageOf(id);
  if (!layer || !image || !image->color.bits)
    return;
  // Destination in the canvas, cut to the canvas. A request wholly outside
  // the canvas draws nothing.
  const long long left = static_cast<long long>(layer->desc.left) + dst->left;
  const long long top = static_cast<long long>(layer->desc.top) + dst->top;
  const long long right = static_cast<long long>(layer->desc.left) + dst->right;
  const long long bottom = static_cast<long long>(layer->desc.top) + dst->bottom;
  if (right < 0 || bottom < 0 || left >= m_width || top >= m_height || right < left || bottom < top)
    return;
  const int x0 = static_cast<int>(left < 0 ? 0 : left), y0 = static_cast<int>(top < 0 ? 0 : top);
  const int x1 = static_cast<int>(right < m_width ? right : m_width - 1);
  const int y1 = static_cast<int>(bottom < m_height ? bottom : m_height - 1);
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // Source in the prepared image; a source point beyond the image draws nothing.
  const int sx0 = Max(0, src->x), sy0 = Max(0, src->y);
  if (sx0 >= image->color.width || sy0 >= image->color.height)
    return;
  // src + size - 1 cannot overflow: src is below the image size here.
  const int sx1 = Max(Min(src->x + w - 1, image->color.width - 1), sx0);
  const int sy1 = Max(Min(src->y + h - 1, image->color.height - 1), sy0);
  int width = Min(w, sx1 - sx0 + 1);
  int height = Min(h, sy1 - sy0 + 1);
  const bool hasAlpha = image->alphaBits.bits != nullptr;
  if (hasAlpha) {
    width = Min(width, image->alphaBits.width - sx0);
    height = Min(height, image->alphaBits.height - sy0);
  }
  const bool hasMask = layer->maskBits.bits != nullptr;
  const int mx0 = Max(0, dst->left), my0 = Max(0, dst->top);
  if (hasMask) {
    width = Min(width, layer->maskBits.width - mx0);
    height = Min(height, layer->maskBits.height - my0);
  }
  if (width <= 0 || height <= 0)
    return;
  if (!hasAlpha && !hasMask) {
    CopyImage(image->color, x0, y0, width, height, *src);
    return;
  }
  BlendRect(*image, *layer, x0, y0, width, height, sx0, sy0, mx0, my0, Max(0, Min(255, fade)));
}

// A plain copy honours the clip region of the canvas DC (set by Paint), as
// a copy through the DC would. Source pixels left of or above the image
// leave the canvas as it is; they are cut here, since a view has its
// converted picture's pixels there.
void SkinCanvas::CopyImage(const CanvasBitmap& color, int x0, int y0, int width, int height, POINT src) {
  if (src.x < 0) {
    x0 -= src.x, width += src.x, src.x = 0;
  }
  if (src.y < 0) {
    y0 -= src.y, height += src.y, src.y = 0;
  }
  RECT clip = {};
  if (width <= 0 || height <= 0 || GetClipBox(m_dc, &clip) != SIMPLEREGION)
    return;
  const int left = Max(x0, Max(static_cast<int>(clip.left), 0));
  const int top = Max(y0, Max(static_cast<int>(clip.top), 0));
  const int right = Min(x0 + width, Min(static_cast<int>(clip.right), m_width));
  const int bottom = Min(y0 + height, Min(static_cast<int>(clip.bottom), m_height));
  if (right <= left)
    return;
  for (int y = top; y < bottom; ++y)
    memcpy(Row16(m_canvas, y) + left, Row16(color, src.y + y - y0) + src.x + left - x0,
           static_cast<size_t>(right - left) * sizeof(uint16_t));
}

// Blends straight into the canvas pixels; callers pass rectangles already cut
// to the area being repainted. Transparency 0 gives the source and 255 the
// canvas exactly, so those pixels skip the arithmetic (masks and alpha
// pictures are mostly one or the other).
void SkinCanvas::BlendRect(const CanvasImage& image, const CanvasLayer& layer, int x0, int y0, int width, int height,
                           int sx0, int sy0, int mx0, int my0, int fade) {
  const bool hasAlpha = image.alphaBits.bits != nullptr;
  const bool hasMask = layer.maskBits.bits != nullptr;
  for (int j = 0; j < height; ++j) {
    uint16_t* canvas = Row16(m_canvas, y0 + j) + x0;
    const uint16_t* source = Row16(image.color, sy0 + j) + sx0;
    const BYTE* alpha = hasAlpha ? Row8(image.alphaBits, sy0 + j) + sx0 : nullptr;
    const BYTE* mask = hasMask ? Row8(layer.maskBits, my0 + j) + mx0 : nullptr;
    if (hasMask && hasAlpha) {
      for (int i = 0; i < width; ++i) {
        if (mask[i] != 255)
          canvas[i] = BlendPixel(BlendPixel(source[i], canvas[i], alpha[i]), canvas[i], mask[i]);
      }
    } else if (hasMask) {
      for (int i = 0; i < width; ++i)
        canvas[i] = BlendPixel(source[i], canvas[i], mask[i]);
    } else {
      for (int i = 0; i < width; ++i)
        canvas[i] = BlendPixel(source[i], canvas[i], fade + (255 - fade) * alpha[i] / 255);
    }
  }
}

void SkinCanvas::DrawText(CanvasLayerOwner* owner, const WCHAR* text, int length, const RECT* rect, UINT format) {
  if (!owner || !text || !rect)
    return;
  CanvasLayer* layer = LayerOf(owner);
  if (!layer)
    return;
  RECT moved = {rect->left + layer->desc.left, rect->top + layer->desc.top, rect->right + layer->desc.left,
                rect->bottom + layer->desc.top};
  DrawTextW(m_dc, text, length, &moved, format);
}

void SkinCanvas::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(window, &paint);
  if (!hdc)
    return;
  const RECT& update = paint.rcPaint;  // right and bottom exclusive
  for (int i = 0; i < m_layers.count; ++i) {
    const CanvasLayer& layer = m_layers.items[i];
    CanvasLayerOwner* owner = layer.desc.owner;
    if (!layer.visible || !owner)
      continue;
    // The part of the layer to repaint, as inclusive pixel bounds.
    const RECT part = {Max(layer.desc.left, update.left), Max(layer.desc.top, update.top),
                       Min(layer.desc.right, update.right - 1), Min(layer.desc.bottom, update.bottom - 1)};
    if (part.right < part.left || part.bottom < part.top)
      continue;
    HRGN clip = CreateRectRgn(part.left, part.top, part.right + 1, part.bottom + 1);
    SelectClipRgn(m_dc, clip);
    RECT local = {part.left - layer.desc.left, part.top - layer.desc.top, part.right - layer.desc.left,
                  part.bottom - layer.desc.top};
    owner->DrawLayer(&local);
    DeleteObject(clip);
  }
  SelectClipRgn(m_dc, nullptr);
  BitBlt(hdc, update.left, update.top, update.right - update.left, update.bottom - update.top, m_dc, update.left,
         update.top, SRCCOPY);
  // What lies beyond the canvas shows black.
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT right = {Max(update.left, m_width), update.top, update.right, update.bottom};
  const RECT below = {update.left, Max(update.top, m_height), update.right, update.bottom};
  if (right.left < right.right)
    FillRect(hdc, &right, black);
  if (below.top < below.bottom)
    FillRect(hdc, &below, black);
  EndPaint(window, &paint);
}
