#include "app/bookmarks/BookmarkStore.h"

#include <cstdlib>
#include <new>

#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileIO.h"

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
  return TRUE;
}

BOOL BookmarkStore::SaveAndClose() {
  if (!m_path || !m_collection)
    return FALSE;
  WCHAR kept[MAX_PATH];
  if (m_loadedDamaged && BookmarkSidePath(m_path, kBookmarkDamagedSuffix, kept))
    CopyFileW(m_path, kept, FALSE);
  BookmarkFileIO file;
  const BOOL written = file.Write(m_path, m_collection);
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
