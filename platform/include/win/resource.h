// Resources: strings, menus, dialog templates, bitmaps, icons and other
// data of a module (the program, or a language module opened with
// LoadLibraryExW(..., LOAD_LIBRARY_AS_DATAFILE)), and the message box.
#pragma once

#include "win/types.h"

#define IS_INTRESOURCE(value) ((((ULONG_PTR)(value)) >> 16) == 0)
#define MAKEINTRESOURCEW(id) ((LPWSTR)((ULONG_PTR)((WORD)(id))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

// Loads string id of module (null: the program) into buffer and returns its
// length in characters: at most bufferMax - 1 characters are copied and the
// text is always terminated. With bufferMax 0, *(const WCHAR**)buffer gets a
// read-only pointer to the string (terminated here) and the length is
// returned. 0 when the string is missing or empty.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax);

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The resource's bytes; valid while the module stays loaded.
LPVOID LockResource(HGLOBAL loaded);
BOOL FreeResource(HGLOBAL loaded);

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_DEFAULTSIZE 0x0040
#define LR_LOADFROMFILE 0x0010
#define LR_SHARED 0x8000

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);

// Message boxes. Until the window framework draws them, the layer records
// each box and answers it at once (see vocel/testhooks.h).
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The alert sound of a box type (MB_OK, MB_ICON*, 0xFFFFFFFF the simple
// beep). The device has no system sounds: the beep is recorded
// (device::BeepCount) and TRUE returned.
BOOL MessageBeep(UINT type);
