// The shell library's functions.
#pragma once

#include "windows.h"
#include "win/changenotify.h"
#include "win/shellimage.h"

// Resets the shell's idle timer (the library's ordinal 2006), as activity does.
void SHIdleTimerReset(void);
#define AYGSHELL_ORDINAL_IDLE_TIMER_RESET 2006

// ---- Full-screen dialogs --------------------------------------------------

#define SHIDIM_FLAGS 0x0001

#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010

typedef struct tagSHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
} SHINITDLGINFO, *PSHINITDLGINFO;

// Sizes a dialog to the screen: the whole width, from the top down to the
// soft-key bar (SHIDIF_SIZEDLGFULLSCREEN) or to the bottom
// (SHIDIF_FULLSCREENNOMENUBAR). The device has no task bar.
BOOL SHInitDialog(PSHINITDLGINFO info);

// ---- Soft-key bars --------------------------------------------------------
//
// A soft-key bar is a window of SM_CYMENU height across the bottom of the
// screen, owned by the window it serves, with up to two buttons: the left
// and the right soft key (VK_TSOFT1, VK_TSOFT2, or a tap). A button sends
// WM_COMMAND with its command id to the owner, or opens its pop-up menu,
// whose chosen command goes to the owner the same way.
//
// The bar comes from the resources of hInstRes, in one of two forms:
// - an RT_RCDATA resource with the id nToolBarId, made of 16-bit words:
//     menu id, button count,
//     then per button: image, command id, state (TBSTATE_), style
//     (TBSTYLE_), string id of the text, 0, index of the pop-up in the menu
//     or 0xFFFF (NOMENU) for a plain button;
//   the menu (RT_MENU with the menu id; 0 = none) holds one pop-up per
//   button that opens one;
// - else (and always with SHCMBF_HMENU) an RT_MENU with the id nToolBarId
//   whose first two top-level items are the keys: a MENUITEM sends its id,
//   a POPUP opens.
// A bar shows at most two keys: further buttons are left out.

#define NOMENU 0xFFFF

#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#define SHCMBF_COLORBK 0x0008
#define SHCMBF_HMENU 0x0010

typedef struct tagSHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;  // out: the bar
  COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

// Creates the bar; FALSE (hwndMB null) when the resource is missing or
// damaged. The bar is destroyed with its owner.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
HWND SHFindMenuBar(HWND owner);

// Messages of a bar.
#define SHCMBM_SETSUBMENU (WM_USER + 400)  // wParam: command id, lParam: menu; answers the old one
#define SHCMBM_GETSUBMENU (WM_USER + 401)  // lParam: command id of a button
#define SHCMBM_GETMENU (WM_USER + 402)
// wParam: virtual key; LOWORD(lParam): which bits to change, HIWORD(lParam):
// their values. SHMBOF_NODEFAULT keeps the key from its default action,
// SHMBOF_NOTIFY sends the owner WM_HOTKEY for it (lParam MAKELPARAM(flags,
// key), with MOD_KEYUP when released). Keys: VK_TBACK.
#define SHCMBM_OVERRIDEKEY (WM_USER + 403)
#define SHMBOF_NODEFAULT 0x00000001
#define SHMBOF_NOTIFY 0x00000002

// Hands a Back key the owner was told about (WM_HOTKEY) to the window that
// has the focus, as a Back-space press; a press counts when it is released.
void SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam);

// ---- Gestures -------------------------------------------------------------

#define SHRG_RETURNCMD 0x00000001
#define SHRG_NOTIFYPARENT 0x00000002
#define SHRG_LONGDELAY 0x00000008
#define SHRG_NOANIMATION 0x00000010

#define GN_CONTEXTMENU 1000

typedef struct tagSHRGI {
  DWORD cbSize;
  HWND hwndClient;
  POINT ptDown;  // client coordinates of the stylus-down
  DWORD dwFlags;
} SHRGINFO, *PSHRGINFO;

typedef struct tagNMRGINFO {
  NMHDR hdr;
  POINT ptAction;  // screen coordinates
  DWORD dwItemSpec;
} NMRGINFO, *PNMRGINFO;

// Waits while the stylus stays down near ptDown: held long enough, that is
// a tap-and-hold (GN_CONTEXTMENU with SHRG_RETURNCMD; with SHRG_NOTIFYPARENT
// the client's parent gets WM_NOTIFY GN_CONTEXTMENU). A release or a move
// first answers 0 and leaves that message in the queue.
DWORD SHRecognizeGesture(SHRGINFO* info);
