/*
 * Stacks a dialog's label and field below each other from the client area's top, converting layout
 * units to pixels.
 */
#include "scheduler/EventDialogLayout.h"

#include "foundation/LayoutScale.h"

void LayOutLabelAndField(HWND dialog, int labelId, int fieldId, int gap, int rightRoom) {
  RECT client;
  if (!GetClientRect(dialog, &client))
    return;
  // Scaled with ScaleY like the top inset, so the margins are equal on both axes.
  const int insetX = LayoutScale::ScaleY(kEventDialogInset);
  const int left = client.left + insetX;
  const int width = client.right - client.left - 2 * insetX;
  const int labelTop = client.top + LayoutScale::ScaleY(kEventDialogInset);
  const int labelHeight = LayoutScale::ScaleY(kEventDialogLabelHeight);
  // In unscaled units with a gap of 3, the field starts 7 + 18 + 3 = 28 below the client top.
  const int fieldTop = labelTop + labelHeight + LayoutScale::ScaleY(gap);
  const int fieldWidth = width - LayoutScale::ScaleX(rightRoom);
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (HWND label = GetDlgItem(dialog, labelId))
    SetWindowPos(label, nullptr, left, labelTop, width, labelHeight, flags);
  // A rightRoom larger than the width gives a field of width 0 instead of a negative one.
  if (HWND field = GetDlgItem(dialog, fieldId))
    SetWindowPos(field, nullptr, left, fieldTop, fieldWidth > 0 ? fieldWidth : 0,
                 LayoutScale::ScaleY(kEventDialogFieldHeight), flags);
}
