// A menu template (the RT_MENU resource) read into a list of items, for the
// menu objects that LoadMenuW and LoadMenuIndirectW build.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Menu template flags.
constexpr WORD kMenuTemplatePopup = 0x0010;
constexpr WORD kMenuTemplateEnd = 0x0080;

struct MenuTemplateItem {
  WORD flags;  // as stored, kMenuTemplateEnd included
  WORD id;     // 0 for popups and separators
  std::u16string text;
  int level;   // 0 for the top level; a popup's items follow it one level deeper
};

// Reads a template of the given size. False (and nothing read) when it is
// damaged: text or items running past its end, a popup without items, or
// nesting deeper than 16 levels.
[[nodiscard]] bool ParseMenuTemplate(const void* data, DWORD size,
                                     std::vector<MenuTemplateItem>* items);

}  // namespace platform
