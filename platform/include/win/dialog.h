// Dialogs: templates (RT_DIALOG), the dialog manager and its helpers.
//
// A template's coordinates are dialog units. On this platform a dialog unit
// is a fixed share of the screen's density, not of a font's size: 4 units
// across are 6 pixels and 8 units down are 13 pixels per density step
// (GetSystemMetrics(SM_CXBORDER)), so a template laid out for 240x320 keeps
// its look on 480x640. Templates that come from resources (the program's or
// a language module's) are read only within the resource's bytes; controls
// are clipped to the dialog, and a template that is cut short or names a
// class that does not exist creates no dialog.
#pragma once

#include "win/types.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
// The fixed head of a template; menu, class, title and (with DS_SETFONT) the
// font follow as 16-bit words: 0 for none, 0xFFFF and an ordinal, or a
// NUL-terminated text. Items start on 4-byte boundaries.
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

// The fixed head of one item; class (0xFFFF and an atom 0x80-0x85, or a
// name), title (text, or 0xFFFF and a resource ordinal) and a 16-bit count
// of creation-data bytes follow.
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
#pragma pack(pop)

// Dialog styles.
#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L
#define DS_SETFOREGROUND 0x0200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L

// The dialog manager's class; its windows have DLGWINDOWEXTRA extra bytes.
#define WC_DIALOG u"Dialog"

// Messages of dialogs.
#define WM_NEXTDLGCTL 0x0028
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// What a control wants of the keyboard (WM_GETDLGCODE; lParam is the MSG
// being looked at, or null).
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif
#define IDCLOSE 8
#define IDHELP 9

// Creates a dialog from a template. WM_INITDIALOG (lParam = param) reaches
// the dialog procedure after every control exists; the dialog is shown
// afterwards when the template has WS_VISIBLE. Null when the template is
// damaged, a control cannot be created or WM_INITDIALOG destroyed it.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM param);
// Creates the dialog, disables the owner and runs a modal loop until
// EndDialog; returns EndDialog's result, or -1 when the dialog could not be
// made. A WM_QUIT that ends the loop is posted again for the caller's loop.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM param);

// Ends a modal loop of DialogBox*; a dialog of CreateDialog* is hidden and
// its result kept. FALSE for a window that is not a dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The procedure of the dialog class: calls the dialog procedure first
// (DWL_MSGRESULT cleared before), and handles what it did not.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Keyboard navigation of a dialog: Tab and Shift+Tab, arrows within a group,
// Enter (the focused push button, else the default one, else IDOK) and
// Escape (IDCANCEL). Every message for the dialog or its controls is
// translated and dispatched here, and TRUE returned; FALSE for others.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// *translated (may be null) tells whether the text was a whole number in range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
// Dialog units to pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// LOWORD: pixels per 4 horizontal units; HIWORD: pixels per 8 vertical units.
LONG GetDialogBaseUnits();
