// What the system draws of windows itself: their frames (borders, caption
// bars, client edges, scroll-bar bands) and the desktop where no window
// shows. Frames are drawn at once when they are exposed or their look
// changes (activation, a new title); no message reaches the window.
#pragma once

#include <windows.h>

#include <vector>

namespace gdi {

// Draws the window's frame where the window shows; nothing for a window
// without one.
void DrawWindowFrame(HWND window);

// Fills rectangles of the screen (screen coordinates) with one colour.
void FillScreenPieces(const std::vector<RECT>& pieces, COLORREF color);

// A DC for the whole window (GetWindowDC without the null case).
HDC OpenWholeWindowDC(HWND window);

}  // namespace gdi
