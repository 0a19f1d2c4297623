// List-view drawing.

#include "commctrl/ListViewPainter.h"

#include <algorithm>

namespace platform::commctrl {

namespace {

// Draws a list view into a device context, giving the parent its say through custom-draw and
// owner-draw messages. Paint asks about the whole control first, and that answer decides whether
// PaintItem asks per item, whose answer in turn decides whether PaintSubItems asks per cell.
// Layout supplies the rectangles and Describe the contents. The parent's code may destroy the
// window or alter the items during a message, so the lifetime, and where needed the index, is
// checked again before drawing goes on, and a false result from PaintItem ends the item loop.
constexpr UINT kLineFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
// Icon labels wrap over several lines, so they start at the top: vertical centring works only for
// single-line text.
constexpr UINT kIconLabelFormat = DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

UINT AlignmentOf(int format) {
  switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// Averages each channel separately, rounding down: 255 and 240 give 247.
COLORREF Mix(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

}  // namespace

ListViewPainter::ListViewPainter(ListView& list, HDC hdc, const RECT& area) : m_list(list), m_hdc(hdc), m_area(area) {}

// Governs the look only. A selected item in an unfocused list without LVS_SHOWSELALWAYS is drawn
// as plain, yet the parent is still told that it is selected.
bool ListViewPainter::ShowsSelected(const ListView::ItemView& item) const {
  return (item.state & LVIS_SELECTED) && (m_list.HasFocus() || (m_list.Style() & LVS_SHOWSELALWAYS));
}

COLORREF ListViewPainter::StripeColor() const {
  return Mix(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE));
}

// A visible selection takes precedence over stripes and the list's own colours, and turns from
// highlight to button-face colours when the focus is elsewhere.
ListViewPainter::Colors ListViewPainter::DefaultColors(int index, const ListView::ItemView& item) const {
  if (ShowsSelected(item)) {
    if (m_list.HasFocus())
      return Colors{GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)};
    return Colors{GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_BTNFACE)};
  }
  // CLR_DEFAULT falls back to the list background. CLR_NONE passes through and makes PaintItem
  // skip the fill, except on odd rows of a striped list, where the stripe colour replaces it.
  COLORREF background = m_list.TextBackgroundColor();
  if (background == CLR_DEFAULT)
    background = m_list.BackgroundColor();
  if ((m_list.ExtendedStyle() & LVS_EX_STRIPEDROWS) && (index & 1))
    background = StripeColor();
  return Colors{m_list.TextColor(), background};
}

void ListViewPainter::Paint() {
  NMLVCUSTOMDRAW draw = {};
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  draw.nmcd.hdc = m_hdc;
  GetClientRect(m_list.Window(), &draw.nmcd.rc);
  const LRESULT answer = SendNotify(m_list.Window(), NM_CUSTOMDRAW, &draw.nmcd.hdr);
  if (m_list.Lifetime().Destroyed() || (answer & CDRF_SKIPDEFAULT))
    return;
  // The layout is a snapshot of the metrics, which is why it is taken afresh once the cache hint
  // has been sent.
  ListViewLayout layout = m_list.Layout();
  int first = 0;
  int last = -1;
  layout.VisibleRange(&first, &last);
  m_list.HintCache(first, last);
  if (m_list.Lifetime().Destroyed())
    return;
  layout = m_list.Layout();  // the parent may have changed the count
  layout.VisibleRange(&first, &last);
  for (int index = first; index <= last; ++index) {
    RECT bounds = layout.Bounds(index);
    RECT visible;
    // An item outside the painted area is passed over without asking for its contents; only a
    // false result from PaintItem leaves the loop.
    if (IntersectRect(&visible, &bounds, &m_area) && !PaintItem(layout, index, answer))
      break;
  }
  if (!m_list.Lifetime().Destroyed() && m_list.HasHeader())
    PaintHeader(layout);
  if (!m_list.Lifetime().Destroyed() && (answer & CDRF_NOTIFYPOSTPAINT)) {
    draw.nmcd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(m_list.Window(), NM_CUSTOMDRAW, &draw.nmcd.hdr);
  }
}

void ListViewPainter::PaintHeader(const ListViewLayout& layout) {
  const RECT header = layout.HeaderRect();
  user::FillColor(m_hdc, header, GetSysColor(COLOR_BTNFACE));
  const int margin = 2 * GetSystemMetrics(SM_CXEDGE);
  const std::vector<ListView::Column>& columns = m_list.Columns();
  for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
    // ColumnLeft includes the horizontal scroll, so the header moves sideways together with the
    // cells.
    RECT cell{layout.ColumnLeft(column), header.top, layout.ColumnLeft(column + 1), header.bottom};
    if (cell.right <= cell.left)
      continue;
    user::DrawButtonFace(m_hdc, cell, false);
    RECT text{cell.left + margin, cell.top, cell.right - margin, cell.bottom};
    user::DrawTextColored(m_hdc, columns[static_cast<size_t>(column)].text, text,
                          kLineFormat | AlignmentOf(columns[static_cast<size_t>(column)].format),
                          GetSysColor(COLOR_BTNTEXT), m_list.Font());
  }
}

// Sends the proposed colours to the parent. They are replaced only when the answer has
// CDRF_NEWFONT; otherwise the caller's colours stay as passed in. The raw answer is returned,
// because the caller must act on the skip and notify flags.
LRESULT ListViewPainter::CustomDraw(DWORD stage, const RECT& rect, int index, int column,
                                    const ListView::ItemView& item, Colors* colors) {
  NMLVCUSTOMDRAW draw = {};
  draw.nmcd.dwDrawStage = stage;
  draw.nmcd.hdc = m_hdc;
  draw.nmcd.rc = rect;
  draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index);
  draw.nmcd.lItemlParam = item.param;
  if (item.state & LVIS_SELECTED)
    draw.nmcd.uItemState |= CDIS_SELECTED;
  // Focus is reported only while the control has the keyboard focus, in line with the focus
  // rectangle in PaintItem.
  if ((item.state & LVIS_FOCUSED) && m_list.HasFocus())
    draw.nmcd.uItemState |= CDIS_FOCUS;
  if (index == m_list.Model().HotItem())
    draw.nmcd.uItemState |= CDIS_HOT;
  draw.clrText = colors->text;
  draw.clrTextBk = colors->background;
  draw.iSubItem = column;
  const LRESULT answer = SendNotify(m_list.Window(), NM_CUSTOMDRAW, &draw.nmcd.hdr);
  if (answer & CDRF_NEWFONT)
    *colors = Colors{draw.clrText, draw.clrTextBk};
  return answer;
}

void ListViewPainter::OwnerDrawItem(const ListViewLayout& layout, int index, const ListView::ItemView& item) {
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_LISTVIEW;
  draw.CtlID = static_cast<UINT>(GetDlgCtrlID(m_list.Window()));
  draw.itemID = static_cast<UINT>(index);
  draw.itemAction = ODA_DRAWENTIRE;
  if (item.state & LVIS_SELECTED)
    draw.itemState |= ODS_SELECTED;
  if ((item.state & LVIS_FOCUSED) && m_list.HasFocus())
    draw.itemState |= ODS_FOCUS;
  draw.hwndItem = m_list.Window();
  draw.hDC = m_hdc;
  draw.rcItem = layout.Bounds(index);
  draw.itemData = static_cast<ULONG_PTR>(item.param);
  if (HWND parent = GetParent(m_list.Window()))
    SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

void ListViewPainter::DrawImages(const ListViewLayout::Parts& parts, const ListView::ItemView& item,
                                 bool showSelected) {
  // The state image number sits in bits 12 to 15 and counts from 1, with 0 for none: state 0x2000
  // gives 2, which draws image 1 of the list.
  const int stateImage = static_cast<int>((item.state & LVIS_STATEIMAGEMASK) >> 12);
  if (stateImage > 0 && !IsRectEmpty(&parts.state)) {
    HIMAGELIST states = m_list.ImageListOf(LVSIL_STATE);
    int cx = 0;
    int cy = 0;
    if (ImageList_GetIconSize(states, &cx, &cy)) {
      // The state rectangle may be taller than the image, so the image is centred within it.
      const int top = parts.state.top + (parts.state.bottom - parts.state.top - cy) / 2;
      ImageList_Draw(states, stateImage - 1, m_hdc, parts.state.left, top, ILD_TRANSPARENT);
    }
  }
  if (IsRectEmpty(&parts.icon) || item.image < 0)
    return;
  HIMAGELIST images = m_list.ImageListOf(m_list.View() == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL);
  // The overlay number occupies the same bits in the item state as in the image-list draw style,
  // so it is passed on without shifting.
  UINT style = ILD_TRANSPARENT | (item.state & LVIS_OVERLAYMASK);
  if (showSelected)
    style |= ILD_BLEND50;
  ImageList_Draw(images, item.image, m_hdc, parts.icon.left, parts.icon.top, style);
}

// Draws text only; PaintItem has filled the background before. The column's alignment is ignored
// in the icon view, where labels are centred.
void ListViewPainter::DrawLabel(const RECT& rect, const std::u16string& text, int format, const Colors& colors,
                                HFONT font) {
  const int margin = GetSystemMetrics(SM_CXEDGE);
  RECT inner{rect.left + margin, rect.top, rect.right - margin, rect.bottom};
  const UINT lineFormat = m_list.View() == LVS_ICON ? kIconLabelFormat : kLineFormat | AlignmentOf(format);
  user::DrawTextColored(m_hdc, text, inner, lineFormat, colors.text, font);
}

bool ListViewPainter::PaintItem(const ListViewLayout& layout, int index, LRESULT paintAnswer) {
  ListView::ItemView item;
  if (!m_list.Describe(index, 0, LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_INDENT | LVIF_PARAM, &item))
    return false;
  const bool report = m_list.View() == LVS_REPORT;
  // Owner drawing applies to the report view alone and replaces everything below, including custom
  // draw and sub-items.
  if (report && (m_list.Style() & LVS_OWNERDRAWFIXED)) {
    OwnerDrawItem(layout, index, item);
    return !m_list.Lifetime().Destroyed();
  }
  const ListViewLayout::Parts parts = layout.PartsOf(index, item.indent);
  Colors colors = DefaultColors(index, item);
  HFONT font = m_list.Font();
  LRESULT itemAnswer = CDRF_DODEFAULT;
  if (paintAnswer & CDRF_NOTIFYITEMDRAW) {
    itemAnswer = CustomDraw(CDDS_ITEMPREPAINT, parts.bounds, index, 0, item, &colors);
    // The parent may have removed the item while answering, so the index is tested along with the
    // window.
    if (m_list.Lifetime().Destroyed() || !m_list.Model().IsValid(index))
      return false;
    // The parent announces a new font by selecting it into the device context, so it is read back
    // from there and handed to the label and sub-item drawing.
    if (itemAnswer & CDRF_NEWFONT)
      font = static_cast<HFONT>(GetCurrentObject(m_hdc, OBJ_FONT));
  }
  if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
    const bool showSelected = ShowsSelected(item);
    const bool fullRow = report && (m_list.ExtendedStyle() & LVS_EX_FULLROWSELECT);
    const bool striped = (m_list.ExtendedStyle() & LVS_EX_STRIPEDROWS) && (index & 1);
    if (colors.background != CLR_NONE) {
      // The whole row is filled for full-row selection, or for a stripe without a visible
      // selection; in other cases only the label is, which keeps a highlight off the other
      // columns.
      RECT fill = fullRow || (report && striped && !showSelected) ? parts.bounds : parts.label;
      if (report && striped && !showSelected)
        fill.right = std::max<LONG>(fill.right, m_area.right);
      user::FillColor(m_hdc, fill, colors.background);
    }
    DrawImages(parts, item, showSelected);
    if (index != m_list.EditedItem())
      DrawLabel(parts.label, item.text, LVCFMT_LEFT, colors, font);
    // Without full-row selection the cells take the default colours of a blank item, so neither
    // the highlight nor colours the parent set for the item spread to them.
    if (report)
      PaintSubItems(layout, index, item, itemAnswer, fullRow ? colors : DefaultColors(index, ListView::ItemView{}), font);
    // Lifetime is tested again because the sub-item step can send further messages.
    if ((item.state & LVIS_FOCUSED) && m_list.HasFocus() && !m_list.Lifetime().Destroyed())
      DrawFocusRect(m_hdc, fullRow ? &parts.bounds : &parts.label);
  }
  if (!m_list.Lifetime().Destroyed() && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
    // The message needs a colour argument, but drawing is over, so whatever the parent returns in
    // this copy is discarded.
    Colors unused = colors;
    CustomDraw(CDDS_ITEMPOSTPAINT, parts.bounds, index, 0, item, &unused);
  }
  return !m_list.Lifetime().Destroyed();
}

void ListViewPainter::PaintSubItems(const ListViewLayout& layout, int index, const ListView::ItemView& item,
                                    LRESULT itemAnswer, const Colors& rowColors, HFONT font) {
  const std::vector<ListView::Column>& columns = m_list.Columns();
  // Starts at 1 because PaintItem has already drawn column 0 as the label.
  for (size_t column = 1; column < columns.size(); ++column) {
    const RECT cell = layout.CellRect(index, static_cast<int>(column));
    RECT visible;
    // Hidden cells are skipped before Describe, so no text is fetched for them.
    if (!IntersectRect(&visible, &cell, &m_area))
      continue;
    // Text is looked up by the column's subItem, while the position comes from the column's place;
    // the two may differ.
    const int subItem = columns[column].subItem;
    const int format = columns[column].format;
    // The row as it is, but for the text the cell asks for.
    ListView::ItemView cellItem{std::u16string(), item.image, item.state, item.indent, item.param};
    if (!m_list.Describe(index, subItem, LVIF_TEXT, &cellItem))
      return;
    // Each cell starts from the row's colours and font, so a change made for one cell does not
    // carry over to the next.
    Colors colors = rowColors;
    HFONT cellFont = font;
    if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
      const LRESULT answer =
          CustomDraw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, cell, index, static_cast<int>(column), cellItem, &colors);
      if (m_list.Lifetime().Destroyed() || !m_list.Model().IsValid(index))
        return;
      // Skips this cell's text only; the remaining columns are still drawn.
      if (answer & CDRF_SKIPDEFAULT)
        continue;
      if (answer & CDRF_NEWFONT)
        cellFont = static_cast<HFONT>(GetCurrentObject(m_hdc, OBJ_FONT));
    }
    DrawLabel(cell, cellItem.text, format, colors, cellFont);
  }
}

}  // namespace platform::commctrl
