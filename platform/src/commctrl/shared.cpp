// Notifications, answered text and scrolling shared by the common controls.

#include "commctrl/commctrl_private.h"

#include <algorithm>

namespace platform::commctrl {

// Gives the controls their common way to notify a parent, take text from its answer, copy text
// out, scroll and measure. A notification is sent synchronously, so the parent's answers are in
// the caller's structure on return; without a parent the result is 0. The text helpers bound their
// lengths by the given capacity, terminator included.
LRESULT SendNotify(HWND control, UINT code, NMHDR* header) {
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  if (!parent)
    return 0;
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT SendNotify(HWND control, UINT code) {
  NMHDR header = {};
  return SendNotify(control, code, &header);
}

// The answered pointer wins over the buffer. At most capacity - 1 characters are read, so a buffer
// without a terminator is not overrun.
std::u16string AnsweredText(LPCWSTR answered, const WCHAR* buffer, int capacity) {
  const WCHAR* text = answered ? answered : buffer;
  if (!text || text == LPSTR_TEXTCALLBACKW || capacity <= 0)
    return std::u16string();
  size_t length = 0;
  const size_t most = static_cast<size_t>(capacity - 1);
  while (length < most && text[length])
    ++length;
  return std::u16string(text, length);
}

bool StartsWithIgnoringCase(const std::u16string& text, const WCHAR* prefix) {
  const size_t length = std::char_traits<char16_t>::length(prefix);
  return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

int CopyOut(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0)
    return 0;
  // One place is kept for the terminator: size 4 takes "abcdef" as "abc" and returns 3.
  const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  text.copy(out, count);
  out[count] = 0;
  return static_cast<int>(count);
}

int ScrollRequest(HWND window, int bar, WORD code, int current, int line, int page) {
  switch (code) {
    case SB_LINEUP: return current - line;
    case SB_LINEDOWN: return current + line;
    case SB_PAGEUP: return current - page;
    case SB_PAGEDOWN: return current + page;
    // Far beyond either end, yet halved so that a caller can still add an offset without overflow.
    // The caller has to clamp the result.
    case SB_TOP: return INT32_MIN / 2;
    case SB_BOTTOM: return INT32_MAX / 2;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      return GetScrollInfo(window, bar, &info) ? info.nTrackPos : current;
    }
    default: return current;
  }
}

void SetScrollBar(HWND window, int bar, int total, int page, int position) {
  // The range's upper end is inclusive: 10 rows give 0 to 9.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1),
                  static_cast<UINT>(std::max(0, page)), position, 0};
  SetScrollInfo(window, bar, &info, TRUE);
}

int TextWidth(HDC hdc, HFONT font, const std::u16string& text) {
  // The former font is put back afterwards, so the caller's device context is unchanged.
  HGDIOBJ previous = SelectObject(hdc, user::FontOr(font));
  SIZE size = {};
  GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(hdc, previous);
  return size.cx;
}

int TextWidth(HFONT font, const std::u16string& text) {
  HDC hdc = CreateCompatibleDC(nullptr);
  const int width = TextWidth(hdc, font, text);
  DeleteDC(hdc);
  return width;
}

}  // namespace platform::commctrl
