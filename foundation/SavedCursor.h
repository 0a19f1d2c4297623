// Holds the cursor that was current before the wait cursor was shown, and
// puts it back once: when asked, or at the latest when the holder ends.
// UI thread only.
#pragma once

#include <windows.h>

class SavedCursor {
 public:
  SavedCursor() = default;
  ~SavedCursor() { Restore(); }
  SavedCursor(const SavedCursor&) = delete;
  SavedCursor& operator=(const SavedCursor&) = delete;

  // Shows the wait cursor; the cursor it replaces is kept unless one is
  // kept already.
  void ShowWait() {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (!m_held) {
      m_saved = previous;
      m_held = true;
    }
  }

  // Puts the kept cursor back; nothing when none is kept.
  void Restore() {
    if (!m_held)
      return;
    m_held = false;
    SetCursor(m_saved);
    m_saved = nullptr;
  }

  bool IsHeld() const { return m_held; }

 private:
  HCURSOR m_saved = nullptr;
  bool m_held = false;
};
