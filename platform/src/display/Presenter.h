// The screen in a window of the desktop: the presenter's thread opens an
// SDL window, shows the screen surface in it at a whole-pixel scale whenever
// windows have drawn, and turns the window's mouse and keyboard into the
// device's stylus and keys (vocel/input.h).
//
// It starts when the process makes its first top-level window. VOCEL_DISPLAY
// =none keeps it off; when SDL has no display (or its offscreen and dummy
// drivers are chosen) the screen lives in memory only, with the same
// drawing, input and screenshots. VOCEL_SCREEN_SCALE=N fixes the window's
// first scale.
#pragma once

#include <windows.h>

namespace platform::display {

// Starts the presenter once per process (later calls do nothing).
void StartPresenting();

// Where the device's screen lies in a host window: the largest whole scale
// that fits (at least 1), centred.
struct Placement {
  int scale;
  int x;
  int y;
};
Placement PlaceScreen(int windowWidth, int windowHeight, int screenWidth, int screenHeight);
// The first scale: most of the desktop, at least 1.
int InitialScale(int desktopWidth, int desktopHeight, int screenWidth, int screenHeight);
// A point of the host window in screen coordinates (off the screen when the
// point lies in the border around it).
POINT ScreenPointOf(const Placement& placement, int x, int y);

}  // namespace platform::display
