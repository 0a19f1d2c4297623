// The bookmark options: whether the position slider shows the bookmarks and
// whether adding a bookmark asks for its text. Done stores both in the
// settings store; the caller then shows or hides the slider's marks.
// UI thread only.
#pragma once

#include "foundation/Dialog.h"

class BookmarkOptionsDialog : public Dialog {
 public:
  explicit BookmarkOptionsDialog(HWND parent);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;
};

// Runs the dialog over parent; IDOK when the choices were stored.
int RunBookmarkOptionsDialog(HWND parent);
