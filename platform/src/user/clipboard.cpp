// The clipboard: one per process. A thread opens it, changes or reads it
// and closes it again; the blocks it holds are LocalAlloc blocks it owns.

#include "user/user_private.h"

#include <map>
#include <mutex>

namespace {

// Maps each format number to one memory block and records which thread has the clipboard open. The
// exported functions pass the calling thread's id to the single instance; emptying, setting and
// getting fail unless that thread opened it first, while asking for a format needs no opening. One
// mutex guards both the owner and the map, and it is held just for the length of a call, so
// m_openBy is what keeps other threads out between calls.
class Clipboard {
 public:
  bool Open(DWORD thread) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The thread that has it open may open it again. Openings are not counted, so a single Close
    // ends them all.
    if (m_openBy && m_openBy != thread) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    m_openBy = thread;
    return true;
  }

  bool Close(DWORD thread) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_openBy != thread) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return false;
    }
    m_openBy = 0;
    return true;
  }

  bool Empty(DWORD thread) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenByLocked(thread))
      return false;
    // The handles that Get gave out earlier are dead after this.
    for (auto& [format, block] : m_blocks)
      LocalFree(block);
    m_blocks.clear();
    return true;
  }

  HANDLE Set(DWORD thread, UINT format, HANDLE data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenByLocked(thread))
      return nullptr;
    // A block of size 0 is refused along with null. On failure the caller still owns the data; on
    // success the clipboard does.
    if (!data || !LocalSize(data)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto found = m_blocks.find(format);
    // Setting the same handle again must not free it, or the map would keep a dead block.
    if (found != m_blocks.end() && found->second != data)
      LocalFree(found->second);
    m_blocks[format] = data;
    return data;
  }

  HANDLE Get(DWORD thread, UINT format) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!IsOpenByLocked(thread))
      return nullptr;
    auto found = m_blocks.find(format);
    // The block remains the clipboard's: the caller must not free it, and it lasts until the
    // format is replaced or the clipboard emptied.
    return found == m_blocks.end() ? nullptr : found->second;
  }

  bool Has(UINT format) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.count(format) != 0;
  }

 private:
  // Sets the error code itself, so callers just return. They must hold m_mutex.
  bool IsOpenByLocked(DWORD thread) const {
    if (m_openBy == thread)
      return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
  }

  std::mutex m_mutex;
  DWORD m_openBy = 0;
  std::map<UINT, HANDLE> m_blocks;
};

Clipboard& TheClipboard() {
  static Clipboard* clipboard = new Clipboard;  // never destroyed
  return *clipboard;
}

}  // namespace

// ------------------------------------------------------------ OpenClipboard
BOOL OpenClipboard(HWND) {
  return TheClipboard().Open(GetCurrentThreadId());
}

// ------------------------------------------------------------ CloseClipboard
BOOL CloseClipboard() {
  return TheClipboard().Close(GetCurrentThreadId());
}

// ------------------------------------------------------------ EmptyClipboard
BOOL EmptyClipboard() {
  return TheClipboard().Empty(GetCurrentThreadId());
}

// ------------------------------------------------------------ SetClipboardData
HANDLE SetClipboardData(UINT format, HANDLE data) {
  return TheClipboard().Set(GetCurrentThreadId(), format, data);
}

// ------------------------------------------------------------ GetClipboardData
HANDLE GetClipboardData(UINT format) {
  return TheClipboard().Get(GetCurrentThreadId(), format);
}

// ------------------------------------------------------------ IsClipboardFormatAvailable
BOOL IsClipboardFormatAvailable(UINT format) {
  return TheClipboard().Has(format);
}
