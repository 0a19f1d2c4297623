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

// The height of one line of text in the font selected into dc (0 for a dc
// that cannot draw): a capital and a descender, so that it holds both.
int OneLineHeight(HDC dc);

// The width text needs on one line of control, in its font; a check box or
// radio button adds the room of its box.
int TextWidth(HWND control, const WCHAR* text);

// How a value too wide for one line of its control is shortened, so that
// what it means stays.
enum class ValueShape {
  Plain,     // wraps as its words do
  Path,      // folders dropped from its middle for "...", then the name's middle
  Detail,    // "main (detail)": the bracketed detail dropped
  DateTime,  // "date time": the time goes onto a line of its own
};
// Writes into out (outChars) the form of text that control shows at its
// width: text itself while it fits on one line.
void FitValueText(HWND control, const WCHAR* text, ValueShape shape, WCHAR* out, int outChars);

// Grows every visible label and check box of dialog to the lines its text
// needs at its width (FitTextHeight), and moves each control that lies
// below a grown one down by as much, so that rows keep their order and gaps.
void GrowTextRows(HWND dialog);
// Moves every control of dialog whose top is at or below y down by dy.
void MoveControlsBelow(HWND dialog, int y, int dy);
// The width of the window's vertical scroll bar; 0 while it has none.
int ScrollBarWidth(HWND window);
// True when text, wrapped at its words, fits the width of control: no word
// is wider than the control.
bool WordsFitWidth(HWND control, const WCHAR* text);
