// Property sheet pages. A page record names a dialog template; the sheet
// that shows the pages is the caller's.
#pragma once

#include "windows.h"

#define PSP_DEFAULT 0x00000000
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_PREMATURE 0x00000400

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND, UINT, struct _PROPSHEETPAGEW*);

// 40 bytes on the 32-bit device; pointer-sized fields make it larger here.
typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;
  HICON hIcon;
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
