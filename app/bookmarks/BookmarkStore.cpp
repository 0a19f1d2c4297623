#include "app/bookmarks/BookmarkStore.h"

#include <cstdlib>
#include <new>

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileIO.h"
#include "foundation/GeneralHelpers.h"

BookmarkStore::~BookmarkStore() {
  Free();
}

void BookmarkStore::Free() {
  delete m_collection;
  m_collection = nullptr;
  free(m_path);
  m_path = nullptr;
}

BOOL BookmarkStore::Load(const WCHAR* path) {
  if (!path)
    return FALSE;
  Free();
  m_path = _wcsdup(path);
  m_collection = new (std::nothrow) BookmarkCollection();
  if (!m_path || !m_collection) {
    Free();
    return FALSE;
  }
  BookmarkFileIO file;
  (void)file.Read(m_path, m_collection, &m_loadedDamaged);  // nothing read is an empty collection
  m_unreadable = file.IsUnreadable();
  return TRUE;
}

// A file with bytes that were not loaded is copied aside before the
// collection is written over it; TRUE when there is nothing to keep.
BOOL BookmarkStore::KeepDamagedCopy() const {
  WCHAR kept[MAX_PATH];
  return !m_loadedDamaged || CopyBesideWithoutReplacing(m_path, kBookmarkDamagedSuffix, kept);
}

BOOL BookmarkStore::SaveAndClose() {
  if (!m_path || !m_collection)
    return FALSE;
  // A file that could not be read, or whose unread bytes could not be kept
  // aside, stays as it is: writing the collection (or deleting the file for
  // an empty one) would lose what it holds.
  BOOL written = FALSE;
  if (!m_unreadable && KeepDamagedCopy()) {
    BookmarkFileIO file;
    written = file.Write(m_path, m_collection);
  }
  Free();
  return written;
}

BOOL BookmarkStore::ReplaceCollection(const BookmarkCollection* collection) {
  if (!collection)
    return TRUE;
  BookmarkCollection* copy = new (std::nothrow) BookmarkCollection();
  if (!copy || !copy->CopyFrom(*collection)) {
    delete copy;
    return FALSE;
  }
  delete m_collection;
  m_collection = copy;
  return TRUE;
}
