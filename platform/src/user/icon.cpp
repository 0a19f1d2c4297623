// Icons: images with transparency from the .ico groups of a module's
// resources (BMP images with their AND mask or alpha, or PNG images), and
// the system's own icons, drawn here. LoadIconW hands out shared icons
// (one per module, name and size, never freed); LoadImageW without
// LR_SHARED makes an icon that DestroyIcon frees.

#include "hostlib/Png.h"
#include "resource/ResourceFormat.h"
#include "resource/resource_private.h"
#include "user/ControlSupport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <unordered_map>
#include <vector>


namespace platform::user {

namespace {

using resformat::ReadU16;
using resformat::ReadU32;

// Pixels are 0xAARRGGBB with straight alpha, rows top-down.
struct IconImage {
  int width = 0;
  int height = 0;
  // Holds width * height words with no padding between rows, so pixel (x, y) is at y * width + x.
  // Code that sets the sides must size this to match.
  std::vector<uint32_t> pixels;
};

// Both decoders check it before they allocate, so a header with absurd sides costs no memory: at
// most 512 * 512 = 262144 pixels are decoded. It does not limit the size an image is scaled to.
constexpr int kLargestIconSide = 512;

// ---- The icon table ----

class IconTable {
 public:
  // Handles are plain numbers, not pointers: the first is 0x1C0000, the next 0x1C0010. The counter
  // does not go back when an icon is destroyed, so a stale handle fails the look-up instead of
  // naming a newer icon.
  HICON Add(std::shared_ptr<const IconImage> image, bool shared) {
    std::lock_guard<std::mutex> lock(m_mutex);
    HICON handle = reinterpret_cast<HICON>(m_next);
    m_next += 0x10;
    m_icons[handle] = Entry{std::move(image), shared};
    return handle;
  }
  // Returns a share of the image, so a caller can go on reading the pixels after the lock is
  // released, even if another thread destroys the icon meanwhile.
  std::shared_ptr<const IconImage> Find(HICON icon) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_icons.find(icon);
    return found == m_icons.end() ? nullptr : found->second.image;
  }
  // False for a handle that is not an icon; a shared icon stays.
  bool Destroy(HICON icon) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_icons.find(icon);
    if (found == m_icons.end())
      return false;
    // A shared icon must keep its entry, because SharedIcons goes on handing out the same handle.
    // The call still counts as a success.
    if (!found->second.shared)
      m_icons.erase(found);
    return true;
  }

 private:
  struct Entry {
    std::shared_ptr<const IconImage> image;
    bool shared;
  };
  std::mutex m_mutex;
  std::unordered_map<HICON, Entry> m_icons;
  uintptr_t m_next = 0x1C0000;
};

IconTable& Icons() {
  static IconTable* table = new IconTable;  // never destroyed
  return *table;
}

// Shared icons by module, resource name and size.
class SharedIcons {
 public:
  using Key = std::tuple<HINSTANCE, std::u16string, int, int>;
  HICON Find(const Key& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_icons.find(key);
    return found == m_icons.end() ? nullptr : found->second;
  }
  void Add(const Key& key, HICON icon) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_icons[key] = icon;
  }

 private:
  std::mutex m_mutex;
  std::map<Key, HICON> m_icons;
};

SharedIcons& Shared() {
  static SharedIcons* icons = new SharedIcons;  // never destroyed
  return *icons;
}

// A numeric id becomes '#' and one UTF-16 unit holding the id itself, not its digits. A string
// name is copied, so the key does not depend on the caller's buffer. A null name would count as an
// id here, so LoadShared rejects it first.
std::u16string KeyOf(LPCWSTR name) {
  if (IS_INTRESOURCE(name))
    return u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(name)));
  return std::u16string(name);
}

// ---- Reading .ico groups ----

constexpr size_t kGroupHeader = 6;
// The fields read from an entry are the width at byte 0, the height at 1, the bit depth at 6, the
// image's size at 8 and its offset at 12. The offset counts from the start of the group, so the
// images lie in the same block of data.
constexpr size_t kGroupEntry = 16;
constexpr size_t kInfoHeader = 40;

struct GroupEntry {
  int width;
  int height;
  int bits;
  uint32_t size;
  uint32_t offset;
};

// A bad header or a cut-off directory gives an empty list. A single entry that points outside the
// data is left out and the others stay usable.
std::vector<GroupEntry> ReadGroup(const unsigned char* data, DWORD size) {
  std::vector<GroupEntry> entries;
  if (size < kGroupHeader || ReadU16(data) != 0 || ReadU16(data + 2) != 1)
    return entries;
  size_t count = ReadU16(data + 4);
  // The count is 16 bits, so the sum is at most 6 + 65535 * 16 and cannot overflow. Two entries
  // need 38 bytes.
  if (size < kGroupHeader + count * kGroupEntry)
    return entries;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* entry = data + kGroupHeader + i * kGroupEntry;
    // A side is stored in one byte, so 0 stands for 256.
    GroupEntry read{entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256, ReadU16(entry + 6), ReadU32(entry + 8),
                    ReadU32(entry + 12)};
    // The offset is compared first so that the unsigned subtraction cannot wrap. With 1000 bytes
    // of data, an entry of 200 bytes at offset 900 is dropped, as 100 are left.
    if (read.offset <= size && read.size <= size - read.offset && read.size > 0)
      entries.push_back(read);
  }
  return entries;
}

// The entry nearest to the wanted size: the smallest one at least that big,
// else the largest; more colours win among equals.
const GroupEntry* Choose(const std::vector<GroupEntry>& entries, int wanted) {
  // Points into the caller's vector, which must outlive the result; stays null for an empty list.
  const GroupEntry* best = nullptr;
  // Compares widths alone, then bit depth; the height plays no part. For widths 16, 48 and 64, a
  // wanted 32 gives 48 and a wanted 128 gives 64. When both width and depth are equal, the earlier
  // entry stays.
  auto better = [wanted](const GroupEntry& candidate, const GroupEntry& current) {
    bool candidateFits = candidate.width >= wanted;
    bool currentFits = current.width >= wanted;
    if (candidateFits != currentFits)
      return candidateFits;
    if (candidate.width != current.width)
      return candidateFits ? candidate.width < current.width : candidate.width > current.width;
    return candidate.bits > current.bits;
  };
  for (const GroupEntry& entry : entries) {
    if (!best || better(entry, *best))
      best = &entry;
  }
  return best;
}

bool IsPng(const unsigned char* data, size_t size) {
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length is tested first because std::equal reads all eight signature bytes.
  return size >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, data);
}

// PNG images keep their alpha, through the host's libpng.
std::unique_ptr<IconImage> DecodePng(const unsigned char* data, size_t size) {
  const platform::hostlib::PngFunctions* png = platform::hostlib::Png(nullptr);
  if (!png)
    return nullptr;
  png_image header = {};
  header.version = PNG_IMAGE_VERSION;
  if (!png->png_image_begin_read_from_memory(&header, data, size))
    return nullptr;
  std::unique_ptr<IconImage> image;
  int width = static_cast<int>(header.width);
  int height = static_cast<int>(header.height);
  // The sides come from the header alone, so an oversized image is refused before its pixels are
  // decoded.
  if (width > 0 && height > 0 && width <= kLargestIconSide && height <= kLargestIconSide)
    image.reset(new (std::nothrow) IconImage);
  // Reached for refused sides and for a failed allocation. The read has begun by now, so libpng's
  // state has to be released by hand.
  if (!image) {
    png->png_image_free(&header);
    return nullptr;
  }
  // Set after the read has begun, because that call fills in the file's own format; changing it
  // here asks libpng to convert.
  header.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<size_t>(width) * height);
  // A row stride of 0 means rows packed without gaps, which is the layout IconImage uses.
  if (!png->png_image_finish_read(&header, nullptr, image->pixels.data(), 0, nullptr)) {
    png->png_image_free(&header);
    return nullptr;
  }
  return image;
}

// BMP rows are padded to whole 32-bit words. A row of 17 pixels at 1 bit takes 4 bytes, one of 33
// takes 8, and one of 10 pixels at 24 bits takes 32.
size_t RowBytes(int width, int bits) {
  return ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
}

// A BMP icon image: a BITMAPINFOHEADER of twice the height, the colour
// table, the colour rows and the 1-bit AND mask, both bottom-up.
std::unique_ptr<IconImage> DecodeBmp(const unsigned char* data, size_t size) {
  // The first word is the header's own length. Longer headers are accepted, since the colour table
  // is looked for after that length and not after 40 bytes.
  if (size < kInfoHeader || ReadU32(data) < kInfoHeader)
    return nullptr;
  int width = static_cast<int32_t>(ReadU32(data + 4));
  // The stored height counts the colour rows and the mask rows together, so a 32-pixel icon says
  // 64. A negative height, which marks a top-down bitmap, is refused below.
  int height = static_cast<int32_t>(ReadU32(data + 8)) / 2;
  int bits = ReadU16(data + 14);
  uint32_t compression = ReadU32(data + 16);
  uint32_t used = ReadU32(data + 32);
  if (width <= 0 || height <= 0 || width > kLargestIconSide || height > kLargestIconSide || compression != 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return nullptr;
  // A count of 0, or one too large for the depth, means the full table: 16 entries at 4 bits. At
  // 24 and 32 bits there is no table to skip.
  size_t colours = bits <= 8 ? (used && used <= (1u << bits) ? used : (1u << bits)) : 0;
  size_t tableAt = ReadU32(data);
  size_t pixelsAt = tableAt + colours * 4;
  size_t colourRow = RowBytes(width, bits);
  size_t maskRow = RowBytes(width, 1);
  size_t maskAt = pixelsAt + colourRow * height;
  // The loops below index without further checks and rely on this one. A 32 by 32 image at 4 bits
  // has its pixels at 40 + 64 = 104, its mask at 104 + 512 = 616, and ends at 744. The mask must
  // be present even at 32 bits.
  if (pixelsAt > size || maskAt > size || maskRow * height > size - maskAt)
    return nullptr;
  std::unique_ptr<IconImage> image(new (std::nothrow) IconImage);
  if (!image)
    return nullptr;
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<size_t>(width) * height);
  // Some 32-bit images leave the alpha byte at zero throughout. Taken literally they would be
  // invisible, so they fall back to the mask.
  bool anyAlpha = false;
  std::vector<bool> opaque(image->pixels.size());
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + pixelsAt + colourRow * (height - 1 - y);
    const unsigned char* mask = data + maskAt + maskRow * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      if (bits <= 8) {
        int perByte = 8 / bits;
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 5 is in byte 2
        // with shift 0, and x = 4 is in the same byte with shift 4.
        int index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
        // With a shortened colour table an index can point past its end; it then takes the last
        // colour. Entries are four bytes in the order blue, green, red, unused.
        const unsigned char* entry = data + tableAt + 4 * std::min<size_t>(static_cast<size_t>(index), colours - 1);
        pixel = (uint32_t(entry[2]) << 16) | (uint32_t(entry[1]) << 8) | entry[0];
      } else {
        const unsigned char* p = row + x * (bits / 8);
        pixel = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        if (bits == 32) {
          pixel |= uint32_t(p[3]) << 24;
          anyAlpha = anyAlpha || p[3] != 0;
        }
      }
      size_t at = static_cast<size_t>(y) * width + x;
      // A set mask bit means transparent, and the highest bit belongs to the leftmost pixel.
      opaque[at] = !((mask[x / 8] >> (7 - x % 8)) & 1);
      image->pixels[at] = pixel;
    }
  }
  // The choice holds for the whole image: one pixel with non-zero alpha makes the mask irrelevant
  // everywhere.
  if (!anyAlpha) {
    // No alpha channel: the AND mask decides.
    for (size_t i = 0; i < image->pixels.size(); ++i)
      image->pixels[i] = (image->pixels[i] & 0x00FFFFFFu) | (opaque[i] ? 0xFF000000u : 0);
  }
  return image;
}

// Picks the nearest source pixel without smoothing. A side of 0 or less keeps the source's length,
// and the two sides are scaled independently, so the proportions can change.
std::shared_ptr<IconImage> Scale(std::unique_ptr<IconImage> source, int width, int height) {
  if (!source)
    return nullptr;
  if ((width <= 0 || width == source->width) && (height <= 0 || height == source->height))
    return std::shared_ptr<IconImage>(std::move(source));
  std::shared_ptr<IconImage> scaled(new (std::nothrow) IconImage);
  if (!scaled)
    return nullptr;
  scaled->width = width > 0 ? width : source->width;
  scaled->height = height > 0 ? height : source->height;
  scaled->pixels.resize(static_cast<size_t>(scaled->width) * scaled->height);
  for (int y = 0; y < scaled->height; ++y) {
    // The division rounds down, so the source index stays below the source's width. From 48 to 32
    // pixels, x = 2 reads column 3 and x = 31 reads column 46.
    for (int x = 0; x < scaled->width; ++x)
      scaled->pixels[static_cast<size_t>(y) * scaled->width + x] =
          source->pixels[static_cast<size_t>(y * source->height / scaled->height) * source->width +
                         x * source->width / scaled->width];
  }
  return scaled;
}

std::shared_ptr<IconImage> LoadGroup(HINSTANCE module, LPCWSTR name, int width, int height) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!name || !platform::FindModuleResource(module, RT_GROUP_ICON, name, &data, &size))
    return nullptr;
  std::vector<GroupEntry> entries = ReadGroup(data, size);
  // Without a wanted width the system's icon width picks the entry, but Scale still receives the
  // original value, so the chosen image keeps its own size.
  const GroupEntry* chosen = Choose(entries, width > 0 ? width : GetSystemMetrics(SM_CXICON));
  std::unique_ptr<IconImage> image;
  if (chosen) {
    const unsigned char* bytes = data + chosen->offset;
    // The format is told from the image's first bytes; the directory entry does not state it.
    image = IsPng(bytes, chosen->size) ? DecodePng(bytes, chosen->size) : DecodeBmp(bytes, chosen->size);
  }
  // Covers a group with no usable entry as well as an image that could not be decoded.
  if (!image) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return Scale(std::move(image), width, height);
}

// ---- The system's icons ----

enum class SystemIcon { Application, Hand, Question, Exclamation, Asterisk };

// Writes to icon only when it returns true, so callers must not read it otherwise. They ask only
// when no module is given, so a module's own resources may use the same ids.
bool SystemIconOf(LPCWSTR name, SystemIcon* icon) {
  if (!IS_INTRESOURCE(name))
    return false;
  switch (reinterpret_cast<ULONG_PTR>(name)) {
    case 32512: *icon = SystemIcon::Application; return true;
    case 32513: *icon = SystemIcon::Hand; return true;
    case 32514: *icon = SystemIcon::Question; return true;
    case 32515: *icon = SystemIcon::Exclamation; return true;
    case 32516: *icon = SystemIcon::Asterisk; return true;
    default: return false;
  }
}

// MakeSystemIcon fills the canvas with this and passes the same value to ReadBitmapArgb, so the
// two must agree and no icon may be drawn in this colour.
constexpr COLORREF kKey = RGB(255, 0, 255);  // stands for transparent while drawing

void DrawGlyph(HDC hdc, const RECT& box, const WCHAR* glyph, COLORREF color) {
  int height = (box.bottom - box.top) * 3 / 4;
  LOGFONTW logFont = {};
  // A negative height asks for the height of the characters rather than of the line: a box of 32
  // gives -24.
  logFont.lfHeight = -height;
  logFont.lfWeight = FW_BOLD;
  logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  HFONT font = CreateFontIndirectW(&logFont);
  RECT text = box;
  DrawTextColored(hdc, glyph, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, color, font);
  DeleteObject(font);
}

void DrawTriangle(HDC hdc, int size, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  for (int row = 1; row < size; ++row) {
    // The line is 2 * half + 1 pixels wide, so it grows by two on every second row. At size 32,
    // row 1 covers column 16 alone and row 31 covers columns 1 to 31.
    int half = row / 2;
    RECT line{size / 2 - half, row, size / 2 + half + 1, row + 1};
    FillRect(hdc, &line, brush);
  }
  DeleteObject(brush);
}

void DrawSystemIcon(HDC hdc, SystemIcon icon, int size) {
  RECT box{0, 0, size, size};
  int border = Density();
  switch (icon) {
    case SystemIcon::Application:
      // The order matters: the title strip covers the top of the white body, and the frame goes
      // last so that neither fill hides it.
      FillColor(hdc, RECT{border, 3 * border, size - border, size - 3 * border}, RGB(255, 255, 255));
      FillColor(hdc, RECT{border, 3 * border, size - border, 9 * border}, RGB(0, 72, 152));
      FrameColor(hdc, RECT{border, 3 * border, size - border, size - 3 * border}, RGB(0, 0, 0), border);
      break;
    case SystemIcon::Hand:
      FillCircle(hdc, 0, 0, size, RGB(200, 0, 0));
      DrawGlyph(hdc, box, u"X", RGB(255, 255, 255));
      break;
    case SystemIcon::Question:
      FillCircle(hdc, 0, 0, size, RGB(0, 72, 152));
      DrawGlyph(hdc, box, u"?", RGB(255, 255, 255));
      break;
    case SystemIcon::Exclamation:
      DrawTriangle(hdc, size, RGB(240, 200, 0));
      // The box starts a sixth lower because the triangle is too narrow at its top for the glyph.
      // At size 32 it runs from row 5 to 32.
      DrawGlyph(hdc, RECT{0, size / 6, size, size}, u"!", RGB(0, 0, 0));
      break;
    case SystemIcon::Asterisk:
      FillCircle(hdc, 0, 0, size, RGB(0, 72, 152));
      DrawGlyph(hdc, box, u"i", RGB(255, 255, 255));
      break;
  }
}

std::shared_ptr<IconImage> MakeSystemIcon(SystemIcon icon, int size) {
  HBITMAP bitmap = CreateCanvasBitmap(size, size);
  if (!bitmap)
    return nullptr;
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, bitmap);
  FillColor(hdc, RECT{0, 0, size, size}, kKey);
  DrawSystemIcon(hdc, icon, size);
  // The bitmap is taken out of the DC before it is read and deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  gdi::ArgbImage drawn;
  const bool read = gdi::ReadBitmapArgb(bitmap, &drawn, kKey);
  DeleteObject(bitmap);
  std::shared_ptr<IconImage> image(read ? new (std::nothrow) IconImage : nullptr);
  if (image) {
    image->width = drawn.width;
    image->height = drawn.height;
    image->pixels = std::move(drawn.pixels);
  }
  return image;
}

HICON LoadShared(HINSTANCE module, LPCWSTR name, int width, int height) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The size is the one asked for, not the one the image turns out to have, so a request for 0 and
  // one for 32 are kept as separate icons.
  SharedIcons::Key key{module, KeyOf(name), width, height};
  if (HICON found = Shared().Find(key))
    return found;
  SystemIcon system;
  std::shared_ptr<IconImage> image;
  if (!module && SystemIconOf(name, &system))
    image = MakeSystemIcon(system, width > 0 ? width : GetSystemMetrics(SM_CXICON));
  else
    image = LoadGroup(module, name, width, height);
  // Failures are not remembered, so a later call tries again.
  if (!image)
    return nullptr;
  HICON icon = Icons().Add(std::move(image), true);
  Shared().Add(key, icon);
  return icon;
}

// The two colours order their bytes differently: red is the low byte of a COLORREF but bits 16 to
// 23 of a pixel. Adding 127 rounds to the nearest value: 200 over 100 at alpha 128 gives 38427 /
// 255 = 150.
uint32_t Blend(COLORREF under, uint32_t over) {
  uint32_t alpha = over >> 24;
  auto mix = [alpha](uint32_t top, uint32_t bottom) { return (top * alpha + bottom * (255 - alpha) + 127) / 255; };
  return RGB(mix((over >> 16) & 0xFF, GetRValue(under)), mix((over >> 8) & 0xFF, GetGValue(under)),
             mix(over & 0xFF, GetBValue(under)));
}

}  // namespace

bool IconSize(HICON icon, SIZE* size) {
  std::shared_ptr<const IconImage> image = Icons().Find(icon);
  if (!image)
    return false;
  *size = SIZE{image->width, image->height};
  return true;
}

bool IconPixels(HICON icon, gdi::ArgbImage* image) {
  std::shared_ptr<const IconImage> found = Icons().Find(icon);
  if (!found)
    return false;
  image->width = found->width;
  image->height = found->height;
  // Copied, so the caller may change its pixels without touching the icon.
  image->pixels = found->pixels;
  return true;
}

HICON CreateIconFromPixels(const gdi::ArgbImage& image) {
  // The count must match exactly, because drawing works out positions from the sides and does not
  // look at the vector's length.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    return nullptr;
  std::shared_ptr<IconImage> made(new (std::nothrow) IconImage);
  if (!made)
    return nullptr;
  made->width = image.width;
  made->height = image.height;
  made->pixels = image.pixels;
  // Not shared, so the caller owns the icon and frees it with DestroyIcon.
  return Icons().Add(std::move(made), false);
}

}  // namespace platform::user

using namespace platform::user;

// ------------------------------------------------------------ LoadIconW
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  // The width metric serves for both sides, so these icons are square.
  int size = GetSystemMetrics(SM_CXICON);
  return LoadShared(module, name, size, size);
}

// ------------------------------------------------------------ LoadImageW
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (type == IMAGE_BITMAP)
    return LoadBitmapW(module, name);
  if (type != IMAGE_ICON) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Fills in only a side given as 0. Without the flag, a 0 passes through and a group's image
  // keeps its own length on that side.
  if ((flags & LR_DEFAULTSIZE) && width == 0)
    width = GetSystemMetrics(SM_CXICON);
  if ((flags & LR_DEFAULTSIZE) && height == 0)
    height = GetSystemMetrics(SM_CYICON);
  if (flags & LR_SHARED)
    return LoadShared(module, name, width, height);
  SystemIcon system;
  std::shared_ptr<IconImage> image;
  if (!module && name && SystemIconOf(name, &system))
    image = MakeSystemIcon(system, width > 0 ? width : GetSystemMetrics(SM_CXICON));
  else
    image = LoadGroup(module, name, width, height);
  return image ? Icons().Add(std::move(image), false) : nullptr;
}

// ------------------------------------------------------------ DestroyIcon
BOOL DestroyIcon(HICON icon) {
  if (Icons().Destroy(icon))
    return TRUE;
  SetLastError(ERROR_INVALID_ICON_HANDLE);
  return FALSE;
}

// ------------------------------------------------------------ DrawIconEx
// Pixel by pixel through SetPixel, so the DC's clipping holds as for any
// drawing; icons are small.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  // This share keeps the pixels alive until drawing ends, whatever happens to the handle.
  std::shared_ptr<const IconImage> image = Icons().Find(icon);
  if (!image) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  if (width <= 0)
    width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : image->width;
  if (height <= 0)
    height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : image->height;
  // True when the image is asked for without its mask. Transparent pixels are then painted too, in
  // whatever colour they hold.
  bool opaque = (flags & DI_NORMAL) == DI_IMAGE;
  for (int row = 0; row < height; ++row) {
    // Nearest-pixel scaling, as in Scale: an image 32 high drawn 16 high takes row 10 for row 5.
    const uint32_t* source = image->pixels.data() + static_cast<size_t>(row * image->height / height) * image->width;
    for (int column = 0; column < width; ++column) {
      uint32_t pixel = source[column * image->width / width];
      uint32_t alpha = opaque ? 0xFF : pixel >> 24;
      if (alpha == 0)
        continue;
      COLORREF color = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
      // Reading the DC back is needed only for partly transparent pixels; solid ones skip it.
      if (alpha < 0xFF)
        color = Blend(GetPixel(hdc, x + column, y + row), pixel);
      SetPixel(hdc, x + column, y + row, color);
    }
  }
  return TRUE;
}

// ------------------------------------------------------------ DrawIcon
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  // Zero sides with DI_DEFAULTSIZE give the system's icon size, not the image's own.
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
