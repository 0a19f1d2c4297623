// The message of a switch the user flipped, as the status line shows it:
// the main window's filters and equalizer, the bookmark marks. The texts
// come from the language module (ResourceInstance). UI thread only.
#pragma once

#include <windows.h>

// "<label>: on" or "<label>: off" into out (outChars), the label a string id.
void FormatSwitchText(UINT labelId, BOOL on, WCHAR* out, int outChars);
