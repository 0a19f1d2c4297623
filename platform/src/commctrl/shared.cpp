// Notifications, answered text and scrolling shared by the common controls.

#include "commctrl/commctrl_private.h"

#include <algorithm>

namespace platform::commctrl {

LRESULT SendNotify(HWND control, UINT code, NMHDR* header) {
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  if (!parent)
    return 0;
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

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

int CopyOut(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0)
    return 0;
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
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1),
                  static_cast<UINT>(std::max(0, page)), position, 0};
  SetScrollInfo(window, bar, &info, TRUE);
}

HIMAGELIST CreateCheckBoxImageList() {
  const int size = GetSystemMetrics(SM_CXSMICON);
  constexpr COLORREF kKey = RGB(255, 0, 255);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2 * size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap)
    return nullptr;
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, bitmap);
  user::FillColor(hdc, RECT{0, 0, 2 * size, size}, kKey);
  const int inset = GetSystemMetrics(SM_CXEDGE);
  for (int checked = 0; checked < 2; ++checked) {
    RECT box{checked * size + inset, inset, (checked + 1) * size - inset, size - inset};
    DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0));
  }
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  HIMAGELIST list = ImageList_Create(size, size, ILC_MASK, 2, 0);
  if (list && ImageList_AddMasked(list, bitmap, kKey) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  DeleteObject(bitmap);
  return list;
}

int TextWidth(HFONT font, const std::u16string& text) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, user::FontOr(font));
  SIZE size = {};
  GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  return size.cx;
}

}  // namespace platform::commctrl
