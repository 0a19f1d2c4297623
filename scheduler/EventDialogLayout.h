// The layout the event actions' properties dialogs share: a label across
// the top and one field below it, inset on every side.
#pragma once

#include <windows.h>

// Layout units, scaled by LayoutScale.
constexpr int kEventDialogInset = 7;
constexpr int kEventDialogLabelHeight = 18;
constexpr int kEventDialogFieldHeight = 25;

// Places labelId and fieldId in dialog's client area: gap units between
// them, rightRoom units left free on the field's right.
void LayOutLabelAndField(HWND dialog, int labelId, int fieldId, int gap, int rightRoom);
