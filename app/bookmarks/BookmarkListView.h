// The bookmark manager's list: a pen-friendly list view whose space below
// the last row is painted light gray. UI thread only.
#pragma once

#include "foundation/ListViewEx.h"

class BookmarkListView : public ListViewEx {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void EraseBelowRows(HDC dc);
};
