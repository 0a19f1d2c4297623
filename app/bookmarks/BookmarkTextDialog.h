// The bookmark text dialog: one edit box for a bookmark's text, with the
// edit commands in its menu and, when it asks for the text of a new
// bookmark, the switch "Ask for text next time". UI thread only.
#pragma once

#include "app/bookmarks/Bookmark.h"
#include "foundation/Dialog.h"

class BookmarkTextDialog : public Dialog {
 public:
  // askMode: the dialog asks for a new bookmark's text; initialText may be
  // null.
  BookmarkTextDialog(HWND parent, BOOL askMode, const WCHAR* initialText);

  // Ends with IDOK on Done (702 or 1), IDCANCEL on Cancel and Back.
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  int GetCommandState(UINT commandId, int* position, PopupMenu* menu) override;
  void Layout() override;

  // The text taken by Done; before that, the initial text. Valid while the
  // object lives.
  const WCHAR* GetText() const { return m_text; }

 private:
  HWND Edit() const;
  BOOL HasSelection() const;

  BOOL m_askMode;
  WCHAR m_text[kMaxBookmarkTextChars + 1] = {};
};
