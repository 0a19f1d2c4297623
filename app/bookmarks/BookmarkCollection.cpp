/*
 * Manages owned entries that are looked up by recording name. Functions that add an entry complete
 * it first and then pass it to Adopt; until Adopt succeeds the entry is theirs to delete. Indices
 * hold only until entries are next moved or removed.
 */
#include "app/bookmarks/BookmarkCollection.h"

#include <new>

BOOL BookmarkCollection::CopyFrom(const BookmarkCollection& other) {
  // Clearing comes first, so other must be a different collection, and a failure leaves the
  // entries copied so far.
  m_entries.Clear();
  for (int i = 0; i < other.GetCount(); ++i) {
    if (Append(other.GetAt(i)) < 0)
      return FALSE;
  }
  return TRUE;
}

int BookmarkCollection::Append(const RecordingBookmarks* entry) {
  if (!entry)
    return -1;
  RecordingBookmarks* copy = new (std::nothrow) RecordingBookmarks();
  if (!copy || !copy->CopyFrom(*entry)) {
    delete copy;
    return -1;
  }
  const int index = Adopt(copy);
  if (index < 0)
    delete copy;
  return index;
}

int BookmarkCollection::FindByName(const WCHAR* name) const {
  if (!name)
    return -1;
  for (int i = 0; i < GetCount(); ++i) {
    const WCHAR* entryName = GetAt(i)->GetName();
    if (entryName && _wcsicmp(entryName, name) == 0)
      return i;
  }
  return -1;
}

int BookmarkCollection::AddBookmark(const WCHAR* name, const Bookmark* bookmark) {
  if (!name || !bookmark)
    return -1;
  const int found = FindByName(name);
  if (found >= 0) {
    RecordingBookmarks* entry = GetAt(found);
    const int added = entry->Add(bookmark);
    // Add answers where the bookmark was put; InsertInOrder then answers its place in time order,
    // which is what callers get.
    return added < 0 ? -1 : entry->InsertInOrder(added);
  }
  RecordingBookmarks* entry = new (std::nothrow) RecordingBookmarks();
  int index = -1;
  // index stays -1 whichever step fails, so the single delete below covers them all, a null entry
  // included.
  if (entry && entry->SetName(name) && entry->Add(bookmark) >= 0)
    index = Adopt(entry);
  if (index < 0)
    delete entry;
  return index;
}

void BookmarkCollection::MoveToFront(const WCHAR* name) {
  const int found = FindByName(name);
  // Index 0 is in front already and -1 means no such entry; neither needs a move.
  if (found > 0)
    m_entries.Move(found, 0);
}

void BookmarkCollection::CopyEntry(const WCHAR* newName, const WCHAR* sourceName) {
  const int source = newName ? FindByName(sourceName) : -1;
  if (source < 0)
    return;
  RecordingBookmarks* copy = new (std::nothrow) RecordingBookmarks();
  if (!copy || !copy->CopyFrom(*GetAt(source)) || !copy->SetName(newName)) {
    delete copy;
    return;
  }
  // The copy is complete before the old entry of newName goes, so running out of memory while
  // copying changes nothing. It also lets both names be the same entry, which has been copied by
  // now. The index in source may no longer hold after this.
  RemoveEntry(newName);
  if (Adopt(copy) < 0)
    delete copy;
}

void BookmarkCollection::RenameEntry(const WCHAR* newName, const WCHAR* oldName) {
  const int old = newName ? FindByName(oldName) : -1;
  if (old < 0)
    return;
  // Held as a pointer because removing the other entry can shift indices: with old at 3 and other
  // at 1, the entry ends up at 2.
  RecordingBookmarks* entry = GetAt(old);
  // Another entry of the new name goes first; the renamed entry itself stays
  // when the names differ only in case (or not at all).
  const int other = FindByName(newName);
  if (other >= 0 && other != old)
    RemoveAt(other);
  (void)entry->SetName(newName);  // without memory the entry keeps its old name
}

void BookmarkCollection::RemoveEntry(const WCHAR* name) {
  RemoveAt(FindByName(name));
}

void BookmarkCollection::RemoveMissingFiles() {
  // Runs from the end so that a removal shifts only entries already checked. Entries without a
  // name are kept.
  for (int i = GetCount() - 1; i >= 0; --i) {
    const WCHAR* name = GetAt(i)->GetName();
    if (name && GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES)
      RemoveAt(i);
  }
}
