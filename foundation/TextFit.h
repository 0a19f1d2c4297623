// Labels and check boxes that keep their whole text on small screens: a
// text too wide for one line wraps onto more, and the control grows to hold
// them, so a dialog's layout grows (and scrolls) instead of cutting words.
// UI thread only.
#pragma once

#include <windows.h>

// The height control needs at width pixels to show all of its text: height
// itself while the text fits on one line, else height grown by the extra
// lines. A check box or radio button that needs more than one line is made
// multi-line. Controls without text of their own keep height.
int FitTextHeight(HWND control, int width, int height);
