// The bookmarks of one recording: its full path and its bookmarks, in time
// order as long as they were added through BookmarkCollection::AddBookmark.
#pragma once

#include <windows.h>

#include "app/bookmarks/Bookmark.h"
#include "foundation/OwnedList.h"

// The most bookmarks one recording can hold: the bookmark file's reader
// refuses a record with more, and everything after it.
constexpr int kMaxBookmarksPerRecording = 64;

class RecordingBookmarks {
 public:
  RecordingBookmarks() = default;
  virtual ~RecordingBookmarks();
  RecordingBookmarks(const RecordingBookmarks&) = delete;
  RecordingBookmarks& operator=(const RecordingBookmarks&) = delete;

  // The name and a copy of every bookmark, owned by this entry; FALSE when
  // memory ran out (the entry may then be partly copied).
  [[nodiscard]] BOOL CopyFrom(const RecordingBookmarks& other);

  // Null until set; valid until the name is next set.
  const WCHAR* GetName() const { return m_name; }
  // Stores a copy; FALSE, keeping the old name, when memory ran out.
  [[nodiscard]] BOOL SetName(const WCHAR* name);

  int GetCount() const { return m_bookmarks.Count(); }
  Bookmark* GetAt(int index) const { return m_bookmarks.At(index); }
  // A full entry takes no more bookmarks.
  BOOL IsFull() const { return GetCount() >= kMaxBookmarksPerRecording; }
  // Appends a copy owned by this entry; its index. -1, changing nothing, for
  // a null bookmark, a position this entry already holds, a full entry or
  // no memory.
  int Add(const Bookmark* bookmark);
  // Moves the bookmark at index to its place in time order; the new index,
  // -1 for an index out of range.
  int InsertInOrder(int index);
  void RemoveAt(int index) { m_bookmarks.RemoveAt(index); }
  int IndexOf(const Bookmark* bookmark) const { return m_bookmarks.IndexOf(bookmark); }

 private:
  WCHAR* m_name = nullptr;  // from malloc
  OwnedList<Bookmark> m_bookmarks;
};
