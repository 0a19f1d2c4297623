/*
 * Keeps a name and a list of bookmark copies that have this entry as owner. Add puts a copy at the
 * end, and InsertInOrder can then move it to its place by time. Until Append succeeds, the method
 * that made a copy must delete it.
 */
#include "app/bookmarks/RecordingBookmarks.h"

#include <cstdlib>
#include <new>

RecordingBookmarks::~RecordingBookmarks() {
  free(m_name);
}

BOOL RecordingBookmarks::CopyFrom(const RecordingBookmarks& other) {
  m_bookmarks.Clear();
  if (!SetName(other.m_name))
    return FALSE;
  for (int i = 0; i < other.GetCount(); ++i) {
    Bookmark* copy = new (std::nothrow) Bookmark();
    if (!copy)
      return FALSE;
    const BOOL copied = copy->CopyFrom(*other.GetAt(i));
    copy->SetOwner(this);
    if (m_bookmarks.Append(copy) < 0) {
      delete copy;
      return FALSE;
    }
    // Checked after the append, so a partly copied bookmark already belongs to the list.
    if (!copied)
      return FALSE;
  }
  return TRUE;
}

BOOL RecordingBookmarks::SetName(const WCHAR* name) {
  WCHAR* copy = name ? _wcsdup(name) : nullptr;
  if (name && !copy)
    return FALSE;
  // Freed after copying, so a failure keeps the old name and name may point to the stored one.
  free(m_name);
  m_name = copy;
  return TRUE;
}

int RecordingBookmarks::Add(const Bookmark* bookmark) {
  if (!bookmark || IsFull())
    return -1;
  for (int i = 0; i < GetCount(); ++i) {
    if (GetAt(i)->GetPosition() == bookmark->GetPosition())
      return -1;
  }
  Bookmark* copy = new (std::nothrow) Bookmark();
  if (!copy || !copy->CopyFrom(*bookmark)) {
    delete copy;
    return -1;
  }
  copy->SetOwner(this);
  const int index = m_bookmarks.Append(copy);
  if (index < 0)
    delete copy;
  return index;
}

int RecordingBookmarks::InsertInOrder(int index) {
  const Bookmark* moving = GetAt(index);
  if (!moving)
    return -1;
  int place = 0;
  // For times 10, 30, 20 and index 2, the scan stops at 30, so place is 1.
  while (place < GetCount() && GetAt(place)->Compare(moving) < 0)
    ++place;
  m_bookmarks.Move(index, place);
  return place;
}
