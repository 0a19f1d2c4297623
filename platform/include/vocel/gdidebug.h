// Debugging aids of the layer's graphics (the layer's own API, not the
// platform's): write what a bitmap or a DC holds as a PNG file on the host,
// for tests and for looking.
#pragma once

#include <windows.h>

#include <string>

namespace gdidebug {

// Writes a DIB section as an 8-bit RGB PNG at a host path.
bool WriteBitmapPng(HBITMAP bitmap, const std::string& hostPath);
// Writes the bitmap selected into a DC.
bool WriteDcPng(HDC hdc, const std::string& hostPath);

// The screen surface windows draw into (a 16-bit DIB section: GetObjectW
// gives its pixel pointer; WriteBitmapPng takes a screenshot).
HBITMAP ScreenBitmap();

}  // namespace gdidebug
