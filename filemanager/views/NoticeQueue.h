// Notifications that a view posts to its parent: each gets a copy of its
// own, delivered (sent) from the view's queue once the change that raised
// it is over, and freed right after. A shared buffer would show the parent
// the last change for every notice still waiting. UI thread only.
#pragma once

#include <windows.h>

#include "foundation/PtrArray.h"

class NoticeQueue {
 public:
  // The view posts deliverMessage to itself when the first notice waits.
  explicit NoticeQueue(UINT deliverMessage) : m_deliverMessage(deliverMessage) {}
  NoticeQueue(const NoticeQueue&) = delete;
  NoticeQueue& operator=(const NoticeQueue&) = delete;

  // Copies bytes of record (an NMHDR-headed record) with its code set to
  // code; false when it could not be queued.
  bool Queue(HWND view, const NMHDR* record, size_t bytes, UINT code);
  // Sends every waiting notice to parent as WM_NOTIFY and frees it.
  void Deliver(HWND parent);
  // Frees what waits (the view is going away).
  void Drop() { m_notices.Clear(); }

 private:
  PtrArray m_notices;
  UINT m_deliverMessage;
};
