// The shared system image lists.

#include "shell/SystemImageList.h"

#include "commctrl/ImageList.h"

#include <commctrl.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace platform::shell {

namespace {

// Icons of registrations already in the lists, by location (lower case).
struct IconCache {
  // Held through the whole of IndexOfIcon, so that two callers cannot add icons at once and put
  // the lists out of step.
  std::mutex mutex;
  std::map<std::u16string, int> indexes;
};

IconCache& Cache() {
  static IconCache* cache = new IconCache;  // never destroyed
  return *cache;
}

HIMAGELIST MakeList(int size) {
  std::unique_ptr<commctrl::ImageList> list(new (std::nothrow) commctrl::ImageList(size, size, ILC_MASK | ILC_COLOR16));
  if (!list)
    return nullptr;
  // The pictures are appended in enum order to an empty list, so a SystemIcon value is also its
  // image index.
  for (int icon = 0; icon < kSystemIconCount; ++icon)
    list->Put(-1, DrawShellPicture(static_cast<SystemIcon>(icon), size));
  return commctrl::RegisterImageList(std::move(list), true);
}

// "path,-id" (quotes around the path allowed): the module and the icon id.
bool ParseLocation(const std::u16string& location, std::u16string* path, int* id) {
  // The last comma separates, so the path may contain commas: "a,b.dll,-101" gives "a,b.dll" and
  // 101.
  const size_t comma = location.rfind(u',');
  if (comma == std::u16string::npos || comma == 0)
    return false;
  *path = location.substr(0, comma);
  if (path->size() >= 2 && path->front() == u'"' && path->back() == u'"')
    *path = path->substr(1, path->size() - 2);
  const std::u16string number = location.substr(comma + 1);
  WCHAR* end = nullptr;
  const long value = wcstol(number.c_str(), &end, 10);
  // Refuses a missing number, text after it, zero and anything beyond 16 bits. The sign is then
  // dropped, so -101 and 101 name the same icon.
  if (end == number.c_str() || *end != 0 || value == 0 || value < -0xFFFF || value > 0xFFFF)
    return false;
  *id = static_cast<int>(value < 0 ? -value : value);
  return !path->empty();
}

HICON LoadRegisteredIcon(HMODULE module, int id, int size) {
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

}  // namespace

SystemImageList& SystemImageList::Instance() {
  static SystemImageList* lists = new SystemImageList;  // never destroyed
  return *lists;
}

SystemImageList::SystemImageList()
    : m_small(MakeList(GetSystemMetrics(SM_CXSMICON))), m_large(MakeList(GetSystemMetrics(SM_CXICON))) {}

int SystemImageList::IndexOfIcon(const std::u16string& location) {
  std::u16string key = location;
  // Only the cache key is lowered, so spellings that differ in case share one image; the module is
  // loaded by the location as given.
  for (char16_t& character : key)
    character = static_cast<char16_t>(towlower(character));
  IconCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto found = cache.indexes.find(key);
  if (found != cache.indexes.end())
    return found->second;
  std::u16string path;
  int id = 0;
  int index = -1;
  // Both lists hold the same number of images, so checking the small one is enough.
  if (ParseLocation(location, &path, &id) && ImageList_GetImageCount(m_small) < kMaxImages) {
    // Loaded as data: its resources can be read, but none of its code runs.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HICON small = module ? LoadRegisteredIcon(module, id, GetSystemMetrics(SM_CXSMICON)) : nullptr;
    HICON large = module ? LoadRegisteredIcon(module, id, GetSystemMetrics(SM_CXICON)) : nullptr;
    if (small && large) {
      index = ImageList_AddIcon(m_small, small);
      // One index must serve both lists. If the large icon fails or lands elsewhere, the small one
      // is taken out again.
      if (index >= 0 && ImageList_AddIcon(m_large, large) != index) {
        ImageList_Remove(m_small, index);
        index = -1;
      }
    }
    // The lists keep their own copies of the images, so the loaded icons are destroyed whether or
    // not they were added.
    if (small)
      DestroyIcon(small);
    if (large)
      DestroyIcon(large);
    if (module)
      FreeLibrary(module);
  }
  // A location that failed is remembered too: it is not tried again.
  cache.indexes[key] = index;
  return index;
}

}  // namespace platform::shell
