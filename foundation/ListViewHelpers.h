// Selection helpers of list views and the notification ListViewEx sends.
// UI thread only.
#pragma once

#include <windows.h>

#include <commctrl.h>

// Sets LVIS_SELECTED to state (LVIS_SELECTED or 0) on first..last where it
// differs. -1 without doing anything when first or last is -1 or first >
// last; else 0.
int SetListSelection(HWND listView, int first, int last, UINT state);
// Deselects every selected item but keepItem (-1: all).
void DeselectOthers(HWND listView, int keepItem);
// The next selected item after `after`; when none is selected and after is
// -1, the focused item.
int GetSelectedOrFocused(HWND listView, int after);
// WM_NOTIFY with an NMLISTVIEW to the list view's parent: item -2 means the
// item under point (client coordinates); ptAction is point on the screen.
// Answers the parent's reply.
LRESULT NotifyListParent(HWND listView, UINT code, POINT point, int item, UINT newState, UINT oldState,
                         UINT changed);
