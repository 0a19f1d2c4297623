// The numbered choice list.

#include "foundation/ChoiceList.h"

#include "foundation/LayoutScale.h"

#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>

namespace {

// Shows a page of up to nine items and turns keys and taps into one posted choice. Both inputs go
// through Select, which moves the highlight, and ChooseSelected, which turns the page or posts the
// item's index. The page's first index and the selected row are shared by input and painting, and
// their sum is the item's index. BuildBackground has to run before rows are drawn or hit, because
// it sets their size; it does so on creation and again on size changes.
constexpr WCHAR kMoreText[] = u"More...";
// In layout units: the row's look follows the screen as every dialog does.
constexpr int kLabelX = 8;
constexpr int kIconSide = 16;
constexpr int kIconTextGap = 20;
constexpr int kFontHeight = 17;
// Rows are made a multiple of this many pixels high, and never less.
constexpr int kRowStep = 4;

// The array passes the address of its slot, not the item, hence the extra dereference. The text
// came from malloc and the item from new, so each is released its own way.
void DestroyChoiceItem(void* element) {
  ChoiceItem* item = *static_cast<ChoiceItem**>(element);
  if (!item)
    return;
  std::free(item->text);
  delete item;
}

HFONT CreateListFont() {
  LOGFONTW logFont = {};
  // A positive height is the cell height of the font, including its internal leading.
  logFont.lfHeight = LayoutScale::ScaleY(kFontHeight);
  logFont.lfWeight = FW_BOLD;
  logFont.lfPitchAndFamily = FF_SWISS;
  const WCHAR face[] = u"MS Sans Serif";
  // The count includes the terminating NUL, as sizeof covers the whole array.
  std::char_traits<char16_t>::copy(logFont.lfFaceName, face, sizeof face / sizeof face[0]);
  return CreateFontIndirectW(&logFont);
}


}  // namespace

ChoiceList::ChoiceList() : m_items(DestroyChoiceItem) {
  m_items.growStep = kArrayGrowStep;
}

ChoiceList::~ChoiceList() {
  if (m_memoryDc) {
    // A bitmap can't be deleted while a DC holds it, so the DC's first bitmap goes back in before
    // m_background is deleted.
    SelectObject(m_memoryDc, m_previousBitmap);
    DeleteDC(m_memoryDc);
  }
  if (m_background)
    DeleteObject(m_background);
  if (m_font)
    DeleteObject(m_font);
  m_items.Clear();
}

// A null text gives an empty row. Nothing is repainted here, so a caller that adds rows to a
// visible list has to invalidate it.
ChoiceItem* ChoiceList::AddItem(const WCHAR* text, HICON icon) {
  const size_t length = text ? std::char_traits<char16_t>::length(text) : 0;
  WCHAR* copy = static_cast<WCHAR*>(std::malloc((length + 1) * sizeof(WCHAR)));
  ChoiceItem* item = copy ? new (std::nothrow) ChoiceItem{copy, icon} : nullptr;
  if (!item) {
    std::free(copy);
    return nullptr;
  }
  std::char_traits<char16_t>::copy(copy, text ? text : u"", length);
  copy[length] = 0;
  // Until Append succeeds both blocks still belong to this function, so a failure frees them here.
  if (!m_items.Append(item)) {
    std::free(copy);
    delete item;
    return nullptr;
  }
  return item;
}

int ChoiceList::OnCreate(CREATESTRUCTW*) {
  m_notifyWindow = GetParent(m_hwnd);
  m_firstIndex = 0;
  m_selectedRow = 0;
  BuildBackground();
  return 0;
}

bool ChoiceList::ShowsMore() const {
  // With 9 items on the first page 8 < 8 fails and the ninth row shows its own item; with 10, 8 <
  // 9 holds and items 8 and 9 move to the next page.
  return m_firstIndex + kMoreRow < m_items.count - 1;
}

int ChoiceList::RowsOnPage() const {
  if (ShowsMore())
    return kRowsPerPage;
  // The rest can be zero for an empty list. With 10 items and the page at 8 it is 2.
  const int rest = m_items.count - m_firstIndex;
  return rest < kRowsPerPage ? (rest > 0 ? rest : 0) : kRowsPerPage;
}

void ChoiceList::InvalidateRow(int row) {
  RECT rect{0, row * m_rowHeight, m_rowWidth, (row + 1) * m_rowHeight};
  InvalidateRect(m_hwnd, &rect, FALSE);
}

void ChoiceList::Select(int row) {
  // Callers may pass -1 for a point outside the rows; it is ignored here, and so is the row
  // already selected, which saves a repaint.
  if (row < 0 || row >= RowsOnPage() || row == m_selectedRow)
    return;
  InvalidateRow(m_selectedRow);
  m_selectedRow = row;
  InvalidateRow(m_selectedRow);
}

// Callers move by kPageStep from 0, so the first index stays a multiple of 8.
void ChoiceList::ShowPage(int firstIndex) {
  m_firstIndex = firstIndex;
  m_selectedRow = 0;
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void ChoiceList::ChooseSelected() {
  // In an empty list row 0 is still the selected row, though no item is there to choose.
  if (m_selectedRow >= RowsOnPage())
    return;
  // Row 8 is tested together with ShowsMore because on a last page of nine it is an ordinary item.
  if (m_selectedRow == kMoreRow && ShowsMore()) {
    ShowPage(m_firstIndex + kPageStep);
    return;
  }
  // Posted rather than sent, so the parent acts after this key or tap has been handled. Row 3 of
  // the page at 8 posts 11.
  PostMessageW(m_notifyWindow, kChoiceMessage, static_cast<WPARAM>(m_firstIndex + m_selectedRow),
               reinterpret_cast<LPARAM>(m_hwnd));
}

void ChoiceList::OnKeyDown(WPARAM key) {
  const int rows = RowsOnPage();
  if (rows == 0)
    return;
  if (key == VK_RETURN) {
    ChooseSelected();
  } else if (key == VK_UP) {
    // Up and Down wrap round within the page; they never turn it.
    Select(m_selectedRow == 0 ? rows - 1 : m_selectedRow - 1);
  } else if (key == VK_DOWN) {
    Select(m_selectedRow >= rows - 1 ? 0 : m_selectedRow + 1);
  } else if ((key >= '1' && key <= '9') || (key >= 'A' && key <= 'I')) {
    // '3' and 'C' both give row 2. On a page with "More...", '9' or 'I' gives row 8 and so turns
    // the page.
    const int row = static_cast<int>(key >= 'A' ? key - 'A' : key - '1');
    if (row >= rows)
      return;
    Select(row);
    ChooseSelected();
  }
}

// The row of this page under a point of the client; -1 for none.
int ChoiceList::RowAt(LPARAM point) const {
  // The cast keeps the sign, so a point above the client is negative instead of a large row
  // number.
  const int y = static_cast<short>(HIWORD(point));
  if (y < 0 || m_rowHeight <= 0)
    return -1;
  const int row = y / m_rowHeight;
  return row < RowsOnPage() ? row : -1;
}

// A tap chooses its row as the row's key does: the stylus goes down on the
// row, which shows selected, and is lifted on it again.
void ChoiceList::OnPress(int row) {
  SetFocus(m_hwnd);
  m_pressedRow = row;
  Select(row);
}

void ChoiceList::OnRelease(int row) {
  const int pressed = m_pressedRow;
  // Cleared before choosing, so one press gives at most one choice. A press outside the rows left
  // -1 here, which the test for row >= 0 keeps from matching.
  m_pressedRow = -1;
  if (row >= 0 && row == pressed)
    ChooseSelected();
}

void ChoiceList::BuildBackground() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  // Rounded down to an even width: 241 becomes 240, and Paint fills the column left over.
  m_rowWidth = static_cast<int>(client.right) & ~1;
  // A ninth of the height, rounded down to whole steps; a client too low
  // for that still gets rows one step high.
  const int rowHeight = (static_cast<int>(client.bottom) / kRowsPerPage + 1) & ~(kRowStep - 1);
  // Has to stay above zero: Paint steps down the client by this height and would never reach the
  // bottom with 0. It is set before the early returns below, so hit testing works without a
  // bitmap.
  m_rowHeight = rowHeight > 0 ? rowHeight : kRowStep;
  if (!m_memoryDc) {
    HDC windowDc = GetDC(m_hwnd);
    m_memoryDc = CreateCompatibleDC(windowDc);
    ReleaseDC(m_hwnd, windowDc);
  }
  if (!m_memoryDc || m_rowWidth <= 0)
    return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_rowWidth;
  // Negative makes the bitmap top-down, so y counts from the row's top and the line lands at its
  // bottom.
  info.bmiHeader.biHeight = -m_rowHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(m_memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap)
    return;
  // The window's colour, as behind every other list, with a line of the
  // button face along the row's bottom between the rows.
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const COLORREF line = GetSysColor(COLOR_BTNFACE);
  // DIB lines are padded to 4 bytes: 238 pixels take 714 bytes and a stride of 716.
  const int stride = (m_rowWidth * 3 + 3) & ~3;
  const int lineHeight = GetSystemMetrics(SM_CYBORDER);
  for (int y = 0; y < m_rowHeight; ++y) {
    const COLORREF color = y >= m_rowHeight - lineHeight ? line : window;
    BYTE* row = static_cast<BYTE*>(bits) + static_cast<size_t>(y) * stride;
    for (int x = 0; x < m_rowWidth; ++x) {
      // A 24-bit DIB stores blue first, then green, then red.
      row[3 * x] = GetBValue(color);
      row[3 * x + 1] = GetGValue(color);
      row[3 * x + 2] = GetRValue(color);
    }
  }
  HGDIOBJ previous = SelectObject(m_memoryDc, bitmap);
  // Only the bitmap the DC started with is kept, for the destructor; later calls get the old
  // background here.
  if (!m_previousBitmap)
    m_previousBitmap = previous;
  // The old background can go now that the new one has taken its place in the DC.
  if (m_background)
    DeleteObject(m_background);
  m_background = bitmap;
}

void ChoiceList::PaintRow(HDC hdc, int row, bool landscape) {
  const int top = row * m_rowHeight;
  RECT rect{0, top, m_rowWidth, top + m_rowHeight};
  // The second test keeps an empty list from showing a highlighted row 0.
  const bool selected = row == m_selectedRow && row < RowsOnPage();
  if (selected) {
    FillRect(hdc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    BitBlt(hdc, 0, top, m_rowWidth, m_rowHeight, m_memoryDc, 0, 0, SRCCOPY);
    SetTextColor(hdc, RGB(0, 0, 0));
  }
  // The background is already drawn, so rows past the items or the ninth row end here as blank
  // ones.
  if (row >= kRowsPerPage || m_firstIndex + row >= m_items.count)
    return;
  const WCHAR label[2] = {static_cast<WCHAR>((landscape ? u'A' : u'1') + row), 0};
  const int labelX = LayoutScale::ScaleX(kLabelX);
  RECT labelRect{labelX, top, m_rowWidth, top + m_rowHeight};
  DrawTextW(hdc, label, 1, &labelRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  const ChoiceItem* item = ItemAt(m_firstIndex + row);
  const bool more = row == kMoreRow && ShowsMore();
  // On the "More..." row the item at this index exists but isn't shown; it becomes the first of
  // the next page.
  const WCHAR* text = more ? kMoreText : item->text;
  int textX = labelX + GetSystemMetrics(SM_CXSMICON);
  if (!more && item->icon) {
    // One vertical scale for both sides keeps the icon square. In a row 28 high a side of 16
    // starts 6 below the top.
    const int side = LayoutScale::ScaleY(kIconSide);
    DrawIconEx(hdc, textX, top + (m_rowHeight - side) / 2, item->icon, side, side, 0, nullptr, DI_NORMAL);
    textX += LayoutScale::ScaleX(kIconTextGap);
  }
  RECT textRect{textX, top, m_rowWidth, top + m_rowHeight};
  DrawTextW(hdc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void ChoiceList::Paint() {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(m_hwnd, &paint);
  if (!hdc)
    return;
  // Made at the first paint and kept until the list is destroyed.
  if (!m_font)
    m_font = CreateListFont();
  HGDIOBJ previousFont = SelectObject(hdc, m_font);
  SetBkMode(hdc, TRANSPARENT);
  const bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
  // Rows are whole steps high, so they may end short of the bottom: empty
  // rows go on to it, and the column an odd width leaves is filled, so
  // that nothing drawn there before (a closed menu) stays.
  RECT client;
  GetClientRect(m_hwnd, &client);
  RECT rightEdge{m_rowWidth, 0, client.right, client.bottom};
  if (rightEdge.right > rightEdge.left)
    FillRect(hdc, &rightEdge, GetSysColorBrush(COLOR_WINDOW));
  // Goes at least one row past the ninth and on until the bottom is covered. With a client 268
  // high and rows of 28, row 9 covers 252 to 280.
  for (int row = 0; row <= kRowsPerPage || row * m_rowHeight < client.bottom; ++row) {
    const RECT rect{0, row * m_rowHeight, m_rowWidth, (row + 1) * m_rowHeight};
    RECT visible;
    if (IntersectRect(&visible, &rect, &paint.rcPaint))
      PaintRow(hdc, row, landscape);
  }
  SelectObject(hdc, previousFont);
  EndPaint(m_hwnd, &paint);
}

LRESULT ChoiceList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Claims the keys from the dialog's own handling: Enter and Tab reach OnKeyDown, and
    // Dialog::MoveFocusByArrow leaves Up and Down to the list.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (position && !(position->flags & SWP_NOSIZE) &&
          (position->cx != m_rowWidth || position->cy != m_rowHeight)) {
        BuildBackground();
        InvalidateRect(m_hwnd, nullptr, FALSE);
      }
      break;
    }
    case WM_CHAR:
      if (wParam == VK_BACK) {
        if (m_firstIndex >= kPageStep)
          ShowPage(m_firstIndex - kPageStep);
        else
          PostMessageW(m_notifyWindow, WM_COMMAND, IDCANCEL, 0);
      }
      return 0;
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_LBUTTONDOWN: OnPress(RowAt(lParam)); return 0;
    case WM_LBUTTONUP: OnRelease(RowAt(lParam)); return 0;
    // Paint covers the client itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    default: break;
  }
  return Window::WindowProc(message, wParam, lParam);
}
