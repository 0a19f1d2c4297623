// The menu template reader.

#include "resource/MenuTemplate.h"
#include "resource/ResourceFormat.h"

namespace platform {

namespace {

constexpr int kMaxMenuLevels = 16;

class TemplateReader {
 public:
  TemplateReader(const unsigned char* data, DWORD size) : m_data(data), m_size(size) {}

  bool Word(WORD* value) {
    if (m_size - m_at < 2)
      return false;
    *value = resformat::ReadU16(m_data + m_at);
    m_at += 2;
    return true;
  }

  bool Text(std::u16string* text) {
    for (WORD c = 0; Word(&c);) {
      if (c == 0)
        return true;
      *text += static_cast<char16_t>(c);
    }
    return false;
  }

  // Items of one level, up to and including the one marked as the end.
  bool Level(int level, std::vector<MenuTemplateItem>* items) {
    if (level >= kMaxMenuLevels)
      return false;
    for (;;) {
      MenuTemplateItem item{0, 0, {}, level};
      if (!Word(&item.flags))
        return false;
      bool popup = (item.flags & kMenuTemplatePopup) != 0;
      if ((!popup && !Word(&item.id)) || !Text(&item.text))
        return false;
      items->push_back(item);
      if (popup && !Level(level + 1, items))
        return false;
      if (item.flags & kMenuTemplateEnd)
        return true;
    }
  }

 private:
  const unsigned char* m_data;
  DWORD m_size;
  DWORD m_at = 0;
};

}  // namespace

bool ParseMenuTemplate(const void* data, DWORD size, std::vector<MenuTemplateItem>* items) {
  TemplateReader reader(static_cast<const unsigned char*>(data), size);
  WORD version = 0;
  WORD headerSize = 0;
  std::vector<MenuTemplateItem> read;
  if (!data || !reader.Word(&version) || !reader.Word(&headerSize) || version != 0 ||
      headerSize != 0 || !reader.Level(0, &read))
    return false;
  items->swap(read);
  return true;
}

}  // namespace platform
