// What the bookmark commands show through the main window: status messages,
// the position slider's marks and value, and the time display. UI thread
// only.
#pragma once

#include <windows.h>

class BookmarkView {
 public:
  // The parent of the bookmark dialogs.
  virtual HWND DialogParent() = 0;
  // A message in the status line, for a while.
  virtual void ShowStatus(const WCHAR* text) = 0;
  virtual void AddMark(DWORD second, DWORD tag) = 0;
  virtual void ShowMarks(BOOL show) = 0;
  // The stored bookmarks changed as a whole: the marks of the open file are
  // drawn again from them.
  virtual void ReloadMarks() = 0;
  // The slider and the time display show the play position second.
  virtual void ShowPlayPosition(DWORD second) = 0;

 protected:
  ~BookmarkView() = default;
};
