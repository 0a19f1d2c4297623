// Image lists and their handle table.

#include "commctrl/ImageList.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace platform::commctrl {

namespace {

// Keeps lists of equally sized ARGB images and gives them out under handles. Callers look a handle
// up in a process-wide table and get a shared pointer, so a list in use outlives its removal from
// the table. The table has one mutex for its entries, and each list has its own for images,
// overlays and background. Images are prepared before a list's mutex is taken where possible.
constexpr int kMaxSide = 4096;
constexpr int kHalfBlend = 128;
constexpr int kQuarterBlend = 64;

bool IsValidIndex(int index, size_t count) {
  return index >= 0 && static_cast<size_t>(index) < count;
}

// The caller must make sure that left plus width lies within the strip. Rows the strip lacks stay
// zero, which is transparent.
gdi::ArgbImage Crop(const gdi::ArgbImage& strip, int left, int width, int height) {
  gdi::ArgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, 0);
  const int rows = std::min(height, strip.height);
  for (int y = 0; y < rows; ++y) {
    const uint32_t* from = strip.pixels.data() + static_cast<size_t>(y) * strip.width + left;
    std::copy(from, from + width, image.pixels.data() + static_cast<size_t>(y) * width);
  }
  return image;
}

// Without ILC_MASK every pixel is opaque.
void MakeOpaque(gdi::ArgbImage* image) {
  for (uint32_t& pixel : image->pixels)
    pixel |= 0xFF000000u;
}

// Handles are plain numbers, not addresses, and must not be dereferenced. They count upwards and
// removed ones are not handed out again, so a stale handle does not reach a newer list. Shared
// entries can be neither replaced nor removed.
class Table {
 public:
  HIMAGELIST Add(std::shared_ptr<ImageList> list, bool shared) {
    std::lock_guard<std::mutex> lock(m_mutex);
    HIMAGELIST handle = reinterpret_cast<HIMAGELIST>(m_next);
    m_next += 0x10;
    m_lists[handle] = Entry{std::move(list), shared};
    return handle;
  }
  std::shared_ptr<ImageList> Find(HIMAGELIST handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_lists.find(handle);
    // The shared pointer is copied under the lock, so the list stays alive for the caller even if
    // another thread removes the entry next.
    return found == m_lists.end() ? nullptr : found->second.list;
  }
  bool Replace(HIMAGELIST handle, std::shared_ptr<ImageList> list) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_lists.find(handle);
    if (found == m_lists.end() || found->second.shared)
      return false;
    // The handle stays valid and leads to the new list, while threads that already found the old
    // one finish with that.
    found->second.list = std::move(list);
    return true;
  }
  bool Remove(HIMAGELIST handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_lists.find(handle);
    if (found == m_lists.end() || found->second.shared)
      return false;
    m_lists.erase(found);
    return true;
  }

 private:
  struct Entry {
    std::shared_ptr<ImageList> list;
    bool shared;
  };
  std::mutex m_mutex;
  std::unordered_map<HIMAGELIST, Entry> m_lists;
  uintptr_t m_next = 0x2A0000;
};

// Leaving the table alive lets code that runs during process exit still look handles up.
Table& Lists() {
  static Table* table = new Table;  // never destroyed
  return *table;
}

}  // namespace

// Takes the nearest source pixel, rounding down, without blending: from 32 columns to 16 it picks
// 0, 2, 4 and so on. An empty source gives a fully transparent image.
gdi::ArgbImage ScaleImage(const gdi::ArgbImage& picture, int width, int height) {
  if (picture.width == width && picture.height == height)
    return picture;
  gdi::ArgbImage scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.assign(static_cast<size_t>(width) * height, 0);
  if (picture.width <= 0 || picture.height <= 0)
    return scaled;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = picture.pixels.data() + static_cast<size_t>(y * picture.height / height) * picture.width;
    for (int x = 0; x < width; ++x)
      scaled.pixels[static_cast<size_t>(y) * width + x] = row[x * picture.width / width];
  }
  return scaled;
}

// The lower limit of 1 also protects AddStrip, which divides by the width.
ImageList::ImageList(int width, int height, UINT flags)
    : m_width(std::clamp(width, 1, kMaxSide)), m_height(std::clamp(height, 1, kMaxSide)), m_flags(flags) {}

int ImageList::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_images.size());
}

int ImageList::AddStrip(const gdi::ArgbImage& strip) {
  // Columns left over are dropped: a strip 50 wide holds three images of 16, and the last two
  // columns are lost. A strip narrower than one image is refused.
  const int count = strip.width / m_width;
  if (count <= 0)
    return -1;
  std::vector<gdi::ArgbImage> added;
  added.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    added.push_back(Crop(strip, i * m_width, m_width, m_height));
    if (!(m_flags & ILC_MASK))
      MakeOpaque(&added.back());
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  const int first = static_cast<int>(m_images.size());
  m_images.insert(m_images.end(), added.begin(), added.end());
  return first;
}

// Index -1 appends; another index must name an existing image. Scaling comes before the lock, so
// drawing in other threads is not held up by it.
int ImageList::Put(int index, const gdi::ArgbImage& picture) {
  gdi::ArgbImage image = ScaleImage(picture, m_width, m_height);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index == -1) {
    m_images.push_back(std::move(image));
    return static_cast<int>(m_images.size()) - 1;
  }
  if (!IsValidIndex(index, m_images.size()))
    return -1;
  m_images[static_cast<size_t>(index)] = std::move(image);
  return index;
}

bool ImageList::Remove(int index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index == -1) {
    m_images.clear();
    return true;
  }
  if (!IsValidIndex(index, m_images.size()))
    return false;
  // Later images move down by one, so indexes a caller holds beyond this one change their meaning.
  m_images.erase(m_images.begin() + index);
  return true;
}

// New places are filled with transparent images, a lower count drops images from the end, and a
// negative one empties the list.
void ImageList::SetCount(int count) {
  gdi::ArgbImage blank;
  blank.width = m_width;
  blank.height = m_height;
  blank.pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_images.resize(static_cast<size_t>(std::max(0, count)), blank);
}

bool ImageList::Image(int index, gdi::ArgbImage* image) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!IsValidIndex(index, m_images.size()))
    return false;
  *image = m_images[static_cast<size_t>(index)];
  return true;
}

// Overlay numbers start at 1 and are stored one lower. The image index is not checked here,
// because Draw checks it against the images present at that moment.
bool ImageList::SetOverlay(int image, int overlay) {
  if (overlay < 1 || overlay > 15)
    return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_overlays[overlay - 1] = image;
  return true;
}

COLORREF ImageList::Background() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_background;
}

COLORREF ImageList::SetBackground(COLORREF color) {
  std::lock_guard<std::mutex> lock(m_mutex);
  COLORREF previous = m_background;
  m_background = color;
  return previous;
}

// One lock spans both passes, so the image and its overlay come from the same state of the list.
// The result tells about the main image only.
bool ImageList::Draw(HDC hdc, int index, int x, int y, int width, int height, COLORREF background,
                     COLORREF foreground, UINT style) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!DrawLocked(hdc, index, x, y, width, height, background, foreground, style))
    return false;
  // Style bits 0x0200 give overlay 2, which is read from m_overlays[1]; 0 means none.
  const int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
  // Drawn without a background, since a fill would wipe out the image just drawn.
  if (overlay > 0 && IsValidIndex(m_overlays[overlay - 1], m_images.size()))
    DrawLocked(hdc, m_overlays[overlay - 1], x, y, width, height, CLR_NONE, foreground, style | ILD_TRANSPARENT);
  return true;
}

// The caller must hold m_mutex. It is not locked here because Draw calls this twice under one lock
// and a std::mutex cannot be taken again by its holder.
bool ImageList::DrawLocked(HDC hdc, int index, int x, int y, int width, int height, COLORREF background,
                           COLORREF foreground, UINT style) const {
  if (!IsValidIndex(index, m_images.size()))
    return false;
  const gdi::ArgbImage& image = m_images[static_cast<size_t>(index)];
  // A width or height of zero or less stands for the list's own size.
  const RECT part{0, 0, width > 0 ? width : m_width, height > 0 ? height : m_height};
  if (style & ILD_MASK) {
    gdi::ArgbImage mask = image;
    // Any pixel with some alpha becomes black and a fully transparent one white, so 0x80123456
    // turns into 0xFF000000.
    for (uint32_t& pixel : mask.pixels)
      pixel = (pixel >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
    return gdi::DrawArgb(hdc, x, y, mask, part, gdi::ArgbDrawing{});
  }
  // Resolved before the test below, so a list whose own background is CLR_NONE is not filled
  // either.
  if (background == CLR_DEFAULT)
    background = m_background;
  if (!(style & ILD_TRANSPARENT) && background != CLR_NONE && (m_flags & ILC_MASK)) {
    RECT fill{x, y, x + part.right, y + part.bottom};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(hdc, &fill, brush);
    DeleteObject(brush);
  }
  gdi::ArgbDrawing drawing;
  if (style & (ILD_BLEND50 | ILD_BLEND25)) {
    drawing.tint = foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : foreground;
    // The half blend wins when both blend bits are set.
    drawing.tintAmount = (style & ILD_BLEND50) ? kHalfBlend : kQuarterBlend;
  }
  drawing.opaque = (style & ILD_IMAGE) != 0;
  return gdi::DrawArgb(hdc, x, y, image, part, drawing);
}

std::unique_ptr<ImageList> ImageList::Duplicate() const {
  std::unique_ptr<ImageList> copy(new (std::nothrow) ImageList(m_width, m_height, m_flags));
  if (!copy)
    return nullptr;
  // Only the source needs locking; no other thread can know the copy yet.
  std::lock_guard<std::mutex> lock(m_mutex);
  copy->m_images = m_images;
  copy->m_background = m_background;
  std::copy(std::begin(m_overlays), std::end(m_overlays), std::begin(copy->m_overlays));
  return copy;
}

// Takes over the list. A null list gives a null handle, so a failed creation can be passed
// straight in.
HIMAGELIST RegisterImageList(std::unique_ptr<ImageList> list, bool shared) {
  if (!list)
    return nullptr;
  return Lists().Add(std::shared_ptr<ImageList>(std::move(list)), shared);
}

std::shared_ptr<ImageList> FindImageList(HIMAGELIST handle) {
  std::shared_ptr<ImageList> list = Lists().Find(handle);
  if (!list)
    SetLastError(ERROR_INVALID_HANDLE);
  return list;
}

// Removes the handle only; the list itself goes with the last pointer that FindImageList gave out.
bool DestroyImageList(HIMAGELIST handle) {
  return Lists().Remove(handle);
}

// On failure the new list is freed and the handle keeps what it had.
bool ReplaceImageList(HIMAGELIST handle, std::unique_ptr<ImageList> list) {
  return list && Lists().Replace(handle, std::shared_ptr<ImageList>(std::move(list)));
}

}  // namespace platform::commctrl
