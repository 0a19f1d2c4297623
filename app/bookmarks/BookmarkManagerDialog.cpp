/*
 * Shows a two-level tree, recordings and their bookmarks, as the flat array m_rows, in which a
 * row's index is also its item index in the list control. A tap or command changes m_expanded or
 * the collection, and Refill then rebuilds m_rows and the list items together. The control stores
 * no row text: its callbacks and DrawRow both get it from RowText. Rows and m_expanded are bare
 * pointers into the borrowed collection, so code that removes something must clear the rows, reset
 * m_expanded if its entry went, and refill. Edits set m_modified, which makes Close ask about
 * saving.
 */
#include "app/bookmarks/BookmarkManagerDialog.h"

#include "app/settings/AppServices.h"
#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkTextDialog.h"
#include "foundation/LayoutScale.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"

namespace {

constexpr COLORREF kEntryColor = RGB(207, 207, 207);
constexpr COLORREF kBookmarkColor = RGB(185, 211, 255);
constexpr COLORREF kSelectedColor = RGB(16, 85, 181);
constexpr COLORREF kLightLineColor = RGB(233, 233, 233);
constexpr COLORREF kDarkLineColor = RGB(98, 98, 98);

// Widths in border widths: the image column, and a bookmark row's indent.
constexpr int kImageColumnBorders = 14;
constexpr int kBookmarkIndentBorders = 7;
constexpr int kRowHeightUnits = 17;
constexpr int kListFontHeight = -11;
constexpr int kRowImageCount = 4;
// Never displayed: UpdateColumns measures it to size the time column.
const WCHAR kWidestTime[] = u"99:99:99";

// Images of an entry row: collapsed or expanded, each plain and selected.
constexpr int kCollapsedImage = 0;
constexpr int kExpandedImage = 2;

int Border() {
  return GetSystemMetrics(SM_CXBORDER);
}

// The four row images of bitmap IDB_BOOKMARK_ROWS, drawn for one border
// width, stretched to the screen's.
HIMAGELIST LoadRowImages() {
  HBITMAP source = LoadBitmapW(ResourceInstance, MAKEINTRESOURCEW(IDB_BOOKMARK_ROWS));
  BITMAP info = {};
  // A bitmap narrower than four pixels would give images of width zero.
  if (!source || !GetObjectW(source, sizeof info, &info) || info.bmWidth < kRowImageCount) {
    if (source)
      DeleteObject(source);
    return nullptr;
  }
  const int factor = Border();
  const int width = info.bmWidth * factor;
  const int height = info.bmHeight * factor;
  HBITMAP scaled = CreateStretchedBitmap(source, width, height);
  HIMAGELIST list = scaled ? ImageList_Create(width / kRowImageCount, height, ILC_COLOR, kRowImageCount, 0) : nullptr;
  // ImageList_Add copies the pixels, so both bitmaps can be deleted below whether it succeeds or
  // not.
  if (list && ImageList_Add(list, scaled, nullptr) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  if (scaled)
    DeleteObject(scaled);
  DeleteObject(source);
  return list;
}

// Resetting the handle makes a second call for the same object do nothing.
template <typename Handle>
void DeleteAndForget(Handle* handle) {
  if (*handle)
    DeleteObject(*handle);
  *handle = nullptr;
}

}  // namespace

BookmarkManagerDialog::BookmarkManagerDialog(HWND parent, BookmarkCollection* collection)
    : Dialog(IDD_BOOKMARK_MANAGER, parent), m_collection(collection) {}

BookmarkManagerDialog::~BookmarkManagerDialog() {
  m_rows.Clear();
}

// Null for an index outside the rows, which lets callers pass on the -1 of SelectedRow unchecked.
// The pointer leads into m_rows, so it must not be used after the rows are cleared or rebuilt.
const BookmarkManagerDialog::Row* BookmarkManagerDialog::RowAt(int index) const {
  if (index < 0 || index >= m_rows.count)
    return nullptr;
  return &m_rows.items[index];
}

// Searches from before the first item; as the list is single-select, the first hit is the only
// one. Gives -1 when nothing is selected or the list does not exist yet.
int BookmarkManagerDialog::SelectedRow() const {
  if (!m_list.Handle())
    return -1;
  return static_cast<int>(SendMessageW(m_list.Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// --- Opening and closing ---------------------------------------------------------------

BOOL BookmarkManagerDialog::OnInitDialog() {
  if (!CreateDrawingTools() || !CreateList()) {
    EndDialog(IDCANCEL);
    return 1;
  }
  SetFocus(m_list.Handle());
  // The first recording starts expanded, so row 0 is that recording and row 1 its first bookmark,
  // the one selected here. With an empty collection Refill lowers the 1 to -1 and selects nothing.
  m_expanded = m_collection->GetCount() > 0 ? m_collection->GetAt(0) : nullptr;
  Refill(1);
  InitFullScreen(IDR_MENUBAR_BOOKMARK_MANAGER);
  SetForegroundWindow(m_hwnd);
  return 0;  // the list has the focus
}

BOOL BookmarkManagerDialog::CreateDrawingTools() {
  m_entryBrush = CreateSolidBrush(kEntryColor);
  m_bookmarkBrush = CreateSolidBrush(kBookmarkColor);
  m_selectedBrush = CreateSolidBrush(kSelectedColor);
  m_lightPen = CreatePen(PS_SOLID, 1, kLightLineColor);
  m_darkPen = CreatePen(PS_SOLID, 1, kDarkLineColor);
  m_font = CreateSystemFont(FALSE, kListFontHeight, FALSE);
  m_images = LoadRowImages();
  // m_images is left out on purpose of the test, since the code that uses it checks for null; the
  // brushes, pens and font are used unchecked in DrawRow and must exist.
  return m_entryBrush && m_bookmarkBrush && m_selectedBrush && m_lightPen && m_darkPen && m_font;
}

// Needs the font and images of CreateDrawingTools. Because of LVS_OWNERDRAWFIXED the list asks for
// its row height with WM_MEASUREITEM and has its rows painted through WM_DRAWITEM, both sent to
// this dialog.
BOOL BookmarkManagerDialog::CreateList() {
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                              WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                  LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
                              0, 0, 10, 10, m_hwnd, reinterpret_cast<HMENU>(IDC_BOOKMARK_LIST), nullptr, nullptr);
  if (!list || !m_list.Attach(list))
    return FALSE;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
  if (m_images)
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
  // Without a background color of its own the control leaves the erasing to BookmarkListView,
  // which fills only below the rows.
  SendMessageW(list, LVM_SETBKCOLOR, 0, CLR_NONE);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  // Column 0 keeps this width; the other two are starting values that UpdateColumns replaces.
  const int widths[] = {kImageColumnBorders * Border(), 118, 67};
  for (int column = 0; column < 3; ++column) {
    LVCOLUMNW info = {};
    info.mask = LVCF_FMT | LVCF_WIDTH;
    info.fmt = column == 0 ? LVCFMT_IMAGE : LVCFMT_LEFT;
    info.cx = widths[column];
    if (SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info)) < 0)
      return FALSE;
  }
  return TRUE;
}

void BookmarkManagerDialog::OnDestroy() {
  m_rows.Clear();
  // The list goes before the font that WM_SETFONT gave it.
  if (m_list.Handle())
    DestroyWindow(m_list.Handle());
  DeleteAndForget(&m_entryBrush);
  DeleteAndForget(&m_bookmarkBrush);
  DeleteAndForget(&m_selectedBrush);
  DeleteAndForget(&m_lightPen);
  DeleteAndForget(&m_darkPen);
  DeleteAndForget(&m_font);
  if (m_images)
    ImageList_Destroy(m_images);
  m_images = nullptr;
}

void BookmarkManagerDialog::Close(int result) {
  if (m_modified && !Ask(IDS_ASK_SAVE_CHANGES, MB_ICONQUESTION))
    result = IDCANCEL;
  EndDialog(result);
}

// TRUE only for Yes; a message box that could not be shown returns 0 and so counts as No.
BOOL BookmarkManagerDialog::Ask(UINT stringId, UINT icon) const {
  WCHAR question[kSharedTextBufferChars];
  LoadResString(stringId, question, kSharedTextBufferChars);
  return MessageBoxW(m_hwnd, question, TheAppServices.GetTitle(), MB_YESNO | icon) == IDYES;
}

// --- Rows --------------------------------------------------------------------------------

int BookmarkManagerDialog::FindRow(const Row& wanted) const {
  for (int i = 0; i < m_rows.count; ++i) {
    const Row& row = m_rows.items[i];
    if ((row.kind & 3) == (wanted.kind & 3) && row.entry == wanted.entry && row.bookmark == wanted.bookmark)
      return i;
  }
  return -1;
}

// Rebuilds everything from the collection and m_expanded, so both must be up to date before the
// call. Only the entry equal to m_expanded contributes bookmark rows, which is why expanding one
// recording collapses the other.
void BookmarkManagerDialog::Refill(int selectIndex) {
  const Row* selected = RowAt(SelectedRow());
  // The selected row is copied before its array is cleared, and read before deleting the items
  // loses the selection. Afterwards the pointer selected serves only as a null test.
  const Row remembered = selected ? *selected : Row{0, nullptr, nullptr};
  SendMessageW(m_list.Handle(), LVM_DELETEALLITEMS, 0, 0);
  m_rows.Clear();
  for (int i = 0; i < m_collection->GetCount(); ++i) {
    RecordingBookmarks* entry = m_collection->GetAt(i);
    const bool expanded = entry == m_expanded;
    Row* row = m_rows.Add(1);
    if (!row)
      break;
    *row = Row{expanded ? kEntryRow | kExpandedFlag : kEntryRow, entry, nullptr};
    for (int j = 0; expanded && j < entry->GetCount(); ++j) {
      row = m_rows.Add(1);
      if (!row)
        break;
      *row = Row{kBookmarkRow, entry, entry->GetAt(j)};
    }
  }
  if (selectIndex == kRememberSelection) {
    selectIndex = selected ? FindRow(remembered) : -1;
    // While expanding, the selection moves from the entry to the row below, its first bookmark. If
    // B in row 1 of A, B is expanded with two bookmarks, the rows become A, B, b1, b2 and row 2 is
    // selected. Without a row below, the entry stays selected.
    if (m_expanding && selectIndex >= 0)
      selectIndex = selectIndex + 1 < m_rows.count ? selectIndex + 1 : selectIndex;
  }
  // Also turns any index into -1, no selection, when there are no rows.
  if (selectIndex >= m_rows.count)
    selectIndex = m_rows.count - 1;
  InsertRows(selectIndex);
  // While expanding, the view is reckoned from the entry's own row, one above the selection, so
  // that the entry stays visible with its bookmarks.
  RevealFrom(m_expanding && selectIndex > 0 ? selectIndex - 1 : selectIndex);
  // Comes after the rows are in, because the row count decides whether room for a scroll bar is
  // set aside.
  UpdateColumns();
  SetFocus(m_list.Handle());
}

// Fills the emptied list from m_rows in the same order, so that item i is row i; RowAt relies on
// this when it is given an item index.
void BookmarkManagerDialog::InsertRows(int selected) {
  for (int i = 0; i < m_rows.count; ++i) {
    const Row& row = m_rows.items[i];
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_PARAM;
    item.iItem = i;
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = (row.kind & kExpandedFlag) ? kExpandedImage : kCollapsedImage;
    item.lParam = i;
    if (i == selected) {
      item.state = LVIS_SELECTED | LVIS_FOCUSED;
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    }
    SendMessageW(m_list.Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // Every text comes from LVN_GETDISPINFOW.
    LVITEMW subItem = {};
    subItem.pszText = LPSTR_TEXTCALLBACKW;
    for (subItem.iSubItem = 1; subItem.iSubItem <= 2; ++subItem.iSubItem)
      SendMessageW(m_list.Handle(), LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&subItem));
  }
}

// Brings the rows below first into view, as far as a page reaches.
void BookmarkManagerDialog::RevealFrom(int first) {
  if (first < 0 || m_rows.count == 0)
    return;
  const int perPage = static_cast<int>(SendMessageW(m_list.Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
  // The last row that fits on a page starting at first: with first 1 and 10 rows a page it is row
  // 10, cut to row 3 if there are only 4 rows. The refilled list starts at its top, so making that
  // row visible scrolls no further than needed.
  int last = first + (perPage > 0 ? perPage : 1) - 1;
  if (last >= m_rows.count)
    last = m_rows.count - 1;
  SendMessageW(m_list.Handle(), LVM_ENSUREVISIBLE, last, FALSE);
}

void BookmarkManagerDialog::Expand() {
  const Row* row = RowAt(SelectedRow());
  if (!row)
    return;
  m_expanded = row->entry;
  // Set for this one Refill only; left on, later refills would keep moving the selection down a
  // row.
  m_expanding = TRUE;
  Refill(kRememberSelection);
  m_expanding = FALSE;
}

// The selection survives if it was on an entry. A selected bookmark loses its row, FindRow returns
// -1 and nothing is selected.
void BookmarkManagerDialog::Collapse() {
  m_expanded = nullptr;
  Refill(kRememberSelection);
}

// The action of a tap or activation: a bookmark opens, an entry toggles. Each branch may rebuild
// the rows or end the dialog, so row must not be used after it.
void BookmarkManagerDialog::ActOnSelection() {
  const Row* row = RowAt(SelectedRow());
  if (!row)
    return;
  if (row->kind == kBookmarkRow)
    OpenSelected();
  else if (row->kind & kExpandedFlag)
    Collapse();
  else
    Expand();
}

// --- Commands ----------------------------------------------------------------------------

BOOL BookmarkManagerDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_BOOKMARK_OPEN:
      OpenSelected();
      return 1;
    case IDC_BOOKMARK_EDIT_TEXT:
      EditSelectedText();
      return 1;
    case IDC_BOOKMARK_DELETE:
      if (Ask(IDS_ASK_DELETE_BOOKMARK, MB_ICONEXCLAMATION))
        DeleteSelected();
      return 1;
    case IDC_BOOKMARK_DELETE_ALL:
      if (Ask(IDS_ASK_DELETE_ALL_BOOKMARKS, MB_ICONEXCLAMATION))
        DeleteAll();
      return 1;
    case IDC_BOOKMARK_CLEAN_UP:
      if (Ask(IDS_ASK_PURGE_BOOKMARKS, MB_ICONEXCLAMATION))
        CleanUp();
      return 1;
    case IDOK:
    case kDoneCommand:
      Close(IDOK);
      return 1;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}

// Open and Edit Text are not decided here; their handlers do nothing unless a bookmark row is
// selected.
int BookmarkManagerDialog::GetCommandState(UINT commandId, int*, PopupMenu*) {
  switch (commandId) {
    case IDC_BOOKMARK_DELETE:
      return SelectedRow() >= 0 ? kCommandEnable : kCommandGray;
    case IDC_BOOKMARK_DELETE_ALL:
    case IDC_BOOKMARK_CLEAN_UP:
      return m_collection->GetCount() > 0 ? kCommandEnable : kCommandGray;
    default:
      return kCommandStateUnchanged;
  }
}

void BookmarkManagerDialog::OpenSelected() {
  const Row* row = RowAt(SelectedRow());
  if (!row || row->kind != kBookmarkRow)
    return;
  // Stays set even if Close turns the result into IDCANCEL, so the result, not this pointer, tells
  // whether to open the bookmark.
  m_chosen = row->bookmark;
  Close(kBookmarkOpenResult);
}

void BookmarkManagerDialog::EditSelectedText() {
  const Row* row = RowAt(SelectedRow());
  if (!row || row->kind != kBookmarkRow)
    return;
  BookmarkTextDialog dialog(m_hwnd, FALSE, row->bookmark->GetText());
  const int result = dialog.DoModal();
  if (result != IDOK && result != static_cast<int>(kDoneCommand))
    return;
  const WCHAR* text = dialog.GetText();
  // An emptied text is stored as null, that is, as no text. If the text cannot be set, the dialog
  // does not count as modified.
  if (!row->bookmark->SetText(text[0] ? text : nullptr))
    return;
  // The rows still point at the same bookmarks, so a repaint that fetches the new text is enough
  // and no Refill is needed.
  InvalidateRect(m_list.Handle(), nullptr, TRUE);
  m_modified = TRUE;
}

// Removes the selected bookmark, or a whole recording if an entry row is selected. A recording
// that loses its last bookmark is removed too, so no empty entry is left behind.
void BookmarkManagerDialog::DeleteSelected() {
  int index = SelectedRow();
  const Row* row = RowAt(index);
  if (!row)
    return;
  RecordingBookmarks* entry = row->entry;
  if (row->kind == kBookmarkRow) {
    const int position = entry->IndexOf(row->bookmark);
    // Determined before the removal changes the count. With an entry in row 0 and bookmarks in
    // rows 1 to 3, deleting row 3 selects row 2, still in the same recording; deleting row 2 keeps
    // index 2, where the next bookmark has moved up.
    const bool wasLast = position == entry->GetCount() - 1;
    entry->RemoveAt(position);
    if (entry->GetCount() == 0) {
      m_collection->RemoveAt(m_collection->IndexOf(entry));
      m_expanded = nullptr;
    } else if (wasLast) {
      --index;
    }
  } else {
    m_collection->RemoveAt(m_collection->IndexOf(entry));
    m_expanded = nullptr;
  }
  m_rows.Clear();  // the rows point at what is gone
  // The index may now lie past the end, for example after the last recording went; Refill lowers
  // it to the last row.
  Refill(index);
  m_modified = TRUE;
}

void BookmarkManagerDialog::DeleteAll() {
  while (m_collection->GetCount() > 0)
    m_collection->RemoveAt(m_collection->GetCount() - 1);
  m_expanded = nullptr;
  m_rows.Clear();
  Refill(-1);
  m_modified = TRUE;
}

// The expanded recording may be among those removed, so m_expanded is looked up again before
// Refill compares entries with it. As the rows are already cleared, Refill finds nothing to
// remember and the list comes back without a selection.
void BookmarkManagerDialog::CleanUp() {
  m_collection->RemoveMissingFiles();
  if (m_collection->IndexOf(m_expanded) < 0)
    m_expanded = nullptr;
  m_rows.Clear();
  Refill(kRememberSelection);
  m_modified = TRUE;
}

// --- Notifications and drawing -----------------------------------------------------------

LRESULT BookmarkManagerDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Sent while the list window is still being created, before m_list is attached, so the answer
  // must not depend on m_list.
  if (message == WM_MEASUREITEM && wParam == IDC_BOOKMARK_LIST) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(LayoutScale::ScaleY(kRowHeightUnits));
    return 1;
  }
  if (message == WM_DRAWITEM && wParam == IDC_BOOKMARK_LIST) {
    DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return 1;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

// Serves the list's requests for text and its activations; anything else returns 0 as not handled.
BOOL BookmarkManagerDialog::OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) {
  if (controlId != IDC_BOOKMARK_LIST || !header)
    return 0;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
      const Row* row = RowAt(item.iItem);
      if (row && (item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        RowText(*row, item.iSubItem, item.pszText, item.cchTextMax);
      *result = 0;
      return 1;
    }
    case kListTap:
    case kListActivate:
    case LVN_ITEMACTIVATE:
      ActOnSelection();
      *result = 0;
      return 1;
    default:
      return 0;
  }
}

// Column 1: the entry's name or the bookmark's time; column 2: the
// bookmark's text on one line.
void BookmarkManagerDialog::RowText(const Row& row, int column, WCHAR* buffer, int chars) const {
  buffer[0] = 0;
  const WCHAR* text = nullptr;
  WCHAR time[kBookmarkTimeChars];
  if (column == 1 && row.kind != kBookmarkRow) {
    text = row.entry->GetName();
  } else if (column == 1) {
    FormatBookmarkTime(row.bookmark->GetPosition(), time);
    text = time;
  } else if (column == 2 && row.kind == kBookmarkRow) {
    text = row.bookmark->GetText();
  }
  if (!text)
    return;
  int i = 0;
  // Copies at most chars - 1 characters, leaving room for the terminator. Each line break
  // character becomes its own space, so CR LF gives two.
  for (; i < chars - 1 && text[i]; ++i)
    buffer[i] = (text[i] == u'\r' || text[i] == u'\n') ? u' ' : text[i];
  buffer[i] = 0;
}

// Paints a whole row, background included, since nothing is erased beneath the rows.
void BookmarkManagerDialog::DrawRow(const DRAWITEMSTRUCT* draw) {
  const Row* row = RowAt(static_cast<int>(draw->itemID));
  if (!row)
    return;
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  HDC dc = draw->hDC;
  RECT area = draw->rcItem;
  // Filled before the indent below narrows the area, so a bookmark's color spans the full row and
  // only its text is indented.
  FillRect(dc, &area, selected ? m_selectedBrush : row->kind == kBookmarkRow ? m_bookmarkBrush : m_entryBrush);
  if (row->kind == kBookmarkRow) {
    area.left += kBookmarkIndentBorders * Border();
    area.right -= kBookmarkIndentBorders * Border();
  } else {
    if (m_images) {
      // The selected image follows the plain one: an expanded, selected entry uses 2 + 1 = 3.
      const int image = ((row->kind & kExpandedFlag) ? kExpandedImage : kCollapsedImage) + (selected ? 1 : 0);
      int width = 0;
      int height = 0;
      ImageList_GetIconSize(m_images, &width, &height);
      ImageList_Draw(m_images, image, dc, area.left, area.top + (area.bottom - area.top - height) / 2, ILD_NORMAL);
    }
    HGDIOBJ oldPen = SelectObject(dc, m_lightPen);
    MoveToEx(dc, area.left, area.top, nullptr);
    LineTo(dc, area.right, area.top);
    SelectObject(dc, m_darkPen);
    // The bottom edge of a RECT lies outside it, so the last pixel row is bottom - 1.
    MoveToEx(dc, area.left, area.bottom - 1, nullptr);
    LineTo(dc, area.right, area.bottom - 1);
    // The pens and the font belong to the dialog and are deleted in OnDestroy, which fails for an
    // object still selected into a device context; hence the old ones are put back.
    SelectObject(dc, oldPen);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  const int imageColumn = static_cast<int>(SendMessageW(m_list.Handle(), LVM_GETCOLUMNWIDTH, 0, 0));
  const int textColumn = static_cast<int>(SendMessageW(m_list.Handle(), LVM_GETCOLUMNWIDTH, 2, 0));
  // With a border width of 1, a row from 0 to 240 and a text column of 172, a bookmark's area is 7
  // to 233: its time is drawn from 14 to 61 and its text from 61 to 233. An entry's name runs from
  // 14 to the row's right edge.
  RECT first = area;
  first.left = draw->rcItem.left + imageColumn;
  if (row->kind == kBookmarkRow)
    first.right -= textColumn;
  DrawRowText(dc, *row, 1, first);
  if (row->kind == kBookmarkRow) {
    RECT second = area;
    second.left = area.right - textColumn;
    DrawRowText(dc, *row, 2, second);
  }
  SelectObject(dc, oldFont);
}

void BookmarkManagerDialog::DrawRowText(HDC dc, const Row& row, int column, RECT area) const {
  WCHAR text[MAX_PATH];
  RowText(row, column, text, MAX_PATH);
  // DT_NOPREFIX keeps an ampersand in a name or text from being taken as an underline mark, and
  // DT_VCENTER works only together with DT_SINGLELINE.
  DrawTextW(dc, text, -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// --- Layout ------------------------------------------------------------------------------

void BookmarkManagerDialog::Layout() {
  // A layout may be asked for before CreateList has run or after it failed.
  if (!m_list.Handle())
    return;
  RECT client;
  GetClientRect(m_hwnd, &client);
  // The list is the dialog's whole client area, without a border of its
  // own: a border pushed off the edges would leave its line showing where
  // the dialog clips it.
  MoveWindow(m_list.Handle(), 0, 0, client.right, client.bottom, TRUE);
  // After the move, since the number of rows on a page depends on the list's new height.
  UpdateColumns();
}

// Gives the time its measured width and the text what is left. With a client width of 240, a
// border of 1 and a measured time of 50, the time column gets 54 and the text 240 - 14 - 54 = 172,
// less the scroll bar when the rows exceed a page.
void BookmarkManagerDialog::UpdateColumns() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int border = Border();
  HWND list = m_list.Handle();
  const int timeWidth =
      static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(kWidestTime))) + 4 * border;
  int textWidth = client.right - kImageColumnBorders * border - timeWidth;
  const int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
  if (m_rows.count > perPage)
    textWidth -= GetSystemMetrics(SM_CXVSCROLL);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, timeWidth);
  // A very narrow window could make the remainder negative; the column is then closed.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, textWidth > 0 ? textWidth : 0);
}
