// The progress window of the file operations, as its users see it: the
// set-up record and the messages that drive it (sent synchronously; the
// bar messages answer whether the user pressed Cancel).
#pragma once

#include <windows.h>

struct ProgressParams {
  DWORD size;  // 28 on the device; kProgressParamsSize here
  HWND owner;
  HINSTANCE module;     // the template's module, only with ownModule
  DWORD range;          // upper limit of the overall bar
  DWORD reserved1;
  DWORD ownModule;      // non-zero: module's template and layout, no menu bar
  DWORD reserved2;
};
constexpr DWORD kProgressParamsSize = sizeof(ProgressParams);

enum ProgressMsg : UINT {
  kProgressAddBytes = 0x7FB0,      // wParam bytes for the speed text
  kProgressRestartSpeed = 0x7FB1,  // wParam non-zero: new interval in ms
  kProgressStepFile = 0x7FB2,      // wParam -1 steps; else moves by wParam (lParam 1 relative, 0 absolute)
  kProgressSetFileRange = 0x7FB3,  // range 0..lParam, position wParam
  kProgressStepTotal = 0x7FB4,
  kProgressSetTotalRange = 0x7FB5,
  kProgressSetLine2 = 0x7FB6,      // lParam text
  kProgressSetLine1 = 0x7FB7,
  kProgressSetLabel2 = 0x7FB8,
  kProgressSetLabel1 = 0x7FB9,
  kProgressSetTitle = 0x7FBA,
};
constexpr WPARAM kProgressStep = static_cast<WPARAM>(-1);
// The file bar's range and position when it shows no file of its own.
constexpr DWORD kFileBarFull = 100;

// The progress window with one bar, or with a second one for the current
// file; null when it cannot be made. The caller ends it with DestroyWindow.
HWND CreateProgressWindow(const ProgressParams* params);
HWND CreateProgressWindowWithFileBar(const ProgressParams* params);
