// A parent window for the file list and folder tree tests: it forwards
// every WM_NOTIFY to the view under test, records the view's own notices
// (decoded while their records are valid) and answers renames.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "filemanager/items/ShellItem.h"
#include "support/ScreenSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace view_test {

struct Notice {
  UINT code = 0;
  int item = -1;
  LPARAM param = 0;    // the record's lParam slot (an item, an edit window)
  HTREEITEM node = nullptr;
  std::u16string text;  // renames: the complete new name
};

class ViewParent {
 public:
  // Handles WM_NOTIFY of the view; TRUE when it did, with *result.
  using Forward = std::function<BOOL(NMHDR* header, LRESULT* result)>;

  ViewParent() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = u"FileViewParent";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, u"FileViewParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                               nullptr, this);
    SetWindowLongW(m_window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ViewParent() {
    if (IsWindow(m_window))
      DestroyWindow(m_window);
    testing_support::PumpUntilIdle();
  }

  HWND Window() const { return m_window; }
  void SetForward(Forward forward) { m_forward = std::move(forward); }
  void AnswerRename(LRESULT answer) { m_renameAnswer = answer; }
  const std::vector<Notice>& Notices() const { return m_notices; }
  void Clear() { m_notices.clear(); }
  // The recorded notices of one code.
  std::vector<Notice> Of(UINT code) const {
    std::vector<Notice> kept;
    for (const Notice& notice : m_notices) {
      if (notice.code == code)
        kept.push_back(notice);
    }
    return kept;
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ViewParent* self = reinterpret_cast<ViewParent*>(GetWindowLongW(window, GWL_USERDATA));
    if (message == WM_NOTIFY && self)
      return self->OnNotify(reinterpret_cast<NMHDR*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }

  LRESULT OnNotify(NMHDR* header) {
    LRESULT result = 0;
    if (m_forward && m_forward(header, &result))
      return result;
    Notice notice;
    notice.code = header->code;
    const int code = static_cast<int>(header->code);
    if (code == -202) {
      const NMLVDISPINFOW* record = reinterpret_cast<NMLVDISPINFOW*>(header);
      notice.item = record->item.iItem;
      notice.param = record->item.lParam;
      notice.text = record->item.pszText ? record->item.pszText : u"";
      m_notices.push_back(notice);
      return m_renameAnswer;
    }
    if (code == -190 || code == -201 || code == -210) {
      const NMLISTVIEW* record = reinterpret_cast<NMLISTVIEW*>(header);
      notice.item = record->iItem;
      notice.param = record->lParam;
    } else if (code == -502) {
      notice.node = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem;
      notice.param = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.lParam;
    }
    m_notices.push_back(notice);
    return 0;
  }

  HWND m_window = nullptr;
  Forward m_forward;
  LRESULT m_renameAnswer = 0;
  std::vector<Notice> m_notices;
};

}  // namespace view_test
