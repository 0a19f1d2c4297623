// The device clipboard: one per process, holding one block per format.
// The data handed to SetClipboardData is a LocalAlloc block that the
// clipboard then owns (it frees it when emptied or replaced); the handle
// GetClipboardData answers stays the clipboard's.
#pragma once

#include "win/types.h"

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_UNICODETEXT 13

// Opens the clipboard for the calling thread (window may be null); FALSE
// while another thread has it open.
BOOL OpenClipboard(HWND window);
BOOL CloseClipboard();
// Frees every block; the clipboard must be open.
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
