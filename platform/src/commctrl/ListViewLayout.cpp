// List-view geometry.

#include "commctrl/ListViewLayout.h"

#include <commctrl.h>

#include <algorithm>

namespace platform::commctrl {

namespace {

// Turns one copied set of metrics into rectangles, hit tests and scroll limits; nothing changes
// the metrics after construction. Bounds places an item for the current view and most other
// answers follow from it: PartsOf and CellRect divide its rectangle, IndexAt runs the same
// arithmetic backwards, and VisibleRange applies it to the client edges. Rectangles are in client
// coordinates, with the scroll origin already subtracted. Because the origin's unit depends on the
// view, a change to how one of these methods reads it has to be made in the others and in the
// scroll spans too.
RECT Empty() {
  return RECT{0, 0, 0, 0};
}

// Rounds up so that a partly filled row or column still counts: 7 items by 3 gives 9 / 3 = 3. A
// value of 0 stays 0, and a divisor of 0 or less gives 0 instead of dividing.
int CeilDiv(int value, int by) {
  return by <= 0 ? 0 : (value + by - 1) / by;
}

}  // namespace

ListViewLayout::ListViewLayout(const ListViewMetrics& metrics) : m_metrics(metrics) {
  // The sizes raised here are divisors in the methods below; a minimum of 1 keeps a metric of 0
  // from causing a division by zero.
  m_metrics.rowHeight = std::max(1, m_metrics.rowHeight);
  m_metrics.cellWidth = std::max(1, m_metrics.cellWidth);
  m_metrics.iconCell.cx = std::max<LONG>(1, m_metrics.iconCell.cx);
  m_metrics.iconCell.cy = std::max<LONG>(1, m_metrics.iconCell.cy);
}

bool ListViewLayout::IsReport() const {
  return m_metrics.view == LVS_REPORT;
}

// A header taller than the client area leaves 0, not a negative height.
int ListViewLayout::ContentHeight() const {
  return std::max(0, static_cast<int>(m_metrics.client.cy) - m_metrics.headerHeight);
}

// Counts whole rows only, but at least one, because Bounds and IndexAt divide by or multiply with
// the result even when the client area is shorter than a row.
int ListViewLayout::RowsPerColumn() const {
  return std::max(1, static_cast<int>(m_metrics.client.cy) / m_metrics.rowHeight);
}

int ListViewLayout::ItemsPerRow() const {
  const int cell = m_metrics.view == LVS_ICON ? m_metrics.iconCell.cx : m_metrics.cellWidth;
  return std::max(1, static_cast<int>(m_metrics.client.cx) / cell);
}

int ListViewLayout::GridRows() const {
  return CeilDiv(m_metrics.count, ItemsPerRow());
}

// Adds up the widths before the column, shifted by the pixel scroll. The loop stops after the last
// width, so a column past the end yields the right edge of the last one, which IndexAt relies on.
// With widths 100 and 50 and origin.x 30, column 1 starts at 70 and column 2 at 120.
int ListViewLayout::ColumnLeft(int column) const {
  int left = -m_metrics.origin.x;
  for (int i = 0; i < column && i < static_cast<int>(m_metrics.columnWidths.size()); ++i)
    left += m_metrics.columnWidths[static_cast<size_t>(i)];
  return left;
}

int ListViewLayout::TotalColumnWidth() const {
  int total = 0;
  for (int width : m_metrics.columnWidths)
    total += width;
  return total;
}

// Outside the report view the height is 0, and an empty rectangle contains no point, so InHeader
// is then false.
RECT ListViewLayout::HeaderRect() const {
  return RECT{0, 0, m_metrics.client.cx, IsReport() ? m_metrics.headerHeight : 0};
}

bool ListViewLayout::InHeader(POINT point) const {
  const RECT header = HeaderRect();
  return PtInRect(&header, point) != FALSE;
}

RECT ListViewLayout::Bounds(int index) const {
  const int row = m_metrics.rowHeight;
  switch (m_metrics.view) {
    case LVS_REPORT: {
      // origin.y counts rows here. With a header of 20, rows of 16 and origin.y 3, item 5 has its
      // top at 20 + 2 * 16 = 52; items scrolled off get a top above the header.
      const int top = m_metrics.headerHeight + (index - m_metrics.origin.y) * row;
      const int left = -m_metrics.origin.x;
      return RECT{left, top, left + std::max(TotalColumnWidth(), 0), top + row};
    }
    case LVS_LIST: {
      const int rows = RowsPerColumn();
      // origin.x counts columns here. With 6 rows per column, cells 120 wide and origin.x 1, item
      // 14 is in column 14 / 6 = 2, so left is 120, and in row 14 % 6 = 2.
      const int left = (index / rows - m_metrics.origin.x) * m_metrics.cellWidth;
      const int top = (index % rows) * row;
      return RECT{left, top, left + m_metrics.cellWidth, top + row};
    }
    case LVS_SMALLICON: {
      const int perRow = ItemsPerRow();
      const int left = (index % perRow) * m_metrics.cellWidth;
      // In the grid views origin.y is in pixels, so it is subtracted after the row has been
      // scaled.
      const int top = (index / perRow) * row - m_metrics.origin.y;
      return RECT{left, top, left + m_metrics.cellWidth, top + row};
    }
    default: {
      const int perRow = ItemsPerRow();
      const int left = (index % perRow) * m_metrics.iconCell.cx;
      const int top = (index / perRow) * m_metrics.iconCell.cy - m_metrics.origin.y;
      return RECT{left, top, left + m_metrics.iconCell.cx, top + m_metrics.iconCell.cy};
    }
  }
}

ListViewLayout::Parts ListViewLayout::PartsOf(int index, int indent) const {
  Parts parts{Bounds(index), Empty(), Empty(), Empty()};
  const RECT& b = parts.bounds;
  const int margin = m_metrics.margin;
  if (m_metrics.view == LVS_ICON) {
    const int iconLeft = b.left + (b.right - b.left - m_metrics.largeIcon.cx) / 2;
    parts.icon = RECT{iconLeft, b.top + margin, iconLeft + m_metrics.largeIcon.cx, b.top + margin + m_metrics.largeIcon.cy};
    // The state image stands to the left of the centred icon, with both bottoms aligned.
    if (m_metrics.stateWidth > 0)
      parts.state = RECT{iconLeft - m_metrics.stateWidth, parts.icon.bottom - m_metrics.rowHeight, iconLeft,
                         parts.icon.bottom};
    parts.label = RECT{b.left + margin, parts.icon.bottom + margin, b.right - margin, b.bottom - margin};
    return parts;
  }
  // From here x moves right past each part that exists, so a missing part takes no room. With left
  // 0, margin 2, one indent of 16, and state and small images 16 wide, the state starts at 18, the
  // icon at 34 and the label at 52.
  int x = b.left + margin;
  if (IsReport())
    x += std::max(0, indent) * m_metrics.indentWidth;
  if (m_metrics.stateWidth > 0) {
    parts.state = RECT{x, b.top, x + m_metrics.stateWidth, b.bottom};
    x = parts.state.right;
  }
  if (m_metrics.smallIcon.cx > 0) {
    const int top = b.top + (b.bottom - b.top - m_metrics.smallIcon.cy) / 2;
    parts.icon = RECT{x, top, x + m_metrics.smallIcon.cx, top + m_metrics.smallIcon.cy};
    x = parts.icon.right + margin;
  }
  int right = b.right;
  if (IsReport() && !m_metrics.columnWidths.empty())
    right = ColumnLeft(1);
  // If indent and images already reach beyond the first column, the label becomes empty at x
  // instead of getting a right edge left of its left edge.
  parts.label = RECT{x, b.top, std::max(x, right), b.bottom};
  return parts;
}

RECT ListViewLayout::CellRect(int index, int column) const {
  const RECT bounds = Bounds(index);
  if (column <= 0)
    return RECT{bounds.left, bounds.top, ColumnLeft(1), bounds.bottom};
  return RECT{ColumnLeft(column), bounds.top, ColumnLeft(column + 1), bounds.bottom};
}

// Column intervals include their left edge and exclude their right, so neighbours never both match
// and a column of zero width is never hit.
int ListViewLayout::ColumnAt(int x) const {
  for (int column = 0; column < static_cast<int>(m_metrics.columnWidths.size()); ++column) {
    if (x >= ColumnLeft(column) && x < ColumnLeft(column + 1))
      return column;
  }
  return -1;
}

int ListViewLayout::IndexAt(POINT point) const {
  if (point.x < 0 || point.y < 0 || point.x >= m_metrics.client.cx || point.y >= m_metrics.client.cy)
    return -1;
  int index = -1;
  switch (m_metrics.view) {
    case LVS_REPORT:
      if (point.y < m_metrics.headerHeight || point.x >= ColumnLeft(static_cast<int>(m_metrics.columnWidths.size())))
        return -1;
      index = m_metrics.origin.y + (point.y - m_metrics.headerHeight) / m_metrics.rowHeight;
      break;
    case LVS_LIST: {
      const int row = point.y / m_metrics.rowHeight;
      // The strip below the last whole row belongs to no item. With height 100 and rows of 16, y
      // 97 gives row 6 of 6; without this test it would be taken for the first item of the next
      // column.
      if (row >= RowsPerColumn())
        return -1;
      index = (m_metrics.origin.x + point.x / m_metrics.cellWidth) * RowsPerColumn() + row;
      break;
    }
    default: {
      const SIZE cell = m_metrics.view == LVS_ICON ? m_metrics.iconCell : SIZE{m_metrics.cellWidth, m_metrics.rowHeight};
      const int column = point.x / cell.cx;
      // Likewise for the strip right of the last whole cell, which would otherwise map to the
      // first item of the next grid row.
      if (column >= ItemsPerRow())
        return -1;
      // Scrolling is added before dividing, and the division drops the remainder before the
      // multiplication, so the order of the operators matters.
      index = (point.y + m_metrics.origin.y) / cell.cy * ItemsPerRow() + column;
      break;
    }
  }
  // Empty space after the last item also ends here as -1.
  return index >= 0 && index < m_metrics.count ? index : -1;
}

// Includes rows and columns that are cut off at the edge. A report area of 100 with rows of 16 and
// origin.y 3 gives 3 to 3 + 7 - 1 = 9. With no items last becomes -1 while first is at least 0, so
// a loop from first to last does nothing.
void ListViewLayout::VisibleRange(int* first, int* last) const {
  const int count = m_metrics.count;
  switch (m_metrics.view) {
    case LVS_REPORT:
      *first = m_metrics.origin.y;
      *last = m_metrics.origin.y + CeilDiv(ContentHeight(), m_metrics.rowHeight) - 1;
      break;
    case LVS_LIST: {
      const int rows = RowsPerColumn();
      *first = m_metrics.origin.x * rows;
      *last = *first + CeilDiv(m_metrics.client.cx, m_metrics.cellWidth) * rows - 1;
      break;
    }
    default: {
      const int cellHeight = m_metrics.view == LVS_ICON ? m_metrics.iconCell.cy : m_metrics.rowHeight;
      const int perRow = ItemsPerRow();
      *first = m_metrics.origin.y / cellHeight * perRow;
      *last = (m_metrics.origin.y + m_metrics.client.cy - 1) / cellHeight * perRow + perRow - 1;
      break;
    }
  }
  *first = std::max(0, *first);
  *last = std::min(*last, count - 1);
}

int ListViewLayout::PerPage() const {
  switch (m_metrics.view) {
    case LVS_REPORT: return std::max(1, ContentHeight() / m_metrics.rowHeight);
    case LVS_LIST:
      return std::max(1, static_cast<int>(m_metrics.client.cx) / m_metrics.cellWidth) * RowsPerColumn();
    default: return m_metrics.count;
  }
}

// Total and page share the unit of the origin: rows for the report, pixels for the grids. The list
// view scrolls only sideways, so its span is empty.
ScrollSpan ListViewLayout::Vertical() const {
  switch (m_metrics.view) {
    case LVS_REPORT: return ScrollSpan{m_metrics.count, ContentHeight() / m_metrics.rowHeight};
    case LVS_LIST: return ScrollSpan{};
    default: {
      const int cellHeight = m_metrics.view == LVS_ICON ? m_metrics.iconCell.cy : m_metrics.rowHeight;
      return ScrollSpan{GridRows() * cellHeight, m_metrics.client.cy};
    }
  }
}

ScrollSpan ListViewLayout::Horizontal() const {
  switch (m_metrics.view) {
    case LVS_REPORT: return ScrollSpan{TotalColumnWidth(), m_metrics.client.cx};
    case LVS_LIST:
      return ScrollSpan{CeilDiv(m_metrics.count, RowsPerColumn()),
                        std::max(1, static_cast<int>(m_metrics.client.cx) / m_metrics.cellWidth)};
    default: return ScrollSpan{};
  }
}

// A page counts as at least 1, so a view too small for a whole row can still scroll to the last
// one: 20 rows with page 0 give 19, with page 6 they give 14.
POINT ListViewLayout::MaxOrigin() const {
  const ScrollSpan vertical = Vertical();
  const ScrollSpan horizontal = Horizontal();
  return POINT{std::max(0, horizontal.total - std::max(1, horizontal.page)),
               std::max(0, vertical.total - std::max(1, vertical.page))};
}

POINT ListViewLayout::OriginShowing(int index, bool partial) const {
  POINT origin = m_metrics.origin;
  switch (m_metrics.view) {
    case LVS_REPORT: {
      const int rows = std::max(1, ContentHeight() / m_metrics.rowHeight);
      // A cut-off row counts as visible only when partial is set. With an area of 100 and rows of
      // 16, 6 rows fit and a 7th shows in part; from origin 0, item 6 leaves the origin alone if
      // partial, otherwise moves it to 6 - 6 + 1 = 1.
      const int visibleRows = partial ? CeilDiv(ContentHeight(), m_metrics.rowHeight) : rows;
      if (index < origin.y)
        origin.y = index;
      else if (index >= origin.y + visibleRows)
        origin.y = index - rows + 1;
      break;
    }
    case LVS_LIST: {
      const int column = index / RowsPerColumn();
      const int columns = std::max(1, static_cast<int>(m_metrics.client.cx) / m_metrics.cellWidth);
      if (column < origin.x)
        origin.x = column;
      else if (column >= origin.x + columns)
        origin.x = column - columns + 1;
      break;
    }
    default: {
      const RECT bounds = Bounds(index);
      // Bounds has subtracted the scroll position; adding it back gives positions in the content,
      // comparable with origin.y.
      const int top = bounds.top + origin.y;
      const int bottom = bounds.bottom + origin.y;
      if (top < origin.y)
        origin.y = top;
      else if (bottom > origin.y + m_metrics.client.cy && !(partial && top < origin.y + m_metrics.client.cy))
        origin.y = bottom - m_metrics.client.cy;
      break;
    }
  }
  const POINT most = MaxOrigin();
  // Also resets the axis the view does not scroll, whose span is empty and whose maximum is
  // therefore 0.
  origin.x = std::clamp<LONG>(origin.x, 0, std::max<LONG>(0, most.x));
  origin.y = std::clamp<LONG>(origin.y, 0, std::max<LONG>(0, most.y));
  return origin;
}

RECT ListViewLayout::ViewRect() const {
  if (m_metrics.count <= 0)
    return Empty();
  RECT all = Bounds(0);
  const RECT last = Bounds(m_metrics.count - 1);
  UnionRect(&all, &all, &last);
  if (m_metrics.view == LVS_SMALLICON || m_metrics.view == LVS_ICON) {
    // The last grid row may be short, so the first and last items need not reach the full width.
    // With 3 per row and 7 items, item 6 lies under item 0, and only item 2 extends the union to
    // the right.
    const int perRow = std::min(m_metrics.count, ItemsPerRow());
    const RECT rowEnd = Bounds(perRow - 1);
    UnionRect(&all, &all, &rowEnd);
  }
  return all;
}

}  // namespace platform::commctrl
