// The menu template reader.

#include "resource/MenuTemplate.h"
#include "resource/TemplateReader.h"

namespace platform {

namespace {

constexpr int kMaxMenuLevels = 16;

// Items of one level, up to and including the one marked as the end.
bool ReadLevel(TemplateReader& reader, int level, std::vector<MenuTemplateItem>* items) {
  if (level >= kMaxMenuLevels)
    return false;
  for (;;) {
    MenuTemplateItem item{0, 0, {}, level};
    if (!reader.Word(&item.flags))
      return false;
    bool popup = (item.flags & kMenuTemplatePopup) != 0;
    // A popup stores no id, so its text follows the flags directly and id stays 0.
    if ((!popup && !reader.Word(&item.id)) || !reader.Text(&item.text))
      return false;
    // Added before the recursion, so a popup stands right before its own items in the flat list.
    items->push_back(item);
    if (popup && !ReadLevel(reader, level + 1, items))
      return false;
    // Tested after the submenu, since the items of a level's last popup still follow it in the
    // data.
    if (item.flags & kMenuTemplateEnd)
      return true;
  }
}

}  // namespace

bool ParseMenuTemplate(const void* data, DWORD size, std::vector<MenuTemplateItem>* items) {
  TemplateReader reader(static_cast<const unsigned char*>(data), size);
  WORD version = 0;
  WORD headerSize = 0;
  std::vector<MenuTemplateItem> read;
  if (!data || !reader.Word(&version) || !reader.Word(&headerSize) || version != 0 ||
      headerSize != 0 || !ReadLevel(reader, 0, &read))
    return false;
  // Swapped in only after a complete read, so a failure leaves the caller's list alone.
  items->swap(read);
  return true;
}

}  // namespace platform
