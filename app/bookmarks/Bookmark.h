// One bookmark: a second of a recording, optionally with a text.
#pragma once

#include <windows.h>

class RecordingBookmarks;

// The last second a bookmark can hold (18:12:15).
constexpr DWORD kMaxBookmarkSeconds = 0xFFFF;
// Characters of the longest bookmark text and of the longest recording name,
// as the bookmark file stores them.
constexpr int kMaxBookmarkTextChars = MAX_PATH - 1;

class Bookmark {
 public:
  Bookmark() = default;
  virtual ~Bookmark();
  Bookmark(const Bookmark&) = delete;
  Bookmark& operator=(const Bookmark&) = delete;

  // Owner, position and a duplicate of the text; FALSE (and no text) when
  // memory ran out.
  [[nodiscard]] BOOL CopyFrom(const Bookmark& other);

  RecordingBookmarks* GetOwner() const { return m_owner; }
  void SetOwner(RecordingBookmarks* owner) { m_owner = owner; }
  WORD GetPosition() const { return m_position; }
  // Seconds from the start of the recording. FALSE, leaving the position
  // unchanged, for a second the bookmark cannot hold: callers pass the
  // position unshortened so that a late second never wraps to an early one.
  [[nodiscard]] BOOL SetPosition(DWORD seconds);
  // Null when there is no text; valid until the text is next set.
  const WCHAR* GetText() const { return m_text; }
  // Stores a copy; null clears. FALSE when memory ran out (no text then).
  [[nodiscard]] BOOL SetText(const WCHAR* text);
  // This position minus the other's; -1 for a null other.
  int Compare(const Bookmark* other) const;

 private:
  RecordingBookmarks* m_owner = nullptr;  // not owned
  WORD m_position = 0;
  WCHAR* m_text = nullptr;  // from malloc
};

// The time text of a bookmark: "m:ss" below an hour, "h:mm:ss" from an hour
// on. output holds at least kBookmarkTimeChars characters.
constexpr int kBookmarkTimeChars = 9;
void FormatBookmarkTime(WORD seconds, WCHAR* output);
