// What the tests of windows, dialogs and drawing share: the user-interface
// test resources, pumping the queue, and golden screenshots compared by
// pixel hash at more than one screen size.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The module of tests/platform/helpers/uires (dialogs, menus, soft-key bars,
// an icon group), installed in the device root and loaded as a data file.
HMODULE LoadUiResources();

// Dispatches everything queued, painting included, until the queue is empty.
void PumpUntilIdle();
// Dispatches only what paints.
void PaintPending();

// True when the screen is width x height. Otherwise the current test runs
// again in a child process with that screen, its result becomes this
// test's, and false tells the caller to return.
bool RunsOnScreen(int width, int height);

// The whole screen filled with one colour.
void ClearScreen(COLORREF color);
// A hash of the screen's pixels.
uint64_t ScreenHash();
// Fails when the screen's hash is not expected; the screen is then written
// as <build>/tests/screenshots/<name>.png and the hash printed ready to
// paste.
void ExpectScreen(const std::string& name, uint64_t expected);

// The screen as it is must match the same window drawn again from
// nothing (its area wiped, then exposed, frame and children included): what
// scrolling or moving left behind shows as a difference. Both screens are
// written as <build>/tests/screenshots/<name>-{before,redrawn}.png when
// they differ.
void ExpectSameWhenDrawnAgain(HWND window, const std::string& name);

// The default screen sizes (width, height) dialogs are checked at, 240x320
// first.
const std::vector<std::pair<int, int>>& DialogScreenSizes();
// The golden screen hashes of a dialog at the two main sizes and, where
// given (0: not compared), on the small 176x220 screen.
struct Goldens {
  uint64_t at240x320;
  uint64_t at480x640;
  uint64_t at176x220 = 0;
};
// Every visible label and check box of the dialog holds its whole text: one
// line as wide as the control, or the lines it wraps into as high as it.
void ExpectNoTextCut(HWND dialog, const std::string& name);
// Every row of the list box reads whole on its one line.
void ExpectNoRowCut(HWND list, const std::string& name);
// A dialog up on a width x height screen: full screen above the soft keys,
// main (its widest control, when one spans it) inside the 7-unit margins and, with fillsHeight,
// more than half as high as the client, every control on the screen unless
// the dialog scrolls; at 240x320 and 480x640 (and 176x220 when given) the
// screen must look as golden.
void ExpectFullScreenDialog(HWND dialog, int width, int height, HWND main, bool fillsHeight, const std::string& name,
                            const Goldens& golden);

}  // namespace testing_support
