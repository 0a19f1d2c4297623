// What the dialog manager keeps per dialog besides its window words: the
// font it made, images it loaded from the template, where the focus was,
// the default button and how the dialog ended. Shared by the dialog
// creation (dialog.cpp), its default procedure (defdlg.cpp) and the
// keyboard navigation (dlgnav.cpp).
#pragma once

#include <windows.h>

#include <vector>

namespace platform::user {

struct DialogInfo {
  HFONT font = nullptr;
  bool ownsFont = false;
  std::vector<HGDIOBJ> images;  // bitmaps of SS_BITMAP controls from the template
  HWND lastFocus = nullptr;
  int defaultId = 0;  // 0: the first BS_DEFPUSHBUTTON
  bool ended = false;
  INT_PTR result = 0;
  HWND disabledOwner = nullptr;  // the owner DialogBox disabled, enabled again at the end
  // A message box's answer when another window is asked to close while it
  // is up (0: not a box): the box ends with it first, and the close reaches
  // its window once the box is gone.
  INT_PTR answerOnClose = 0;
};

// The record of a dialog made by the dialog manager. The functions copy in
// and out under a lock: a dialog's record lives from its creation to its
// WM_DESTROY.
bool AddDialogInfo(HWND dialog, const DialogInfo& info);
bool GetDialogInfo(HWND dialog, DialogInfo* info);
bool SetDialogInfo(HWND dialog, const DialogInfo& info);
void RemoveDialogInfo(HWND dialog);

// Pixels of a dialog-unit rectangle.
RECT DialogUnitsToPixels(const RECT& units);

// Moves the focus to a control of the dialog the way keyboard navigation
// does: an edit box gets its whole text selected.
void FocusDialogControl(HWND dialog, HWND control);
// The control the dialog's focus should go to: the one that had it last, or
// the first one with WS_TABSTOP.
HWND FocusTarget(HWND dialog);

}  // namespace platform::user
