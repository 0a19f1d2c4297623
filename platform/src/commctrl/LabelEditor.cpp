// In-place label editing.

#include "commctrl/LabelEditor.h"

#include "commctrl/commctrl_private.h"

#include <mutex>
#include <unordered_map>

namespace platform::commctrl {

namespace {

// The edit procedures the subclass replaced, by edit window.
class EditProcedures {
 public:
  void Add(HWND edit, WNDPROC previous) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_procedures[edit] = previous;
  }
  WNDPROC Find(HWND edit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_procedures.find(edit);
    return found == m_procedures.end() ? nullptr : found->second;
  }
  void Remove(HWND edit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_procedures.erase(edit);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<HWND, WNDPROC> m_procedures;
};

EditProcedures& Procedures() {
  // Window procedures that still run while the process exits can therefore go on using the table.
  static EditProcedures* procedures = new EditProcedures;  // never destroyed
  return *procedures;
}

// The message is sent, not posted, so the owner may close and destroy the edit before this
// returns. Callers must not touch the edit afterwards.
void TellOwner(HWND edit, WORD code) {
  SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(kLabelEditId, code), reinterpret_cast<LPARAM>(edit));
}

LRESULT CALLBACK LabelEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = Procedures().Find(edit);
  if (!previous)
    return DefWindowProcW(edit, message, wParam, lParam);
  switch (message) {
    // Asking for all keys keeps a dialog from taking Enter and Escape for its own buttons.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcW(previous, edit, message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        TellOwner(edit, wParam == VK_RETURN ? kLabelCommit : kLabelCancel);
        return 0;
      }
      break;
    case WM_CHAR:
      // Both keys were already answered at WM_KEYDOWN, so their characters are kept from the edit.
      if (wParam == u'\r' || wParam == 27)
        return 0;
      break;
    case WM_KILLFOCUS: {
      // The edit finishes losing the focus first, because the owner's answer to the commit may
      // destroy it.
      LRESULT result = CallWindowProcW(previous, edit, message, wParam, lParam);
      TellOwner(edit, kLabelCommit);
      return result;
    }
    case WM_DESTROY:
      Procedures().Remove(edit);
      // Messages that follow, such as WM_NCDESTROY, then reach the original procedure directly,
      // since the table no longer knows this edit.
      SetWindowLongW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      return CallWindowProcW(previous, edit, message, wParam, lParam);
    default: break;
  }
  return CallWindowProcW(previous, edit, message, wParam, lParam);
}

}  // namespace

bool LabelEditor::Open(HWND owner, const RECT& rect, const std::u16string& text, HFONT font, int limit) {
  if (m_edit || limit <= 0)
    return false;
  m_limit = limit;
  const std::u16string shown = text.substr(0, static_cast<size_t>(limit));
  HWND edit = CreateWindowExW(0, WC_EDIT, shown.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                              rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, owner,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelEditId)), nullptr, nullptr);
  if (!edit)
    return false;
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongW(edit, GWL_WNDPROC));
  // The entry must exist before the subclass is set: without one, LabelEditProc hands messages to
  // DefWindowProcW and the edit would not work.
  Procedures().Add(edit, previous);
  SetWindowLongW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LabelEditProc));
  // Set before the focus moves, so that a command the edit sends from then on is recognised by
  // IsCommand.
  m_edit = edit;
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return true;
}

bool LabelEditor::Close(std::u16string* text) {
  HWND edit = m_edit;
  if (!edit)
    return false;
  // Forgotten first: the focus leaving the edit while it goes asks again.
  m_edit = nullptr;
  if (text)
    *text = user::WindowText(edit).substr(0, static_cast<size_t>(m_limit));
  // Asked before the edit is gone. The owner gets the focus back just when the edit had it, so
  // closing because the user went to another window does not pull the focus back.
  const bool hadFocus = GetFocus() == edit;
  HWND owner = GetParent(edit);
  DestroyWindow(edit);
  if (hadFocus && IsWindow(owner))
    SetFocus(owner);
  return true;
}

bool LabelEditor::IsCommand(WPARAM wParam, LPARAM lParam, bool* commit) const {
  if (!m_edit || reinterpret_cast<HWND>(lParam) != m_edit || LOWORD(wParam) != kLabelEditId)
    return false;
  const WORD code = HIWORD(wParam);
  if (code != kLabelCommit && code != kLabelCancel)
    return false;
  *commit = code == kLabelCommit;
  return true;
}

}  // namespace platform::commctrl
