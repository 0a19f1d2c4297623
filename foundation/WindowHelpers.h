// Helpers beside the window framework: a bounded message pump for long
// operations, the system font in a size and bitmaps stretched to a size.
// UI thread only.
#pragma once

#include <windows.h>

// Removes, translates and dispatches every queued message until the queue
// is empty, so windows stay painted during long work. At most three calls
// nest; a fourth returns at once. A WM_QUIT met on the way stays queued for
// the program's loop. Always 0.
int PumpMessages();

// The stock system font at height x the border width (negative: character
// height), bold or with the system font's weight, with ClearType when asked.
// The caller deletes it.
HFONT CreateSystemFont(BOOL bold, int height, BOOL clearType);

// A bitmap of the screen's format holding source stretched to width x
// height; null when it cannot be made. The caller deletes it; source stays
// the caller's.
HBITMAP CreateStretchedBitmap(HBITMAP source, int width, int height);
