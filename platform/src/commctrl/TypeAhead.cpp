// Type-ahead prefixes.

#include "commctrl/TypeAhead.h"

namespace platform::commctrl {

namespace {

// Typed characters gather into one prefix; unsigned tick subtraction keeps the pause test right
// when the counter wraps.
constexpr DWORD kPauseMs = 1000;

}  // namespace

const std::u16string& TypeAhead::Add(WCHAR character, DWORD now) {
  if (now - m_typedAt > kPauseMs)
    m_typed.clear();
  m_typedAt = now;
  m_typed.push_back(character);
  return m_typed;
}

}  // namespace platform::commctrl
