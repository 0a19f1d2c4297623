// The layout units that the dialogs laid out in code share (turned into
// pixels by LayoutScale): the margin at the dialog's edges, the heights of
// the usual rows, the gaps after them and the width of an up-down control
// beside its list.
#pragma once

constexpr int kDialogMarginUnits = 7;
constexpr int kLabelUnits = 18;       // a label above its control
constexpr int kTextLineUnits = 19;    // a line of text shown as a value
constexpr int kListUnits = 25;        // a one-row list box or an edit box
constexpr int kCheckBoxUnits = 22;
constexpr int kLabelGapUnits = 3;     // between a label and its control
constexpr int kRowGapUnits = 7;       // after a control, before the next label
constexpr int kSpinnerWidthUnits = 30;
