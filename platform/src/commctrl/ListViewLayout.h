// Where the items of a list view lie in its client area, for each view:
// report (rows under a header, columns side by side), list (columns of rows
// filled top to bottom, scrolled by columns), small icons (a grid filled
// left to right) and icons (large icons over their labels). Scrolling is
// counted in rows for the report view's vertical, in columns for the list
// view and in pixels otherwise.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::commctrl {

struct ListViewMetrics {
  int view = 0;  // LVS_ICON ... LVS_LIST
  SIZE client = {};
  int count = 0;
  int rowHeight = 1;        // report, list and small-icon rows
  int headerHeight = 0;     // report view; 0 without a header
  std::vector<int> columnWidths;  // report view
  int cellWidth = 1;        // list and small-icon cells
  SIZE iconCell = {1, 1};   // icon-view cells
  SIZE smallIcon = {};      // small image size (0 without a small image list)
  SIZE largeIcon = {};
  int stateWidth = 0;       // state image width (0 without state images)
  int indentWidth = 0;      // one level of item indent
  int margin = 1;
  POINT origin = {};        // the scroll position (see above)
};

// One scroll bar's span: total units, a page of them, the position.
struct ScrollSpan {
  int total = 0;
  int page = 0;
};

class ListViewLayout {
 public:
  explicit ListViewLayout(const ListViewMetrics& metrics);

  struct Parts {
    RECT bounds;
    RECT state;  // empty without state images
    RECT icon;   // empty without an image list for the view
    RECT label;
  };

  bool IsReport() const;
  RECT Bounds(int index) const;
  Parts PartsOf(int index, int indent) const;
  // A report cell: column 0 is the label part (from the label on), others
  // the column's width.
  RECT CellRect(int index, int column) const;
  int IndexAt(POINT point) const;
  // The report column at an x, or -1.
  int ColumnAt(int x) const;
  int ColumnLeft(int column) const;
  int TotalColumnWidth() const;
  RECT HeaderRect() const;
  bool InHeader(POINT point) const;

  // The items that may show, first to last (last < first: none).
  void VisibleRange(int* first, int* last) const;
  // Items in full view at once (report, list); the count in the icon views.
  int PerPage() const;
  int RowsPerColumn() const;
  int ItemsPerRow() const;
  ScrollSpan Vertical() const;
  ScrollSpan Horizontal() const;
  // The scroll position that shows the item (partly when that is enough).
  POINT OriginShowing(int index, bool partial) const;
  // The highest scroll positions.
  POINT MaxOrigin() const;
  // Every item's bounds together, in client coordinates.
  RECT ViewRect() const;

 private:
  int ContentHeight() const;  // report rows area without the header
  int GridRows() const;       // icon views

  ListViewMetrics m_metrics;
};

}  // namespace platform::commctrl
