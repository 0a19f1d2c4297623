// The bookmarks of every recording, one entry per recording, the entry used
// last first. Names are compared without regard to case; the first entry
// with a matching name counts. UI thread only.
#pragma once

#include <windows.h>

#include "foundation/OwnedList.h"
#include "app/bookmarks/RecordingBookmarks.h"

class BookmarkCollection {
 public:
  BookmarkCollection() = default;
  virtual ~BookmarkCollection() = default;
  BookmarkCollection(const BookmarkCollection&) = delete;
  BookmarkCollection& operator=(const BookmarkCollection&) = delete;

  // A deep copy of every entry; FALSE when memory ran out.
  [[nodiscard]] BOOL CopyFrom(const BookmarkCollection& other);

  int GetCount() const { return m_entries.Count(); }
  RecordingBookmarks* GetAt(int index) const { return m_entries.At(index); }
  // Appends a deep copy; its index, -1 when memory ran out.
  int Append(const RecordingBookmarks* entry);
  // Appends entry itself (taken over); its index, -1 (entry still the
  // caller's) when the list cannot grow.
  int Adopt(RecordingBookmarks* entry) { return m_entries.Append(entry); }
  void RemoveAt(int index) { m_entries.RemoveAt(index); }
  int FindByName(const WCHAR* name) const;
  int IndexOf(const RecordingBookmarks* entry) const { return m_entries.IndexOf(entry); }

  // For an existing entry of name: the bookmark's index within the entry, in
  // time order. For a new name: the new entry's index in the collection.
  // -1 for null arguments, a second the entry already holds, a full entry
  // (RecordingBookmarks::IsFull) or no memory.
  int AddBookmark(const WCHAR* name, const Bookmark* bookmark);
  void MoveToFront(const WCHAR* name);

  // Follow-ups of file operations; null names do nothing.
  void CopyEntry(const WCHAR* newName, const WCHAR* sourceName);
  void RenameEntry(const WCHAR* newName, const WCHAR* oldName);
  void RemoveEntry(const WCHAR* name);
  // Removes the entries whose recording no longer exists.
  void RemoveMissingFiles();

 private:
  OwnedList<RecordingBookmarks> m_entries;
};
