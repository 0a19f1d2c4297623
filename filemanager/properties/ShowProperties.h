// Opens the properties dialog that fits the items: several items, a
// storage (the device or a card), a folder or a file; the Recycle Bin opens
// its own page.
#pragma once

#include <windows.h>

struct ShellItem;

// 1 only when the dialog ended with Done and attributes were written.
int ShowProperties(HWND owner, UINT count, ShellItem* const* items);
