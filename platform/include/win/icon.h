// Icons.
//
// An icon is an image with a transparency mask (or alpha), made from the
// icon resources of a module (LoadIconW, LoadImageW with IMAGE_ICON, which
// pick the image of the .ico group nearest to the size asked for) or from
// the system's own set (LoadIconW(NULL, IDI_...)). DrawIconEx blends it into
// any DC. Cursors are in win/user.h.
#pragma once

#include "win/types.h"

#ifndef ERROR_INVALID_ICON_HANDLE
#define ERROR_INVALID_ICON_HANDLE 1414L
#endif

// The system's icons, for LoadIconW with no module.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// DrawIconEx flags.
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008

// WM_SETICON / WM_GETICON.
#define ICON_SMALL 0
#define ICON_BIG 1

// Draws the icon at (x, y) stretched to width x height (0 x 0: its own size;
// DI_DEFAULTSIZE: the system icon size). step and flickerFree are not used.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree,
                UINT flags);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// Frees an icon made by LoadIconW / LoadImageW; the system's shared icons
// stay (TRUE is returned for them too).
BOOL DestroyIcon(HICON icon);
