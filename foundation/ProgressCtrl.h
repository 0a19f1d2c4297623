// "TProgressCtrl": a progress bar with its percentage written over it,
// driven by the progress-bar messages (PBM_SETPOS with lParam 1 is relative,
// PBM_STEPIT, PBM_SETRANGE32, PBM_GETRANGE, PBM_GETPOS). UI thread only.
#pragma once

#include <windows.h>

#include <commctrl.h>

// The bar's state, made on WM_CREATE and kept in window word 0.
struct ProgressCtrlData {
  HINSTANCE module = nullptr;
  int low = 0;
  int high = 100;
  HBRUSH barBrush = nullptr;  // made on the first paint, owned
  HWND window = nullptr;
  HPEN framePen = nullptr;    // made on the first paint, owned
  RECT client = {};
  int position = 0;
  int barWidth = 0;
};

LRESULT CALLBACK ProgressCtrlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How full the bar is, 0 to 1: (position - low) / (high - low), 0 for an
// empty range, and never beyond the ends, also for a range set high to low.
float ProgressFraction(const ProgressCtrlData& data);
