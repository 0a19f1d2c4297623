// The hyperlink control.

#include "foundation/WebLink.h"

#include "foundation/GeneralHelpers.h"

#include <shellapi.h>

#include <new>
#include <string>

namespace {

constexpr COLORREF kLinkColor = 0xFF0000;  // blue
constexpr WCHAR kMailPrefix[] = u"mailto:";
// The characters of kMailPrefix without its terminator; Activate both compares this many and skips
// them to reach the address.
constexpr int kMailPrefixLength = 7;
constexpr WCHAR kNewMailProgram[] = u"\\windows\\TMail.exe";
constexpr int kCommandChars = 3 * kWebLinkMaxUrl + 16;  // every character may become a %xx code

// Null until Create has stored the data and again after Destroy has cleared it; WebLinkProc tests
// for this before it touches any state.
WebLinkData* DataOf(HWND window) {
  return reinterpret_cast<WebLinkData*>(GetWindowLongW(window, 0));
}

// out must hold most + 1 characters, which is why the arrays in WebLinkData are one longer than
// their limits. Null text gives an empty string.
void CopyCut(WCHAR* out, const WCHAR* text, int most) {
  int length = 0;
  while (text && length < most && text[length]) {
    out[length] = text[length];
    ++length;
  }
  out[length] = 0;
}

// Counts as WM_GETTEXT does: size includes the terminator, the result does not. "links" with a
// size of 4 gives "lin" and 3.
int CopyOut(const WCHAR* text, WCHAR* out, WPARAM size) {
  if (!out || size == 0)
    return 0;
  int copied = 0;
  while (text[copied] && static_cast<WPARAM>(copied) + 1 < size) {
    out[copied] = text[copied];
    ++copied;
  }
  out[copied] = 0;
  return copied;
}

// An underlined copy of the font, or of the stock system font when the font
// is missing or cannot be read.
HFONT UnderlinedCopy(HFONT font) {
  LOGFONTW logFont = {};
  if (!font || GetObjectW(font, sizeof logFont, &logFont) != sizeof logFont)
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof logFont, &logFont);
  logFont.lfUnderline = TRUE;
  // The caller owns the new font; the one passed in is only read.
  return CreateFontIndirectW(&logFont);
}

void Repaint(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
}

void StartMail(const WCHAR* address) {
  WCHAR arguments[kCommandChars];
  FormatMailArguments(address, arguments, kCommandChars);
  // The presence of the newer program's file decides which of the two is started.
  const WCHAR* program = GetFileAttributesW(kNewMailProgram) != INVALID_FILE_ATTRIBUTES ? u"TMail.exe" : u"PMail.exe";
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(program, arguments, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process)) {
    // Nothing waits for the mail program, so both handles are given up at once; closing them does
    // not end the process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

void OpenBrowser(const WCHAR* url) {
  WCHAR parameters[kCommandChars];
  FormatUrlArgument(url, parameters, kCommandChars);
  SHELLEXECUTEINFOW execute = {};
  execute.cbSize = sizeof execute;
  execute.lpVerb = u"open";
  execute.lpFile = u"iexplore.exe";
  execute.lpParameters = parameters;
  execute.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&execute);
}

void Activate(const WebLinkData& data) {
  if (_wcsnicmp(data.url, kMailPrefix, kMailPrefixLength) == 0) {
    StartMail(data.url + kMailPrefixLength);
    return;
  }
  if (data.url[0]) {
    OpenBrowser(data.url);
    return;
  }
  // Without an address the link acts like a button: the parent gets WM_COMMAND with its id and
  // notification code 0, the code of a click. It is posted, so the parent handles it after this
  // call has returned and may then destroy the link. A link with id 0 reports nothing.
  const int id = GetDlgCtrlID(data.window);
  if (id != 0)
    PostMessageW(GetParent(data.window), WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(data.window));
}

// Up and Down move the focus to the previous or next sibling, wrapping.
void MoveFocus(HWND window, WPARAM key) {
  HWND next = GetWindow(window, key == VK_UP ? GW_HWNDPREV : GW_HWNDNEXT);
  if (!next)
    next = GetWindow(window, key == VK_UP ? GW_HWNDLAST : GW_HWNDFIRST);
  if (next)
    SetFocus(next);
}

void Paint(WebLinkData* data) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(data->window, &paint);
  if (!hdc)
    return;
  // Covers a link that was never sent WM_SETFONT; the font is kept for later paints and deleted in
  // Destroy.
  if (!data->font)
    data->font = UnderlinedCopy(nullptr);
  RECT client;
  GetClientRect(data->window, &client);
  const LONG_PTR style = GetWindowLongW(data->window, GWL_STYLE);
  const UINT align = (style & SS_CENTER) ? DT_CENTER : (style & SS_RIGHT) ? DT_RIGHT : DT_LEFT;
  HGDIOBJ previousFont = SelectObject(hdc, data->font);
  SetTextColor(hdc, kLinkColor);
  SetBkMode(hdc, TRANSPARENT);
  DrawTextW(hdc, data->text, -1, &client, DT_SINGLELINE | DT_NOPREFIX | align);
  // A font must not stay selected in a device context when it is deleted, and data->font can be
  // replaced at the next WM_SETFONT.
  SelectObject(hdc, previousFont);
  if (GetFocus() == data->window) {
    const bool highlight = IsOsVersion5() != FALSE;
    HPEN pen = highlight ? CreatePen(PS_SOLID, GetSystemMetrics(SM_CXBORDER), GetSysColor(COLOR_HIGHLIGHT))
                         : static_cast<HPEN>(GetStockObject(BLACK_PEN));
    HGDIOBJ previousPen = SelectObject(hdc, pen);
    // Rectangle also fills its inside; the hollow brush keeps the text just drawn visible.
    HGDIOBJ previousBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, client.left, client.top, client.right, client.bottom);
    SelectObject(hdc, previousBrush);
    SelectObject(hdc, previousPen);
    // Only the created pen is deleted, and only after it is selected out; BLACK_PEN is a stock
    // object.
    if (highlight)
      DeleteObject(pen);
  }
  EndPaint(data->window, &paint);
}

LRESULT Create(HWND window, const CREATESTRUCTW* create) {
  WebLinkData* data = new (std::nothrow) WebLinkData;
  // Answering WM_CREATE with -1 makes the window's creation fail, so no link exists without its
  // data.
  if (!data)
    return -1;
  data->window = window;
  data->module = create ? create->hInstance : nullptr;
  CopyCut(data->text, create ? create->lpszName : nullptr, kWebLinkMaxText);
  // The window class has to reserve extra window bytes for this pointer.
  SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(data));
  return 0;
}

void Destroy(HWND window, WebLinkData* data) {
  if (data->font)
    DeleteObject(data->font);
  if (data->background)
    DeleteObject(data->background);
  delete data;
  // Clearing the slot makes DataOf return null, so a message that arrives after WM_DESTROY cannot
  // reach the deleted data.
  SetWindowLongW(window, 0, 0);
}

}  // namespace

void FormatMailArguments(const WCHAR* address, WCHAR* out, int size) {
  WCHAR kept[kWebLinkMaxUrl + 1];
  int length = 0;
  for (int i = 0; address && address[i] && length < kWebLinkMaxUrl; ++i) {
    if (address[i] != u'"')
      kept[length++] = address[i];
  }
  kept[length] = 0;
  swprintf(out, static_cast<size_t>(size), u"-to \"%s\" -OId", kept);
}

void FormatUrlArgument(const WCHAR* url, WCHAR* out, int size) {
  std::u16string encoded;
  for (int i = 0; url && url[i]; ++i) {
    if (url[i] == u'"')
      encoded += u"%22";
    else if (url[i] == u' ')
      encoded += u"%20";
    else
      encoded += url[i];
  }
  // Room for the quotes and the terminator; a cut keeps codes whole.
  const size_t room = size > 3 ? static_cast<size_t>(size - 3) : 0;
  // With size 8 there is room for 5 characters: "abcd e" is encoded as "abcd%20e" and cut to
  // "abcd%". The last "%" is at 4 and its code would end at 7, beyond 5, so the text is cut again
  // to "abcd".
  if (encoded.size() > room) {
    encoded.resize(room);
    const size_t percent = encoded.rfind(u'%');
    if (percent != std::u16string::npos && percent + 3 > encoded.size())
      encoded.resize(percent);
  }
  // Size 3 still holds an empty pair of quotes and the terminator; below that the result is an
  // empty string, or nothing is written when size is 0 or less.
  if (size < 3) {
    if (size > 0)
      out[0] = 0;
    return;
  }
  const std::u16string quoted = u"\"" + encoded + u"\"";
  quoted.copy(out, quoted.size());
  out[quoted.size()] = 0;
}

LRESULT CALLBACK WebLinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the data is looked up, because this message creates it.
  if (message == WM_CREATE)
    return Create(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
  WebLinkData* data = DataOf(window);
  if (!data)
    return 1;
  switch (message) {
    case WM_DESTROY: Destroy(window, data); return 0;
    case kWebLinkSetBackground:
      if (data->background)
        DeleteObject(data->background);
      // The link owns this brush until the next colour or Destroy. Unlike a new address, a new
      // colour asks for no repaint and shows at the next erase.
      data->background = CreateSolidBrush(static_cast<COLORREF>(wParam));
      return 1;
    case kWebLinkSetUrl:
      CopyCut(data->url, reinterpret_cast<const WCHAR*>(lParam), kWebLinkMaxUrl);
      Repaint(window);
      return 1;
    case kWebLinkGetUrl: return CopyOut(data->url, reinterpret_cast<WCHAR*>(lParam), wParam);
    case WM_SETTEXT:
      CopyCut(data->text, reinterpret_cast<const WCHAR*>(lParam), kWebLinkMaxText);
      Repaint(window);
      return 1;
    case WM_GETTEXT: return CopyOut(data->text, reinterpret_cast<WCHAR*>(lParam), wParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(std::char_traits<char16_t>::length(data->text));
    case WM_SETFONT: {
      // The sender keeps its own font; the link draws with an underlined copy. lParam is the
      // message's redraw flag.
      HFONT font = UnderlinedCopy(reinterpret_cast<HFONT>(wParam));
      if (data->font)
        DeleteObject(data->font);
      data->font = font;
      if (lParam)
        Repaint(window);
      return 1;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Repaint(window); return 1;
    case WM_GETDLGCODE: return DLGC_WANTTAB;
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN)
        MoveFocus(window, wParam);
      return 1;
    case WM_CHAR:
      if (wParam != u'\r')
        return 1;
      Activate(*data);
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      // The brush from GetSysColorBrush belongs to the system, so it is neither stored nor
      // deleted.
      FillRect(reinterpret_cast<HDC>(wParam), &client, data->background ? data->background : GetSysColorBrush(COLOR_STATIC));
      return 1;
    }
    case WM_PAINT: Paint(data); return 0;
    // Other messages do not go on to DefWindowProcW, so a message the link should react to needs a
    // case of its own here.
    default: return 1;
  }
}
