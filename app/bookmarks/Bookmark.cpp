/*
 * Holds a position and an owned text, which comes from _wcsdup and is therefore released with
 * free.
 */
#include "app/bookmarks/Bookmark.h"

#include <cstdlib>

Bookmark::~Bookmark() {
  free(m_text);
}

BOOL Bookmark::CopyFrom(const Bookmark& other) {
  m_owner = other.m_owner;
  m_position = other.m_position;
  return SetText(other.m_text);
}

BOOL Bookmark::SetPosition(DWORD seconds) {
  if (seconds > kMaxBookmarkSeconds)
    return FALSE;
  m_position = static_cast<WORD>(seconds);
  return TRUE;
}

BOOL Bookmark::SetText(const WCHAR* text) {
  WCHAR* copy = nullptr;
  // The old text is freed only after the copy is made, so text may point into it.
  if (text && !(copy = _wcsdup(text))) {
    free(m_text);
    m_text = nullptr;
    return FALSE;
  }
  free(m_text);
  m_text = copy;
  return TRUE;
}

int Bookmark::Compare(const Bookmark* other) const {
  return other ? static_cast<int>(m_position) - static_cast<int>(other->m_position) : -1;
}

void FormatBookmarkTime(WORD seconds, WCHAR* output) {
  const int shown = seconds;
  // 3599 gives "59:59" and 3600 gives "1:00:00"; the largest, 65535, gives "18:12:15", eight
  // characters and the 0.
  if (shown < 3600)
    wsprintfW(output, u"%d:%02d", shown / 60, shown % 60);
  else
    wsprintfW(output, u"%d:%02d:%02d", shown / 3600, shown % 3600 / 60, shown % 60);
}
