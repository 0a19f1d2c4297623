// The characters typed lately into a list or tree view, to find the item
// whose text starts with them: a pause of a second starts a new prefix.
#pragma once

#include <windows.h>

#include <string>

namespace platform::commctrl {

class TypeAhead {
 public:
  // Adds the character (sent at now, in ticks) and returns the prefix typed.
  const std::u16string& Add(WCHAR character, DWORD now);
  // Whether the prefix is the first character after a pause: the search
  // then starts past the current item, not at it.
  bool JustStarted() const { return m_typed.size() == 1; }

 private:
  std::u16string m_typed;
  DWORD m_typedAt = 0;
};

}  // namespace platform::commctrl
