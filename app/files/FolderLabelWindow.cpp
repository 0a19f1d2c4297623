#include "app/files/FolderLabelWindow.h"

#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/TextFit.h"

#include <cwchar>
#include <new>

namespace {

constexpr int kIconLeft = 3;
constexpr int kTextGap = 4;
// Room kept free before the right frame line (two pixels of frame and a
// gap), so the last letter of the path is never cut by the frame.
constexpr int kTextRightMargin = 4;
const WCHAR kEllipsis[] = u"...";

int TextWidth(HDC dc, const WCHAR* text) {
  SIZE size = {};
  int fit = 0;
  GetTextExtentExPointW(dc, text, static_cast<int>(wcslen(text)), 0, &fit, nullptr, &size);
  return size.cx;
}

}  // namespace

void ShortenFolderPath(HDC dc, const WCHAR* path, int maxWidth, WCHAR* out, int outChars) {
  if (outChars <= 0)
    return;
  out[0] = 0;
  if (!path)
    return;
  if (TextWidth(dc, path) <= maxWidth) {
    wcsncpy(out, path, outChars - 1);
    out[outChars - 1] = 0;
    return;
  }
  // The "..." is shown too, so a tail fits in what it leaves.
  const int tailWidth = maxWidth - TextWidth(dc, kEllipsis);
  const WCHAR* tail = nullptr;
  for (const WCHAR* p = path + 1; *p; ++p) {
    if (*p != u'\\')
      continue;
    tail = p;  // the last one stays when none fits
    if (TextWidth(dc, p) <= tailWidth)
      break;
  }
  if (!tail)
    tail = path;
  swprintf(out, outChars, u"%s%s", kEllipsis, tail);
}

FolderLabelWindow* FolderLabelWindow::Create(HWND parent, const RECT& rect, UINT id) {
  FolderLabelWindow* label = new (std::nothrow) FolderLabelWindow();
  if (!label)
    return nullptr;
  if (!label->Window::Create(u"static", WS_CHILD | WS_VISIBLE, &rect, nullptr, parent, id)) {
    delete label;
    return nullptr;
  }
  label->m_images = GetShellImageList();
  return label;
}

FolderLabelWindow::~FolderLabelWindow() {
  FreeShellItem(m_folder);
  if (m_images)
    ImageList_Destroy(m_images);
}

void FolderLabelWindow::OnDetached() { delete this; }

void FolderLabelWindow::TakeFolder(ShellItem* folder) {
  FreeShellItem(m_folder);
  m_folder = folder;
  m_imageIndex = 0;
  if (m_folder && m_folder->folder && m_folder->folder->GetIconIndex(m_folder, kIconLibrary, &m_imageIndex) < 0)
    m_imageIndex = 0;
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

LRESULT FolderLabelWindow::GetText(WCHAR* buffer, int chars) const {
  if (!buffer || chars <= 0)
    return 0;
  buffer[0] = 0;
  if (m_folder && m_folder->folder)
    m_folder->folder->GetDisplayNameOf(m_folder, kDisplayFullPath, buffer, static_cast<UINT>(chars));
  return static_cast<LRESULT>(wcslen(buffer));
}

LRESULT FolderLabelWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      ShellItem* folder = nullptr;
      const WCHAR* path = reinterpret_cast<const WCHAR*>(lParam);
      if (path && path[0] && ItemFromPath(path, &folder) != 0)
        folder = nullptr;
      TakeFolder(folder);
      return TRUE;
    }
    case WM_GETTEXT:
      return GetText(reinterpret_cast<WCHAR*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: {
      WCHAR path[MAX_PATH];
      return GetText(path, MAX_PATH);
    }
    case WM_SETFONT:
      m_font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam))
        InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(m_font);
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case kLabelGetFolder:
      if (lParam)
        *reinterpret_cast<ShellItem**>(lParam) = m_folder;
      return m_folder ? 1 : 0;
    case kLabelSetFolder:
      TakeFolder(reinterpret_cast<ShellItem*>(lParam));
      return 1;
    case kLabelAnswerOne1:
    case kLabelAnswerOne2:
      return 1;
    default:
      return Window::WindowProc(message, wParam, lParam);
  }
}

void FolderLabelWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hwnd, &paint);
  if (!dc)
    return;
  RECT rect;
  GetClientRect(m_hwnd, &rect);
  rect.top -= 1;
  DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH);
  const int height = rect.bottom - rect.top;
  const int iconWidth = GetSystemMetrics(SM_CXSMICON);
  const int iconHeight = GetSystemMetrics(SM_CYSMICON);
  // An icon taller than the room between the frame lines keeps its top
  // (the folder's lid) and gives up its lowest rows to the bottom line.
  const int room = rect.bottom - GetSystemMetrics(SM_CYBORDER);
  const int iconTop = iconHeight > room ? 0 : rect.top + (height - iconHeight) / 2;
  if (m_folder && m_images)
    ImageList_Draw(m_images, m_imageIndex, dc, kIconLeft, iconTop, ILD_TRANSPARENT);
  HGDIOBJ previousFont = m_font ? SelectObject(dc, m_font) : nullptr;
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  WCHAR path[MAX_PATH];
  GetText(path, MAX_PATH);
  // The line is centred between the frame's lines; one taller than the room
  // between them rests on the bottom line, giving up the blank leading at
  // its top rather than its descenders.
  RECT textRect = rect;
  textRect.bottom -= GetSystemMetrics(SM_CYBORDER);
  textRect.top = 0;
  const int lineHeight = OneLineHeight(dc);
  if (lineHeight > textRect.bottom - textRect.top)
    textRect.top = textRect.bottom - lineHeight;
  textRect.left = iconWidth + kTextGap;
  textRect.right = rect.right - kTextRightMargin;
  WCHAR shown[MAX_PATH + 4];
  ShortenFolderPath(dc, path, textRect.right - textRect.left, shown, MAX_PATH + 4);
  // A last folder name wider than the label on its own ends in "...".
  DrawTextW(dc, shown, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT | DT_END_ELLIPSIS);
  if (previousFont)
    SelectObject(dc, previousFont);
  EndPaint(m_hwnd, &paint);
}
