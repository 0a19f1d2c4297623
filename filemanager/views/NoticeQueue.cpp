/*
 * Keeps heap copies of notification records in arrival order; one posted message covers a whole
 * waiting batch, which Deliver sends and frees.
 */
#include "filemanager/views/NoticeQueue.h"

#include <cstdlib>
#include <cstring>

bool NoticeQueue::Queue(HWND view, const NMHDR* record, size_t bytes, UINT code) {
  NMHDR* copy = static_cast<NMHDR*>(std::malloc(bytes));
  if (!copy)
    return false;
  std::memcpy(copy, record, bytes);
  copy->code = code;
  if (!m_notices.AppendKeeping(copy)) {
    std::free(copy);
    return false;
  }
  // A second notice queued before delivery finds a count of 2 and relies on the message already
  // posted.
  if (m_notices.count == 1)
    PostMessageW(view, m_deliverMessage, 0, 0);
  return true;
}

void NoticeQueue::Deliver(HWND parent) {
  // The parent may queue more while it handles one: those are taken too.
  while (m_notices.count > 0) {
    NMHDR* record = static_cast<NMHDR*>(m_notices.items[0]);
    // The record leaves the array before it is sent, so a handler that queues more meets a
    // consistent array.
    std::memmove(m_notices.items, m_notices.items + 1, static_cast<size_t>(m_notices.count - 1) * sizeof(void*));
    --m_notices.count;
    if (parent)
      SendMessageW(parent, WM_NOTIFY, record->idFrom, reinterpret_cast<LPARAM>(record));
    std::free(record);
  }
}
