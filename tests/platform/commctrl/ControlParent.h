// A parent window for common-control tests: it records every WM_NOTIFY
// (decoded while the record is valid) and lets a test answer them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "support/ScreenSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace commctrl_test {

// One notification as the parent saw it.
struct Notice {
  UINT code = 0;
  int item = -1;          // list index, or (tree) 0/1 for no node / a node
  HTREEITEM node = nullptr;  // tree: itemNew (or the display item)
  HTREEITEM oldNode = nullptr;
  // For LVN_ODCACHEHINT this holds the last index of the range, and item the first.
  int subItem = 0;
  UINT newState = 0;
  UINT oldState = 0;
  UINT changed = 0;       // uChanged, or the tree's action
  UINT mask = 0;          // display-info records: what was asked
  LPARAM param = 0;
  // Whether the record had a text pointer at all. It is false when a label edit ends with no text,
  // which keeps that apart from an edit that ends with an empty one.
  bool hasText = false;
  std::u16string text;
};

// The codes whose record is an NMLISTVIEW. Decode casts by these groups, so a code put in the
// wrong one would have its memory read as another structure.
inline bool IsListRecord(UINT code) {
  return code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED || code == LVN_INSERTITEM || code == LVN_DELETEITEM ||
         code == LVN_DELETEALLITEMS || code == LVN_COLUMNCLICK || code == LVN_BEGINDRAG;
}

// The list view's clicks carry an NMITEMACTIVATE; other controls' a bare NMHDR.
inline bool IsListActivation(const NMHDR* header) {
  // NM_CLICK and NM_DBLCLK are shared by many controls, so the code does not tell the record's
  // type; the sender's window class has to.
  WCHAR name[32] = {};
  GetClassNameW(header->hwndFrom, name, 32);
  return std::u16string(name) == WC_LISTVIEWW &&
         (header->code == LVN_ITEMACTIVATE || header->code == NM_CLICK || header->code == NM_DBLCLK);
}

inline bool IsListDisplay(UINT code) {
  return code == LVN_GETDISPINFOW || code == LVN_BEGINLABELEDITW || code == LVN_ENDLABELEDITW;
}

inline bool IsTreeRecord(UINT code) {
  return code == TVN_SELCHANGINGW || code == TVN_SELCHANGEDW || code == TVN_ITEMEXPANDINGW ||
         code == TVN_ITEMEXPANDEDW || code == TVN_DELETEITEMW;
}

inline bool IsTreeDisplay(UINT code) {
  return code == TVN_GETDISPINFOW || code == TVN_BEGINLABELEDITW || code == TVN_ENDLABELEDITW;
}

// Each record begins with an NMHDR, so its code, and for clicks its sender, decides which larger
// structure the pointer is cast to. The values are copied out, because the record is only valid
// during the message. A code in no group keeps the defaults, such as item -1.
inline Notice Decode(const NMHDR* header) {
  Notice notice;
  notice.code = header->code;
  if (IsListRecord(notice.code)) {
    const NMLISTVIEW* record = reinterpret_cast<const NMLISTVIEW*>(header);
    notice.item = record->iItem;
    notice.subItem = record->iSubItem;
    notice.newState = record->uNewState;
    notice.oldState = record->uOldState;
    notice.changed = record->uChanged;
    notice.param = record->lParam;
  } else if (IsListActivation(header)) {
    const NMITEMACTIVATE* record = reinterpret_cast<const NMITEMACTIVATE*>(header);
    notice.item = record->iItem;
    notice.param = record->lParam;
  } else if (IsListDisplay(notice.code)) {
    const NMLVDISPINFOW* record = reinterpret_cast<const NMLVDISPINFOW*>(header);
    notice.item = record->item.iItem;
    notice.subItem = record->item.iSubItem;
    notice.mask = record->item.mask;
    notice.param = record->item.lParam;
    notice.hasText = record->item.pszText != nullptr;
    // In a display-info request the pointer is a buffer for the answer, whose contents mean
    // nothing yet, so only the label edits' text is read.
    if (notice.hasText && notice.code != LVN_GETDISPINFOW)
      notice.text = record->item.pszText;
  } else if (notice.code == LVN_ODCACHEHINT) {
    const NMLVCACHEHINT* record = reinterpret_cast<const NMLVCACHEHINT*>(header);
    notice.item = record->iFrom;
    notice.subItem = record->iTo;
  } else if (IsTreeRecord(notice.code)) {
    const NMTREEVIEWW* record = reinterpret_cast<const NMTREEVIEWW*>(header);
    notice.node = record->itemNew.hItem;
    notice.oldNode = record->itemOld.hItem;
    notice.changed = record->action;
    notice.newState = record->itemNew.state;
    // A deletion describes the node in itemOld, so the deleted node is found in oldNode and its
    // parameter is taken from there as well.
    notice.param = notice.code == TVN_DELETEITEMW ? record->itemOld.lParam : record->itemNew.lParam;
  } else if (IsTreeDisplay(notice.code)) {
    const NMTVDISPINFOW* record = reinterpret_cast<const NMTVDISPINFOW*>(header);
    notice.node = record->item.hItem;
    notice.mask = record->item.mask;
    notice.param = record->item.lParam;
    notice.hasText = record->item.pszText != nullptr;
    if (notice.hasText && notice.code != TVN_GETDISPINFOW)
      notice.text = record->item.pszText;
  }
  return notice;
}

// The parent: a pop-up window of the screen's size.
class ControlParent {
 public:
  static constexpr const WCHAR* kClass = u"CommonControlParent";
  using Answer = std::function<LRESULT(NMHDR*)>;

  // Proc reaches the object through s_current, which is therefore set before the window is created
  // and gets its first messages. There is one such pointer and one class name, so only one
  // ControlParent may live at a time.
  ControlParent() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = kClass;
    // A class brush given as a system colour is the colour's index plus one, which keeps index 0
    // apart from no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    s_current = this;
    m_window = CreateWindowExW(0, kClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                               GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
  }
  ~ControlParent() {
    // The test may have destroyed the window itself. s_current is cleared only after the pumping,
    // so notifications sent while the children go down are still recorded and answered. The class
    // goes last, as it cannot be unregistered while a window uses it.
    if (IsWindow(m_window))
      DestroyWindow(m_window);
    testing_support::PumpUntilIdle();
    s_current = nullptr;
    UnregisterClassW(kClass, nullptr);
  }
  ControlParent(const ControlParent&) = delete;
  ControlParent& operator=(const ControlParent&) = delete;

  HWND Window() const { return m_window; }

  // A child control of the parent.
  HWND Create(const WCHAR* className, DWORD style, RECT rect, int id = 100) {
    // The rectangle gives edges and the call wants a size: {10, 10, 230, 200} becomes 220 by 190
    // at 10, 10. For a child window the menu parameter carries the control's id.
    return CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, m_window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  // Answers notifications of a code (the last one set wins); others get 0.
  void AnswerWith(UINT code, Answer answer) { m_answers.emplace_back(code, std::move(answer)); }
  void ClearAnswers() { m_answers.clear(); }

  // A reference to the live list: further notifications add to it and Clear empties it, so keep a
  // copy of what must last. Of and Codes return copies.
  const std::vector<Notice>& Notices() const { return m_notices; }
  void Clear() { m_notices.clear(); }
  // The codes in order, without painting's (custom draw, display info,
  // cache hints) unless asked for.
  std::vector<UINT> Codes(bool withPainting = false) const {
    std::vector<UINT> codes;
    for (const Notice& notice : m_notices) {
      // How often a control paints depends on timing and on what is visible, so leaving these
      // codes out keeps an expected sequence stable.
      if (withPainting || !IsPainting(notice.code))
        codes.push_back(notice.code);
    }
    return codes;
  }
  std::vector<Notice> Of(UINT code) const {
    std::vector<Notice> found;
    for (const Notice& notice : m_notices) {
      if (notice.code == code)
        found.push_back(notice);
    }
    return found;
  }

  // Messages other than WM_NOTIFY the parent got (WM_COMMAND, WM_DRAWITEM ...).
  std::vector<UINT> m_otherMessages;
  // Answers the messages recorded in m_otherMessages; while it is empty they go on to
  // DefWindowProcW.
  std::function<LRESULT(UINT, WPARAM, LPARAM)> m_other;

 private:
  static bool IsPainting(UINT code) {
    return code == NM_CUSTOMDRAW || code == LVN_GETDISPINFOW || code == LVN_ODCACHEHINT || code == TVN_GETDISPINFOW;
  }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlParent* self = s_current;
    if (self && message == WM_NOTIFY) {
      NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
      // Recorded before any answer runs, so the notice shows what the control sent and not what
      // the answer wrote into the record.
      self->m_notices.push_back(Decode(header));
      // Searched from the back, so a later answer for a code hides an earlier one without removing
      // it. With two set for NM_CLICK, only the second runs.
      for (auto at = self->m_answers.rbegin(); at != self->m_answers.rend(); ++at) {
        if (at->first == header->code)
          return at->second(header);
      }
      return 0;
    }
    if (self && (message == WM_COMMAND || message == WM_DRAWITEM || message == WM_MEASUREITEM)) {
      self->m_otherMessages.push_back(message);
      if (self->m_other)
        return self->m_other(message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  static inline ControlParent* s_current = nullptr;
  HWND m_window = nullptr;
  std::vector<Notice> m_notices;
  std::vector<std::pair<UINT, Answer>> m_answers;
};

}  // namespace commctrl_test
