// What the file list and the folder tree share about their windows: the
// platform control they are made over, the subclass that binds the object,
// their plain notices and the wait cursor. UI thread only.
#pragma once

#include <windows.h>

// A control of className over rect, or over the parent's client area
// without one; null on failure.
HWND CreateViewControl(const WCHAR* className, DWORD style, const RECT* rect, HWND parent, UINT id,
                       HINSTANCE instance);
// Routes window's messages to viewProc with object in the user data. The
// control class's own procedure is kept in *classProc the first time (one
// for all views of the class). FALSE for a missing window.
BOOL SubclassView(HWND window, WNDPROC viewProc, WNDPROC* classProc, void* object);
// The object bound by SubclassView with viewProc, or null.
void* ViewObjectOf(HWND window, WNDPROC viewProc);
// A bare NMHDR notice to the view's parent; the parent's answer.
LRESULT SendViewNotice(HWND parent, HWND view, UINT id, UINT code);
// Shows the wait cursor; the cursor it replaced.
HCURSOR ShowWaitCursor();
// The element destroyer of the views' item arrays.
void FreeItemElement(void* element);
